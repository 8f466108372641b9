#include "arena/touch_turn_control.h"

#include <array>

#include "arena/arena_events.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

namespace rf {

void TouchTurnControl::Start() { eng::Input::Of(engine()).multiTouchEnabled = false; }

void TouchTurnControl::Update() {
  if (auto* t = rotateTarget.Get()) {
    float yaw = t->transform().eulerAngles().y;
    if (yaw != lastTracedYaw) {
      lastTracedYaw = yaw;
      engine().trace().Emit("turn", {{"angle", yaw}});
    }
  }
  auto& input = eng::Input::Of(engine());
  ReadKeys(input);
  if (ignoreInputs || input.touchCount() == 0) return;
  eng::Touch touch = input.GetTouch(0);
  bool began = touch.phase == eng::TouchPhase::Began;
  bool ended = touch.phase == eng::TouchPhase::Ended || touch.phase == eng::TouchPhase::Cancelled;
  if (began && input.IsPointerOverUI(touch.fingerId)) {
    OnTouchEnded();
    ignoreInputsTillNewTouch = true;
    return;
  }
  if (ignoreInputsTillNewTouch) {
    if (ended) ignoreInputsTillNewTouch = false;
    return;
  }
  dragDelta01 = touch.deltaPosition;

  std::array<eng::RaycastHit, 10> hits{};
  eng::Vec3 point{};
  if (auto* cam = eng::Camera::main(engine())) {
    eng::Ray ray = cam->ScreenPointToRay(touch.position);
    eng::PhysicsWorld::Of(engine()).Raycast(ray.origin, ray.direction, 100.0f, touchRCLayerMask, hits);
    point = hits[0].point;  // the origin when nothing was hit
  }
  eng::Vec3 c = rotateTarget ? rotateTarget->transform().position() : eng::Vec3{};
  float angle = eng::SignedAngle(dragPosLast - c, point - c, eng::Vec3::Up());
  dragPosLast = point;
  dragAngDelta = angle;
  // The field follows the finger's point exactly: every reading's angle is
  // owed to the field once, however many physics steps the frame has (none
  // at a high frame rate, several at a low one), and a purely vertical move
  // on the flank turns it as much as any other.
  if (!began) pendingTurn += angle;

  if (began) {
    dragAngDelta = 0;
    ArenaEvents::Of(engine()).Report(arena_event::FingerDown{});
    isTouching = true;
    engine().trace().Emit("finger_down", {{"x", touch.position.x}, {"y", touch.position.y}});
  } else if (ended) {
    // The lift's own movement is still the finger's: it is applied, nothing after it.
    float owed = pendingTurn;
    OnTouchEnded();
    pendingTurn = owed;
  }
}

void TouchTurnControl::ReadKeys(eng::Input& input) {
  // The arrow keys act like a finger held on the screen: the same colouring,
  // and nothing while input is off or a finger is already turning.
  float want = 0;
  if (!ignoreInputs && !isTouching) {
    if (input.KeyHeld(eng::Key::Left)) want -= keyTurnSpeed;
    if (input.KeyHeld(eng::Key::Right)) want += keyTurnSpeed;
  }
  if (want != 0 && !keyTurning) {
    keyTurning = true;
    ArenaEvents::Of(engine()).Report(arena_event::FingerDown{});
  } else if (want == 0 && keyTurning) {
    keyTurning = false;
    ArenaEvents::Of(engine()).Report(arena_event::FingerUp{});
  }
  keyTurn = want;
}

void TouchTurnControl::FixedUpdate() {
  auto* t = rotateTarget.Get();
  if (!t) return;
  // Right turns the field clockwise on screen, like a finger moving that way.
  if (keyTurn != 0) t->transform().RotateAround({0, 0, 0}, eng::Vec3::Up(), keyTurn * engine().fixedDeltaTime());
  if (pendingTurn == 0.0f) return;
  t->transform().RotateAround({0, 0, 0}, eng::Vec3::Up(), pendingTurn);
  pendingTurn = 0;
}

void TouchTurnControl::OnTouchEnded() {
  dragAngDelta = 0;
  pendingTurn = 0;
  if (isTouching) {
    ArenaEvents::Of(engine()).Report(arena_event::FingerUp{});
    isTouching = false;
    engine().trace().Emit("finger_up", {});
  }
}

void TouchTurnControl::SetIgnoreInputsTillNewTouch(bool set) {
  OnTouchEnded();
  ignoreInputsTillNewTouch = set;
}

void TouchTurnControl::DisableInput() {
  ignoreInputs = true;
  OnTouchEnded();
  if (keyTurning) {
    keyTurning = false;
    keyTurn = 0;
    ArenaEvents::Of(engine()).Report(arena_event::FingerUp{});
  }
}

void TouchTurnControl::EnableInput() { ignoreInputs = false; }

}  // namespace rf
