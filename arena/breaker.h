#pragma once
// A breaker arm: turns like an arm; destroys what enters it (unless it is
// unbreakable or ignored) with a short punch of its own size.
#include "engine/core/engine.h"

namespace rf {

class Breaker : public eng::Component {
 public:
  float cooldown = 0.04f;

  void Awake() override;
  void FixedUpdate() override;
  void OnTriggerEnter(eng::Collider& other) override;

  void SetRotating(float speed) { rotating = speed; }
  void Reset();
  float GetRotating() const { return rotating; }

 private:
  float rotating = 0;
  eng::Vec3 initPos;
  eng::Quat initRot;
  eng::Vec3 initScale{1, 1, 1};
  float cooldownTimer = 0;
};

}  // namespace rf
