#pragma once
// The built-in player. It looks at the screen the way a person does (the
// pieces on the field and the arms, where they are and how big) and acts only
// with a finger: drags around the arena centre and taps on visible controls.
// It keeps to a person's limits: it reacts to a new wave no sooner than a
// reaction time after it appears, turns the field no faster than a top
// speed, and every drag has a first frame that only sets its reference point.
//
// Inside: perception.h (what it reads off the screen and remembers),
// forecast.h, piece_bands.h, alike.h and free_cells.h (where things will
// be, and the field angles free of them), aim.h and route.h (the ring to
// cut, the way through and the drag), planner.h (the three together), hold.h
// (a hold carried while nothing new shows), menu_watch.h (the screens'
// controls), and this (the hand and the menus).
#include <memory>

#include "autoplay/hands.h"
#include "engine/core/engine.h"

namespace rf::autoplay {

struct AutoplaySettings {
  double reactionSeconds = 0.15;  // before a new piece is taken into account
  float maxTurnSpeed = 720.0f;    // degrees of field turn per second
  bool continueAfterWin = true;   // tap "continue" on the level-completed panel
  bool retryAfterDeath = true;    // start the level again after a death (never takes a revive)
};

class AutoPlayer {
 public:
  explicit AutoPlayer(AutoplaySettings settings = {});
  ~AutoPlayer();
  AutoPlayer(const AutoPlayer&) = delete;
  AutoPlayer& operator=(const AutoPlayer&) = delete;

  // Forgets everything of the engine it played on, keeping only the settings: a new Engine (an
  // app restart) starts its clock and its objects afresh, and nothing remembered of the old one
  // may be read against the new one.
  void Reset();

  // Looks at the last drawn state and acts for the coming frame.
  void Act(eng::Engine& engine, Hands& hands);

  // Drags begun so far.
  int drags() const;
  // Largest number of pieces and balls seen on the field at once.
  int busiest() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace rf::autoplay
