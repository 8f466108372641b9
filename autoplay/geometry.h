#pragma once
// Shapes on the ground seen from above in polar terms, about the arena
// centre: how near and how far they reach and the arc of directions they
// cover. Angles are in degrees, 0 along +z and 90 along +x.
#include <cmath>
#include <vector>

#include "engine/core/math.h"

namespace rf::autoplay {

inline float Wrap180(float a) {
  // Most angles are in range already, and fmod would give them back as they are.
  if (a > -180.0f && a <= 180.0f) return a;
  a = std::fmod(a, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}

inline float AngleOf(eng::Vec2 p) { return std::atan2(p.x, p.y) * eng::kRadToDeg; }

struct Polar {
  float r0 = 0, r1 = 0;
  float a0 = 0, a1 = 0;  // degrees, a0 <= a1; an arc of 360 is all round
  bool valid = false;
  bool Full() const { return a1 - a0 >= 359.0f; }
};

inline float MidOf(const Polar& p) { return (p.a0 + p.a1) * 0.5f; }

// Grows `into` to take in `p` too.
void Merge(Polar& into, const Polar& p);
// A convex polygon's shape; invalid with fewer than three corners.
Polar OfPolygon(const std::vector<eng::Vec2>& pts);
Polar OfCircle(eng::Vec2 c, float radius);

}  // namespace rf::autoplay
