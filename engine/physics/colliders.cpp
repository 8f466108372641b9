/*
 * Turns collider settings into convex parts in the object's local x-z plane and signs colliders
 * and rigid bodies in and out of the physics world. Setters store the raw value and mark the
 * cached parts dirty; localParts rebuilds them on the next read through the shape's BuildParts.
 * The polygon shapes all go through AddConvex, which drops non-finite points, takes the hull,
 * rejects parts without area and splits large hulls. Vec2.y stands for z throughout.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/physics.h"

namespace eng {

namespace {

// Twice the signed area of the triangle o, a, b: positive for a left turn, zero on a line. (0,0),
// (1,0), (1,1) gives 1.
float Cross2(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Convex hull, counter-clockwise, without collinear points (monotone chain).
std::vector<Vec2> Hull(std::vector<Vec2> p) {
  std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  p.erase(std::unique(p.begin(), p.end(),
                      [](Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f; }),
          p.end());
  if (p.size() < 3) return p;
  // The two chains together never need more than twice the number of points.
  std::vector<Vec2> h(2 * p.size());
  std::size_t k = 0;
  // The lower chain, left to right: a point that makes no left turn is popped, so (1,0) between
  // (0,0) and (2,0) goes.
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross2(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The upper chain runs back from the second-last point; t keeps it from popping the end of the
  // lower chain.
  for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && Cross2(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The upper chain ends on the starting point again, so that last copy is cut off.
  h.resize(k - 1);
  return h;
}

}  // namespace

// ---------------------------------------------------------------- collider

Rigidbody* Collider::attachedRigidbody() const {
  for (Transform* t = &transform(); t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (auto* rb = engine().As<Rigidbody>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

const std::vector<ColliderPart>& Collider::localParts() const {
  // Warnings from BuildParts appear once per rebuild, not on every read. A reader that remembers
  // partsVersion_ can tell that the parts have changed.
  if (partsDirty_) {
    partsDirty_ = false;
    ++partsVersion_;
    parts_.clear();
    BuildParts(parts_);
  }
  return parts_;
}

void Collider::AddConvex(std::span<const Vec2> points, std::vector<ColliderPart>& out, const char* what) const {
  std::vector<Vec2> finite;
  for (Vec2 p : points)
    if (std::isfinite(p.x) && std::isfinite(p.y)) finite.push_back(p);
  if (finite.size() != points.size())
    engine().log().Warn(std::string(what) + " on '" + gameObject().name() + "' has non-finite points; they are left out");
  std::vector<Vec2> h = Hull(finite);
  float area2 = 0;
  // The shoelace sum, twice the area: a 2 by 1 rectangle gives 4. It is positive because Hull runs
  // counter-clockwise.
  for (std::size_t i = 0; i < h.size(); ++i) {
    Vec2 a = h[i], b = h[(i + 1) % h.size()];
    area2 += a.x * b.y - a.y * b.x;
  }
  if (h.size() < 3 || area2 <= 1e-12f) {
    engine().log().Warn(std::string(what) + " on '" + gameObject().name() +
                        "' has a part with no area; that part takes no part in contacts");
    return;
  }
  // Repeated points and points in the middle of an edge also bring this warning, as Hull drops
  // both. A convex polygon given clockwise is turned round silently.
  if (h.size() < finite.size())
    engine().log().Warn(std::string(what) + " on '" + gameObject().name() +
                        "': points are not a convex polygon; using their convex hull");
  // Box2D takes at most 8 points: fan a larger hull into several parts.
  constexpr std::size_t kMax = 8;
  if (h.size() <= kMax) {
    out.push_back({ColliderPart::Kind::Polygon, {}, 0, std::move(h)});
    return;
  }
  // Each part is h[0] plus up to seven points in a row, and the next starts at the last of them,
  // so neighbours share an edge without a gap. Twelve points give h[0] with 1 to 7, then h[0] with
  // 7 to 11.
  for (std::size_t start = 1; start + 1 < h.size();) {
    std::size_t end = std::min(start + kMax - 2, h.size() - 1);
    ColliderPart part;
    part.points.push_back(h[0]);
    for (std::size_t i = start; i <= end; ++i) part.points.push_back(h[i]);
    out.push_back(std::move(part));
    start = end;
  }
}

void Collider::OnEnable() { PhysicsWorld::Of(engine()).Register(*this); }

void Collider::OnDisable() {
  // Looks the world up instead of using Of, which would create one just to leave it.
  if (auto* world = engine().FindContext<PhysicsWorld>()) world->Unregister(*this);
}

// ------------------------------------------------------------------ shapes

CircleCollider::CircleCollider(float radius, Vec2 centre) : radius_(radius), centre_(centre) {}

void CircleCollider::SetRadius(float radius) {
  radius_ = radius;
  MarkShapeChanged();
}

void CircleCollider::SetCentre(Vec2 centre) {
  centre_ = centre;
  MarkShapeChanged();
}

void CircleCollider::BuildParts(std::vector<ColliderPart>& out) const {
  float r = radius_;
  Vec2 c = centre_;
  // Written as a negated test so that NaN fails it as well as negative numbers. radius() still
  // returns the value that was set.
  if (!(r >= 0) || !std::isfinite(r)) {
    engine().log().Warn("CircleCollider on '" + gameObject().name() + "' has a bad radius; using 0");
    r = 0;
  }
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) {
    engine().log().Warn("CircleCollider on '" + gameObject().name() + "' has a bad centre; using the origin");
    c = {};
  }
  out.push_back({ColliderPart::Kind::Circle, c, r, {}});
}

BoxCollider::BoxCollider(Vec2 size, Vec2 centre) : size_(size), centre_(centre) {}

void BoxCollider::SetSize(Vec2 size) {
  size_ = size;
  MarkShapeChanged();
}

void BoxCollider::SetCentre(Vec2 centre) {
  centre_ = centre;
  MarkShapeChanged();
}

void BoxCollider::BuildParts(std::vector<ColliderPart>& out) const {
  // The sign of the size is ignored: size (2, -4) at centre (1, 0) spans x 0 to 2 and z -2 to 2. A
  // zero side leaves no area, so AddConvex adds no part.
  float hx = std::fabs(size_.x) * 0.5f, hz = std::fabs(size_.y) * 0.5f;
  Vec2 c = centre_;
  const Vec2 corners[4] = {{c.x - hx, c.y - hz}, {c.x + hx, c.y - hz}, {c.x + hx, c.y + hz}, {c.x - hx, c.y + hz}};
  AddConvex(corners, out, "BoxCollider");
}

PolygonCollider::PolygonCollider(std::vector<Vec2> points) : points_(std::move(points)) {}

void PolygonCollider::SetPoints(std::vector<Vec2> points) {
  points_ = std::move(points);
  MarkShapeChanged();
}

void PolygonCollider::BuildParts(std::vector<ColliderPart>& out) const { AddConvex(points_, out, "PolygonCollider"); }

CompoundCollider::CompoundCollider(std::vector<std::vector<Vec2>> parts) : parts_(std::move(parts)) {}

void CompoundCollider::SetParts(std::vector<std::vector<Vec2>> parts) {
  parts_ = std::move(parts);
  MarkShapeChanged();
}

void CompoundCollider::BuildParts(std::vector<ColliderPart>& out) const {
  // Each polygon gets its own hull, which keeps the outline concave, and a bad one is left out
  // without affecting the others.
  for (auto& p : parts_) AddConvex(p, out, "CompoundCollider");
}

std::vector<std::vector<Vec2>> CompoundCollider::AnnularSector(float innerRadius, float outerRadius,
                                                               float fromDegrees, float toDegrees, int quads) {
  std::vector<std::vector<Vec2>> out;
  if (!std::isfinite(innerRadius) || !std::isfinite(outerRadius) || !std::isfinite(fromDegrees) ||
      !std::isfinite(toDegrees))
    return out;
  float r0 = std::fabs(innerRadius), r1 = std::fabs(outerRadius);
  if (r0 > r1) std::swap(r0, r1);
  if (fromDegrees > toDegrees) std::swap(fromDegrees, toDegrees);
  float span = std::min(toDegrees - fromDegrees, 360.0f);
  if (r1 <= 0 || span <= 0) return out;
  // The small subtraction keeps rounding from adding a quad: 90 degrees gives 8, 100 degrees gives
  // 9. The minimum of 1 covers tiny spans.
  int n = quads > 0 ? quads : std::max(1, static_cast<int>(std::ceil(span / 11.25f - 1e-4f)));
  // Sine goes to x and cosine to z, so 0 degrees is (0, r) and 90 degrees is (r, 0).
  auto at = [](float r, float deg) { return Vec2{r * std::sin(deg * kDegToRad), r * std::cos(deg * kDegToRad)}; };
  for (int i = 0; i < n; ++i) {
    float a = fromDegrees + span * static_cast<float>(i) / static_cast<float>(n);
    // The same formula as for a with i + 1, so the end of one quad is exactly the start of the
    // next and no seam opens.
    float b = fromDegrees + span * static_cast<float>(i + 1) / static_cast<float>(n);
    out.push_back({at(r0, a), at(r1, a), at(r1, b), at(r0, b)});
  }
  return out;
}

// -------------------------------------------------------------- rigid body

void Rigidbody::OnEnable() { PhysicsWorld::Of(engine()).Register(*this); }

void Rigidbody::OnDisable() {
  if (auto* world = engine().FindContext<PhysicsWorld>()) world->Unregister(*this);
}

}  // namespace eng
