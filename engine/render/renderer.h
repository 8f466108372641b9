#pragma once
// Something the render system draws under the main camera. Each renderer has
// its own colour (its own material instance), reached through ColorTarget.
#include "engine/core/color_target.h"
#include "engine/core/engine.h"

namespace eng {

class Camera;
class GeometryBatch;
struct CameraView;

struct RenderFrame {
  GeometryBatch& batch;
  const CameraView& view;
};

class Renderer : public Component, public ColorTarget {
 public:
  Color GetColor() const override { return color_; }
  void SetColor(Color c) override { color_ = c; }

  // Whether any of it may be inside the camera's view.
  virtual bool IsVisibleTo(const Camera& camera) const = 0;
  // Draws with the frame's camera; `localToWorld` is this frame's transform.
  virtual void Render(RenderFrame& frame, const Mat4& localToWorld) = 0;

 protected:
  Color color_ = Color::White();
};

}  // namespace eng
