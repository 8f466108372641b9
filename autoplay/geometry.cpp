#include "autoplay/geometry.h"

#include <algorithm>
#include <limits>

namespace rf::autoplay {

namespace {

// The distance of the segment from a to b from the centre.
float SegmentDistance(eng::Vec2 a, eng::Vec2 b) {
  eng::Vec2 d{b.x - a.x, b.y - a.y};
  float len2 = d.x * d.x + d.y * d.y;
  float t = len2 > 0 ? std::clamp(-(a.x * d.x + a.y * d.y) / len2, 0.0f, 1.0f) : 0.0f;
  float x = a.x + d.x * t, y = a.y + d.y * t;
  return std::sqrt(x * x + y * y);
}

}  // namespace

void Merge(Polar& into, const Polar& p) {
  if (!p.valid) return;
  if (!into.valid) {
    into = p;
    return;
  }
  into.r0 = std::min(into.r0, p.r0);
  into.r1 = std::max(into.r1, p.r1);
  if (into.Full() || p.Full()) {
    into.a0 = 0;
    into.a1 = 360;
    return;
  }
  float mid = (into.a0 + into.a1) * 0.5f, pm = (p.a0 + p.a1) * 0.5f;
  float shift = Wrap180(pm - mid) - (pm - mid);
  into.a0 = std::min(into.a0, p.a0 + shift);
  into.a1 = std::max(into.a1, p.a1 + shift);
  if (into.a1 - into.a0 >= 359.0f) {
    into.a0 = 0;
    into.a1 = 360;
  }
}

Polar OfPolygon(const std::vector<eng::Vec2>& pts) {
  Polar p;
  if (pts.size() < 3) return p;
  p.valid = true;
  p.r0 = std::numeric_limits<float>::max();
  bool pos = false, neg = false;
  const std::size_t n = pts.size();
  for (std::size_t i = 0; i < n; ++i) {
    eng::Vec2 a = pts[i], b = pts[(i + 1) % n];
    p.r1 = std::max(p.r1, std::sqrt(a.x * a.x + a.y * a.y));
    p.r0 = std::min(p.r0, SegmentDistance(a, b));
    float cross = (b.x - a.x) * (-a.y) - (b.y - a.y) * (-a.x);
    if (cross > 0) pos = true;
    if (cross < 0) neg = true;
  }
  if (!(pos && neg)) {  // the centre is inside
    p.r0 = 0;
    p.a0 = 0;
    p.a1 = 360;
    return p;
  }
  float ref = AngleOf(pts[0]);
  float lo = 0, hi = 0;
  for (const auto& v : pts) {
    float d = Wrap180(AngleOf(v) - ref);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  p.a0 = ref + lo;
  p.a1 = ref + hi;
  return p;
}

Polar OfCircle(eng::Vec2 c, float radius) {
  Polar p;
  p.valid = true;
  float d = std::sqrt(c.x * c.x + c.y * c.y);
  p.r0 = std::max(0.0f, d - radius);
  p.r1 = d + radius;
  if (d <= radius) {
    p.a0 = 0;
    p.a1 = 360;
  } else {
    float half = std::asin(radius / d) * eng::kRadToDeg;
    float a = AngleOf(c);
    p.a0 = a - half;
    p.a1 = a + half;
  }
  return p;
}

}  // namespace rf::autoplay
