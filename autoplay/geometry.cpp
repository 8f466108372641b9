#include "autoplay/geometry.h"

#include <algorithm>
#include <limits>

namespace rf::autoplay {

namespace {

// The square of the distance of the segment from a to b from the centre.
float SegmentDistance2(eng::Vec2 a, eng::Vec2 b) {
  eng::Vec2 d{b.x - a.x, b.y - a.y};
  float len2 = d.x * d.x + d.y * d.y;
  float t = len2 > 0 ? std::clamp(-(a.x * d.x + a.y * d.y) / len2, 0.0f, 1.0f) : 0.0f;
  float x = a.x + d.x * t, y = a.y + d.y * t;
  return x * x + y * y;
}

// Negative where v lies further clockwise than u (as AngleOf measures),
// for directions less than half a turn apart.
float Cross(eng::Vec2 u, eng::Vec2 v) { return u.x * v.y - u.y * v.x; }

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
  // Squares, and one root of each at the end: the root keeps the order.
  float near2 = std::numeric_limits<float>::max(), far2 = 0;
  bool pos = false, neg = false;
  const std::size_t n = pts.size();
  for (std::size_t i = 0; i < n; ++i) {
    eng::Vec2 a = pts[i], b = pts[i + 1 < n ? i + 1 : 0];
    far2 = std::max(far2, a.x * a.x + a.y * a.y);
    near2 = std::min(near2, SegmentDistance2(a, b));
    float cross = (b.x - a.x) * (-a.y) - (b.y - a.y) * (-a.x);
    if (cross > 0) pos = true;
    if (cross < 0) neg = true;
  }
  p.r1 = std::sqrt(far2);
  if (!(pos && neg)) {  // the centre is inside
    p.r0 = 0;
    p.a0 = 0;
    p.a1 = 360;
    return p;
  }
  p.r0 = std::sqrt(near2);
  // With the centre outside, the corners span less than half a turn: the
  // two furthest round are found by comparing corners, and only their
  // directions are worked out.
  std::size_t first = 0, last = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (Cross(pts[first], pts[i]) > 0) first = i;
    if (Cross(pts[last], pts[i]) < 0) last = i;
  }
  const float ref = AngleOf(pts[0]);
  p.a0 = ref + (first == 0 ? 0.0f : std::min(0.0f, Wrap180(AngleOf(pts[first]) - ref)));
  p.a1 = ref + (last == 0 ? 0.0f : std::max(0.0f, Wrap180(AngleOf(pts[last]) - ref)));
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
