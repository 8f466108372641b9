#pragma once
// Flat shapes lying in their object's local x-z plane, drawn at the object's
// full world transform (rotation and non-uniform scale apply; the world y is
// a height, nearer the camera when higher). Angles are degrees clockwise seen
// from above, 0 along local +z (the top of the screen under the main camera)
// and 90 along +x, matching a positive turn about +y.
//
// The tessellation is kept in local space and only redone when the shape's
// parameters change; each frame just transforms it.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/geometry.h"
#include "engine/render/renderer.h"

namespace eng {

class ShapeRenderer : public Renderer {
 public:
  enum class Kind { None, RingSegment, Disc, Polygon, Rectangle, Ball };

  // Curves follow their size on screen: smooth to a fifth of a pixel, and
  // built again whenever that size needs another number of segments. A
  // segment count > 0 is what they get until they are first drawn; from then on their size on
  // screen decides, more segments where a count was too few and fewer where
  // more would add nothing the eye can see (each costs the rasteriser six
  // thin triangles with the fringes).
  //
  // An annular sector from startDeg to endDeg (a whole ring for a full turn,
  // a pie slice for inner radius 0).
  void SetRingSegment(float innerRadius, float outerRadius, float startDeg, float endDeg, int segments = 0);
  void SetDisc(float radius, int segments = 0);
  // Convex, in local (x, z); either winding.
  void SetPolygon(std::span<const Vec2> pointsXZ);
  // Centred on the object: width along x, depth along z.
  void SetRectangle(float width, float depth);
  // A disc with a lighter centre, so the rim reads as a shading ring.
  void SetBall(float radius, int segments = 0);

  Kind kind() const { return kind_; }
  // Local x-z bounds: min x, min z, max x, max z.
  struct Bounds {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  };
  Bounds localBounds() const;

  bool IsVisibleTo(const Camera& camera) const override;
  void Render(RenderFrame& frame, const Mat4& localToWorld) override;

 private:
  struct Part {
    Outline outline;
    float whiten = 0;  // mixed toward white by this much
  };
  void Rebuild() const;
  // Full-turn segment count for the shape's current size on screen.
  void FollowScreenSize(float pixelsPerUnit);
  bool InView(const CameraView& view, const Mat4& m) const;

  Kind kind_ = Kind::None;
  float a_ = 0, b_ = 0, c_ = 0, d_ = 0;
  int segments_ = 0;
  int lodSegments_ = 0;  // full-turn segments picked from the screen size; 0 = not yet
  std::vector<Vec2> polygon_;
  mutable std::vector<Part> parts_;
  mutable Bounds bounds_;
  mutable bool dirty_ = true;
  std::vector<Vec2> screen_;
};

}  // namespace eng
