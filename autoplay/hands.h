#pragma once
// What the built-in player's hand can do; the program turns each into input.
#include <cmath>
#include <string_view>

#include "engine/core/math.h"

namespace rf::autoplay {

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

// The hand's positions are kept on a grid of 1/64 reference pixel, so that a
// recorded run holds exactly what was played.
inline constexpr float kTouchGrid = 64.0f;
inline float QuantiseTouch(float reference) { return std::round(reference * kTouchGrid) / kTouchGrid; }

}  // namespace rf::autoplay
