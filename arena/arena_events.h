#pragma once
// What happens in the arena, told to the game as typed events instead of
// calls into it, so the arena depends on nothing above it. Events reach the
// reader in the order they happen; contacts with the arms are held until the
// physics step has delivered all of its contacts, so a run never ends in the
// middle of a step.
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "engine/core/engine.h"

namespace rf {

namespace arena_event {
// A piece has begun its suck-in and asks to be scored; `wave` is its row (-1: none).
struct SuckedIn {
  int wave = -1;
};
// A broken enemy scores itself, outside the suck-in cool-down.
struct EnemyBroken {};
// A sucked-in piece was removed at the end of its suck-in.
struct SuckedInPieceRemoved {};
// A piece or a ball touched an arm that can die: the run ends. `by` is what touched it.
struct ArmTouched {
  eng::ObjectHandle by;
};
// The kill-ball ring was sucked in: every arm fires its kill ball.
struct KillBallRingSuckedIn {};
// A drag began or ended (the pieces take or lose the touch colour).
struct FingerDown {};
struct FingerUp {};
}  // namespace arena_event

using ArenaEvent = std::variant<arena_event::SuckedIn, arena_event::EnemyBroken, arena_event::SuckedInPieceRemoved,
                                arena_event::ArmTouched, arena_event::KillBallRingSuckedIn, arena_event::FingerDown,
                                arena_event::FingerUp>;

class ArenaEvents {
 public:
  // The events of this engine, created and hooked into its physics step on first use.
  static ArenaEvents& Of(eng::Engine& engine);

  // The one reader (the game); a later call replaces it. No reader: events are dropped.
  using Reader = std::function<void(const ArenaEvent&)>;
  void SetReader(Reader reader) { reader_ = std::move(reader); }

  void Report(const ArenaEvent& event);
  // Each scene load starts a new count; a timer that outlives its scene
  // reports with the count it began with and is dropped.
  unsigned sceneCount() const { return sceneCount_; }
  void Report(const ArenaEvent& event, unsigned fromScene) {
    if (fromScene == sceneCount_) Report(event);
  }
  // Hands the held contact events to the reader; the engine calls this after each physics step.
  void DeliverHeld();

 private:
  Reader reader_;
  std::vector<ArenaEvent> held_;
  unsigned sceneCount_ = 0;
};

}  // namespace rf
