#pragma once
// Turns the world of pieces about the centre by the angle through which the
// finger's point on the play surface moves around it.
#include <cstdint>

#include "engine/core/engine.h"

namespace eng {
class Input;
}

namespace rf {

class TouchTurnControl : public eng::Component {
 public:
  eng::ObjectHandle rotateTarget;
  std::uint32_t touchRCLayerMask = 0;
  // Desktop play: the arrow keys turn the field at this rate while held.
  float keyTurnSpeed = 180.0f;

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
  float PendingTurn() const { return pendingTurn; }

 private:
  void ReadKeys(eng::Input& input);

  bool ignoreInputs = false;
  bool ignoreInputsTillNewTouch = false;
  eng::Vec2 dragDelta01;
  eng::Vec3 dragPosLast;
  float dragAngDelta = 0;
  float pendingTurn = 0;  // degrees read from the finger and not yet applied
  bool isTouching = false;
  float lastTracedYaw = 0;
  float keyTurn = 0;  // degrees per second from the arrow keys, 0 when none is held
  bool keyTurning = false;
};

}  // namespace rf
