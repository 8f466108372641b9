#pragma once
// Turns the world of pieces about the centre by the angle through which the
// finger's point on the play surface moves around it.
#include <cstdint>

#include "engine/core/engine.h"

namespace rf {

class GameManager;

class CharacterControllerPhysics : public eng::Component {
 public:
  eng::ObjectHandle rotateTarget;
  std::uint32_t touchRCLayerMask = 0;
  eng::Ref<GameManager> gm;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  void OnTouchEnded();
  void SetIgnoreInputsTillNewTouch(bool set);
  void DisableInput();
  void EnableInput();

  bool IsTouching() const { return isTouching; }
  bool IgnoreInputs() const { return ignoreInputs; }
  bool IgnoreInputsTillNewTouch() const { return ignoreInputsTillNewTouch; }
  float DragAngDelta() const { return dragAngDelta; }

 private:
  bool ignoreInputs = false;
  bool ignoreInputsTillNewTouch = false;
  eng::Vec2 dragDelta01;
  eng::Vec3 dragPosLast;
  float dragAngDelta = 0;
  bool isTouching = false;
  float lastTracedYaw = 0;
};

}  // namespace rf
