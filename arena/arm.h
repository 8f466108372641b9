#pragma once
// A player arm: turns about the centre, ends the run when a piece touches it,
// flashes, can be invincible after a revive, can be a cannon, fires kill
// balls, and slides in and out when a level asks.
#include "engine/core/engine.h"

namespace rf {

class Arm : public eng::Component {
 public:
  eng::Template cannonBallTemplate;
  eng::Template killBallTemplate;
  eng::ObjectHandle cannon;

  float invincibleTime = 3;
  float cannonBallSpeed = 30;

  void Awake() override;
  void FixedUpdate() override;
  void OnTriggerEnter(eng::Collider& other) override;

  void SetRotating(float speed) { rotating = speed; }
  void Reset();
  void EnableInvincibility();
  void OnDied();
  // Stops a sliding arm where it is, or lets it slide on (pause and resume).
  void HoldSlide(bool hold);
  void OnRingDestroyed();
  void SpawnKillBall();
  void SetRelativeSize(eng::Vec3 size);
  void SetOffset(eng::Vec3 offset);
  void SetIsCannon();
  void SetMovingInOut(eng::Vec3 offset);
  void SetMovingInOutRotate(eng::Vec3 offset, float rotateSpeed);

  float GetRotating() const { return rotating; }
  bool IsCannon() const { return isCannon; }
  bool IsInvincible() const;
  int MovingInOutTween() const { return movingInOutTween; }
  eng::Vec3 InitPos() const { return initPos; }

 private:
  void Flash(eng::GameObject& obj);

  eng::Vec3 initPos;
  eng::Quat initRot;
  float rotating = 0;
  bool isCannon = false;
  int movingInOutTween = -1;
  // Sliding while turning (SetMovingInOutRotate); slideRotating 0 otherwise.
  float slideRotating = 0;
  float slideAngle = 0;
  float slideT = 0;
  eng::Vec3 slideFrom, slideTo;
  eng::Quat slideRot;
};

}  // namespace rf
