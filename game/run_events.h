#pragma once
// What happened to the run, as values: the game publishes these where it
// writes the matching trace lines, so a program can follow the run without
// reading its trace. Nothing is kept when no one listens.
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/engine.h"

namespace rf {

namespace run_event {
// The level is in play ("playing").
struct Playing {
  int level = 0;
};
// A piece was sucked in ("score").
struct Scored {
  int score = 0;
};
// The level was won ("level_complete").
struct LevelCompleted {
  int level = 0;
  int score = 0;
};
// The ring was hit ("death"); piece is the piece's letter or "killball".
struct Died {
  int level = 0;
  int score = 0;
  std::string piece;
  int wave = -1;
};
}  // namespace run_event

using RunEvent = std::variant<run_event::Playing, run_event::Scored, run_event::LevelCompleted, run_event::Died>;

// The listeners of one engine's run, kept in its context.
class RunEvents {
 public:
  using Listener = std::function<void(const RunEvent&)>;
  void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }
  void Publish(const RunEvent& event) const {
    for (const auto& l : listeners_) l(event);
  }

 private:
  std::vector<Listener> listeners_;
};

inline void PublishRunEvent(eng::Engine& engine, const RunEvent& event) {
  if (const auto* events = engine.FindContext<RunEvents>()) events->Publish(event);
}

}  // namespace rf
