#pragma once
// Small visual behaviours: the camera's jolt at each scored suck-in, an
// endless pulse, and an object that keeps facing the camera.
#include "engine/core/engine.h"

namespace rf {

class CameraShaker : public eng::Component {
 public:
  float defaultStrength = 0.15f;

  void Start() override;
  void Update() override;
  void Shake();
  bool IsShaking() const { return shaking; }
  eng::Vec3 StartPos() const { return startPos; }

 private:
  eng::Vec3 startPos;
  bool shaking = false;
  float timeLimit = 0;
};

class Wobble : public eng::Component {
 public:
  void Start() override;
};

class Billboard : public eng::Component {
 public:
  eng::Vec3 rot{0, 1, 0};
  void Update() override;
};

}  // namespace rf
