/*
 * Picks the camera to draw with and turns its transform and lens settings into a CameraView, which
 * the conversions between world points, pixels and rays then use. Each conversion builds a new
 * view, so it follows the current transform and target size. Unusable lens values are replaced in
 * the view only; the camera's own fields keep what was set.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_system.h"

namespace eng {

Camera* Camera::main(Engine& engine) {
  Camera* first = nullptr;
  for (Camera* c : engine.FindComponents<Camera>()) {
    if (!c->enabled()) continue;
    if (c->isMain) return c;
    if (!first) first = c;
  }
  return first;
}

Vec2 Camera::pixelSize() const {
  if (auto* rs = engine().FindContext<RenderSystem>(); rs && rs->width() > 0 && rs->height() > 0)
    return {static_cast<float>(rs->width()), static_cast<float>(rs->height())};
  return {720.0f, 1280.0f};
}

float Camera::aspect() const {
  Vec2 s = pixelSize();
  return s.y > 0 ? s.x / s.y : 1.0f;
}

CameraView Camera::View() const {
  Vec2 s = pixelSize();
  return View(s.x, s.y);
}

CameraView Camera::View(float width, float height) const {
  const Transform& t = transform();
  Quat q = t.rotation();
  CameraView v;
  v.position = t.position();
  v.right = q * Vec3::Right();
  v.up = q * Vec3::Up();
  v.forward = q * Vec3::Forward();
  float fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
  v.width = width;
  v.height = height;
  v.centreX = width * 0.5f;
  v.centreY = height * 0.5f;
  float frameHeight = height;
  // On a target narrower than fitAspect, a smaller frame height shortens the focal length and so
  // keeps the frame's sides in view. With fitAspect 0.5625, a 720 x 1600 target has a ratio of
  // 0.45, so the frame height becomes 1280 and, at 60 degrees, the focal length is about 1109
  // instead of 1386.
  if (std::isfinite(fitAspect) && fitAspect > 0 && height > 0 && width / height < fitAspect)
    frameHeight = width / fitAspect;
  v.focal = (frameHeight * 0.5f) / std::tan(fov * 0.5f * kDegToRad);
  // NaN fails these comparisons too, so it ends up at the fallback: 1e-4 for the near plane, twice
  // the near plane for the far one.
  v.nearClip = nearClipPlane > 1e-4f ? nearClipPlane : 1e-4f;
  v.farClip = farClipPlane > v.nearClip ? farClipPlane : v.nearClip * 2.0f;
  return v;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  CameraView v = View();
  Vec3 c = v.ToCamera(world);
  // A point in the camera's plane has no image; keep the numbers finite.
  if (std::fabs(c.z) < 1e-6f) c.z = c.z < 0 ? -1e-6f : 1e-6f;
  return v.CameraToScreen(c);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  CameraView v = View();
  float cx = (screen.x - v.centreX) * screen.z / v.focal;
  float cy = (v.centreY - screen.y) * screen.z / v.focal;
  return v.position + v.right * cx + v.up * cy + v.forward * screen.z;
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  CameraView v = View();
  Vec3 dir = v.right * ((screen.x - v.centreX) / v.focal) + v.up * ((v.centreY - screen.y) / v.focal) +
             v.forward;
  dir = dir.Normalized();
  // Start on the near plane, like the picture itself.
  float along = v.nearClip / std::max(Dot(dir, v.forward), 1e-6f);
  return Ray{v.position + dir * along, dir};
}

}  // namespace eng
