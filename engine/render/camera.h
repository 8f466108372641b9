#pragma once
// The camera: a perspective projection from its object's world transform onto
// the render target. The game's main camera sits above the arena looking
// straight down (-y) with world +z at the top of the screen and +x to the
// right; being a perspective camera, higher shapes read as nearer (bigger).
//
// Screen points are render-target pixels, origin top left, y down. The aspect
// follows the target: the vertical field of view is fixed and pixels are
// square, so a wider target sees more of the world sideways (and, with
// fitAspect, a narrower one more of it up and down).
#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace eng {

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// One frame's projection, captured once so every renderer sees the same one.
struct CameraView {
  Vec3 position;
  Vec3 right, up, forward;  // world axes of the screen's right, up and depth
  float focal = 1;          // pixels per unit of (lateral / depth)
  float centreX = 0, centreY = 0;
  float width = 0, height = 0;
  float nearClip = 0.1f, farClip = 1000;

  // World point to camera space: x right, y up, z depth along forward.
  Vec3 ToCamera(Vec3 world) const {
    Vec3 d = world - position;
    return {Dot(d, right), Dot(d, up), Dot(d, forward)};
  }
  // Camera space to pixels (x, y) and depth (z); depth must be positive.
  Vec3 CameraToScreen(Vec3 c) const {
    float k = focal / c.z;
    return {centreX + c.x * k, centreY - c.y * k, c.z};
  }
};

class Camera : public Component {
 public:
  // The camera every renderer is drawn with: the first active camera marked
  // isMain, else the first active camera; null if none.
  static Camera* main(Engine& engine);

  bool isMain = false;

  float fieldOfView = 60.0f;  // vertical, degrees; kept within [1, 179]
  // Width over height of a frame that always stays whole in view (0: none).
  // On a target narrower than it the field of view spans that frame's height,
  // not the target's, so nothing at the frame's sides is cut off; the same
  // rule as a UI reference screen fitted into the target, so the two line up.
  float fitAspect = 0;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;

  // Size of the render target in pixels: the engine's render system if there
  // is one, else the 720 x 1280 portrait reference.
  Vec2 pixelSize() const;
  float aspect() const;

  // x, y in pixels; z is the depth in world units in front of the camera.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // The inverse: z of `screen` is the depth in world units.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  // The ray from the near plane through a pixel.
  Ray ScreenPointToRay(Vec2 screen) const;

  // The projection at this moment (reads the camera's world transform, which
  // the game shakes, every time).
  CameraView View() const;
  CameraView View(float width, float height) const;
};

}  // namespace eng
