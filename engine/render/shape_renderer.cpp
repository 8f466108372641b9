#include "engine/render/shape_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"

namespace eng {

void ShapeRenderer::SetRingSegment(float innerRadius, float outerRadius, float startDeg, float endDeg,
                                   int segments) {
  kind_ = Kind::RingSegment;
  a_ = innerRadius;
  b_ = outerRadius;
  c_ = startDeg;
  d_ = endDeg;
  segments_ = segments;
  dirty_ = true;
}

void ShapeRenderer::SetDisc(float radius, int segments) {
  kind_ = Kind::Disc;
  a_ = radius;
  segments_ = segments;
  dirty_ = true;
}

void ShapeRenderer::SetPolygon(std::span<const Vec2> pointsXZ) {
  kind_ = Kind::Polygon;
  polygon_.assign(pointsXZ.begin(), pointsXZ.end());
  dirty_ = true;
}

void ShapeRenderer::SetRectangle(float width, float depth) {
  kind_ = Kind::Rectangle;
  a_ = width;
  b_ = depth;
  dirty_ = true;
}

void ShapeRenderer::SetBall(float radius, int segments) {
  kind_ = Kind::Ball;
  a_ = radius;
  segments_ = segments;
  dirty_ = true;
}

void ShapeRenderer::FollowScreenSize(float pixelsPerUnit) {
  float radius = kind_ == Kind::RingSegment ? std::max(std::fabs(a_), std::fabs(b_))
                 : kind_ == Kind::Disc || kind_ == Kind::Ball ? std::fabs(a_)
                                                               : 0.0f;
  if (radius <= 0 || !std::isfinite(pixelsPerUnit)) return;
  // Outlines built for the screen straddle their circles (StraddlingRadius),
  // so twice the sag strays no further than a fifth of a pixel.
  int want = CircleSegments(radius * pixelsPerUnit, kStraddlingSag);
  // No slack: each segment more than needed is two fill and four fringe
  // triangles for the rasteriser, and pieces shrink all through a level.
  // Building an outline again costs far less than drawing spare triangles.
  if (lodSegments_ == want) return;
  lodSegments_ = want;
  dirty_ = true;
}

void ShapeRenderer::Rebuild() const {
  dirty_ = false;
  parts_.clear();
  Part p;
  // Once drawn, the size on screen decides: a circle drawn large gets the
  // segments it needs, so it never shows flat sides, and one drawn small no
  // more than it needs.
  const int circle = lodSegments_ > 0 ? lodSegments_ : segments_ > 0 ? segments_ : 48;
  // A circle sized for the screen straddles its true edge.
  const float circleK = lodSegments_ > 0 ? StraddlingRadius(1.0f, 360.0f / static_cast<float>(circle)) : 1.0f;
  switch (kind_) {
    case Kind::None:
      break;
    case Kind::RingSegment: {
      int n = segments_;
      float k = 1.0f;
      if (lodSegments_ > 0) {
        float span = std::min(std::fabs(d_ - c_), 360.0f);
        n = std::max(1, static_cast<int>(std::ceil(static_cast<float>(lodSegments_) * span / 360.0f)));
        k = StraddlingRadius(1.0f, span / static_cast<float>(n));
      }
      MakeRingSegment(p.outline, {0, 0}, a_ * k, b_ * k, c_, d_, n);
      parts_.push_back(std::move(p));
      break;
    }
    case Kind::Disc:
      MakeDisc(p.outline, {0, 0}, a_ * circleK, circle);
      parts_.push_back(std::move(p));
      break;
    case Kind::Polygon:
      MakeConvex(p.outline, polygon_);
      parts_.push_back(std::move(p));
      break;
    case Kind::Rectangle: {
      float hw = std::fabs(a_) * 0.5f, hd = std::fabs(b_) * 0.5f;
      const Vec2 pts[4] = {{-hw, -hd}, {-hw, hd}, {hw, hd}, {hw, -hd}};
      if (hw > 0 && hd > 0) MakeConvex(p.outline, pts);
      parts_.push_back(std::move(p));
      break;
    }
    case Kind::Ball: {
      MakeDisc(p.outline, {0, 0}, a_ * circleK, circle);
      parts_.push_back(std::move(p));
      Part light;
      MakeDisc(light.outline, {0, 0}, a_ * 0.72f * circleK, circle);
      light.whiten = 0.3f;
      parts_.push_back(std::move(light));
      break;
    }
  }
  bool any = false;
  Bounds b;
  for (const auto& part : parts_)
    for (Vec2 q : part.outline.points) {
      if (!any) {
        b = {q.x, q.y, q.x, q.y};
        any = true;
      }
      b.minX = std::min(b.minX, q.x);
      b.maxX = std::max(b.maxX, q.x);
      b.minZ = std::min(b.minZ, q.y);
      b.maxZ = std::max(b.maxZ, q.y);
    }
  bounds_ = b;
}

ShapeRenderer::Bounds ShapeRenderer::localBounds() const {
  if (dirty_) Rebuild();
  return bounds_;
}

bool ShapeRenderer::InView(const CameraView& view, const Mat4& m) const {
  if (dirty_) Rebuild();
  if (parts_.empty() || parts_[0].outline.points.empty()) return false;
  const Bounds& b = bounds_;
  const Vec3 corners[4] = {{b.minX, 0, b.minZ}, {b.maxX, 0, b.minZ}, {b.maxX, 0, b.maxZ}, {b.minX, 0, b.maxZ}};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  int inFront = 0, beyondFar = 0;
  for (Vec3 c : corners) {
    Vec3 cam = view.ToCamera(m.MultiplyPoint(c));
    if (cam.z > view.farClip) ++beyondFar;
    if (cam.z < view.nearClip) continue;
    ++inFront;
    Vec3 s = view.CameraToScreen(cam);
    x0 = std::min(x0, s.x);
    x1 = std::max(x1, s.x);
    y0 = std::min(y0, s.y);
    y1 = std::max(y1, s.y);
  }
  if (inFront == 0 || beyondFar == 4) return false;
  if (inFront < 4) return true;  // crosses the near plane: assume it shows
  const float margin = 1.0f;     // the fringe
  return x1 >= -margin && y1 >= -margin && x0 <= view.width + margin && y0 <= view.height + margin;
}

bool ShapeRenderer::IsVisibleTo(const Camera& camera) const {
  return InView(camera.View(), transform().localToWorld());
}

void ShapeRenderer::Render(RenderFrame& frame, const Mat4& m) {
  if (!InView(frame.view, m)) return;
  const CameraView& v = frame.view;
  // Local (x, 0, z) straight to camera space: three columns of one affine map.
  Vec3 origin = v.ToCamera(m.MultiplyPoint({0, 0, 0}));
  Vec3 ax = m.MultiplyVector({1, 0, 0}), az = m.MultiplyVector({0, 0, 1});
  Vec3 cx{Dot(ax, v.right), Dot(ax, v.up), Dot(ax, v.forward)};
  Vec3 cz{Dot(az, v.right), Dot(az, v.up), Dot(az, v.forward)};
  if (origin.z > v.nearClip) {
    float lateral = std::max(Vec2{cx.x, cx.y}.Length(), Vec2{cz.x, cz.y}.Length());
    FollowScreenSize(lateral * v.focal / origin.z);
    if (dirty_) Rebuild();
  }
  for (const Part& part : parts_) {
    const Outline& o = part.outline;
    if (o.points.empty()) continue;
    screen_.resize(o.points.size());
    for (std::size_t i = 0; i < o.points.size(); ++i) {
      Vec2 p = o.points[i];
      Vec3 c = origin + cx * p.x + cz * p.y;
      if (c.z < v.nearClip) return;  // partly behind the camera: not drawn
      float k = v.focal / c.z;
      screen_[i] = {v.centreX + c.x * k, v.centreY - c.y * k};
    }
    Color col = part.whiten > 0 ? Lerp(color_, Color{1, 1, 1, color_.a}, part.whiten) : color_;
    frame.batch.FillShape(screen_, o.loops, o.tris, ToSdlColor(col));
  }
}

}  // namespace eng
