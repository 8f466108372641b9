#pragma once
// The built-in player. It looks at the screen the way a person does (the
// pieces on the field and the arms, where they are and how big) and acts only
// with a finger: drags around the arena centre and taps on visible controls.
// It keeps to a person's limits: it reacts to a new wave no sooner than a
// reaction time after it appears, turns the field no faster than a top
// speed, and every drag has a first frame that only sets its reference point.
#include <memory>
#include <string_view>

#include "engine/core/engine.h"

namespace rf::app {

// What the player's hand can do; the program turns each into input.
class Hands {
 public:
  virtual ~Hands() = default;
  // A tap on the visible control with this name.
  virtual void Press(std::string_view control) = 0;
  // The finger, in reference-screen pixels (720 x 1280, y down).
  virtual void TouchDown(eng::Vec2 reference) = 0;
  virtual void TouchMove(eng::Vec2 reference) = 0;
  virtual void TouchUp() = 0;
};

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

// Reference-screen positions are kept on a grid of 1/64 pixel, so a recorded
// run holds exactly what was played.
inline constexpr float kTouchGrid = 64.0f;
float QuantiseTouch(float reference);

}  // namespace rf::app
