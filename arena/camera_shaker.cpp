/*
 * Jolts the camera for a moment, pulses an object's scale and keeps an object facing the main
 * camera.
 */
#include "arena/camera_shaker.h"

#include "engine/render/camera.h"
#include "engine/tween/tween.h"

namespace rf {

void CameraShaker::Start() { startPos = transform().position(); }

void CameraShaker::Update() {
  if (shaking && timeLimit < engine().sceneTime()) {
    transform().SetPosition(startPos);
    shaking = false;
  }
}

void CameraShaker::Shake() {
  shaking = true;
  // Returning to the rest position first keeps jolts in quick succession from adding up and
  // pushing the camera further back each time.
  transform().SetPosition(startPos);
  startPos = transform().position();
  timeLimit = engine().sceneTime() + 0.05f;
  transform().SetPosition(transform().position() + eng::Vec3{0, 0, -1} * defaultStrength);
  engine().trace().Emit("shake", {});
}

void Wobble::Start() {
  eng::Vec3 s = transform().localScale();
  eng::Tweens::Of(engine()).Scale(gameObject(), s + eng::Vec3{0.2f, 0, 0.2f}, 0.08f).SetLoopPingPong(-1).SetEase(
      eng::Ease::InQuad);
}

void Billboard::Update() {
  // Looked up each frame, so a change of main camera is followed.
  if (auto* cam = eng::Camera::main(engine())) transform().LookAt(cam->transform().position(), rot);
}

}  // namespace rf
