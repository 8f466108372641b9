#pragma once
// Anything with a material or graphic colour: renderers and UI graphics.
// Colour tweens and the game's recolouring reach colours through this.
#include "engine/core/math.h"

namespace eng {

class ColorTarget {
 public:
  virtual ~ColorTarget() = default;
  virtual Color GetColor() const = 0;
  virtual void SetColor(Color c) = 0;
};

}  // namespace eng
