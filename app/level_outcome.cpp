/*
 * Follows one level's game events and boils them down to a result and its JSON line. Follow
 * subscribes Note to the engine's events, Note keeps the state, and Result can read it even before
 * the level has ended. Turns and busiest stay 0 in Result; RunLevels fills them in before calling
 * LevelResultJson.
 */
#include "app/level_outcome.h"

#include <type_traits>

#include "app/trace.h"

namespace rf::app {

std::string LevelResultJson(const LevelResult& r) {
  std::string out = "{\"index\":" + std::to_string(r.index) + ",\"won\":" + (r.won ? "true" : "false") +
                    ",\"wave\":" + std::to_string(r.wave);
  if (!r.won) {
    out += ",\"piece\":";
    trace_format::AppendString(out, r.piece);
  }
  out += ",\"time\":";
  trace_format::AppendTime(out, r.time);
  out += ",\"score\":" + std::to_string(r.score) + ",\"deaths\":" + std::to_string(r.deaths) +
         ",\"turns\":" + std::to_string(r.turns) + ",\"busiest\":" + std::to_string(r.busiest) + "}";
  return out;
}

void LevelOutcome::Follow(eng::Engine& engine) {
  eng::Engine* e = &engine;
  engine.Context<RunEvents>().Listen([this, e](const RunEvent& event) { Note(event, e->time()); });
}

// Assigning in place keeps the address, so a listener made by Follow still reaches this object.
void LevelOutcome::Reset() { *this = LevelOutcome{}; }

void LevelOutcome::Note(const RunEvent& event, double now) {
  std::visit(
      [&](const auto& ev) {
        using T = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<T, run_event::Playing>) {
          if (playing_) return;
          playing_ = true;
          playStart_ = now;
        } else if constexpr (std::is_same_v<T, run_event::LevelCompleted>) {
          if (lost_) return;
          won_ = true;
          end_ = now;
          score_ = ev.score;
        } else if constexpr (std::is_same_v<T, run_event::Scored>) {
          // A level that runs out of time still says how far it got.
          if (!won_ && !lost_) score_ = ev.score;
        } else if constexpr (std::is_same_v<T, run_event::Died>) {
          // The first of win and loss stands; further deaths are still counted and move the end,
          // score, wave and piece to the latest.
          if (won_) return;
          ++deaths_;
          lost_ = true;
          end_ = now;
          score_ = ev.score;
          wave_ = ev.wave;
          piece_ = ev.piece;
        }
      },
      event);
}

LevelResult LevelOutcome::Result(int index, int waves, double now) const {
  LevelResult r;
  r.index = index;
  r.won = won_;
  r.wave = won_ ? waves : wave_;
  r.piece = lost_ ? piece_ : "timeout";
  // Play from 2.0 with a death at 14.5 gives 12.5; an undecided level counts up to `now`, with
  // piece "timeout" and wave -1.
  r.time = (ended() ? end_ : now) - playStart_;
  r.score = score_;
  r.deaths = deaths_;
  return r;
}

}  // namespace rf::app
