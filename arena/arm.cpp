/*
 * Moves the player arms in fixed steps and turns contacts with them into reports for the game.
 * Plain turning is done by FixedUpdate alone and a plain slide by a tween, while a turning slide
 * needs both: the tween advances slideT and FixedUpdate places the arm from it. movingInOutTween
 * is -1 while no slide is set up, and the methods that hold or resume a slide test for that first.
 * The pause flag and the end of invincibility live in the shared ArenaState, so they hold for all
 * arms together.
 */
#include "arena/arm.h"

#include "arena/arena_state.h"
#include "engine/physics/physics.h"
#include "arena/arena_events.h"
#include "engine/tween/tween.h"
#include "levels/tags.h"

namespace rf {

// Reset returns the arm to this pose, so it has to be stored before a level modifier moves the
// arm.
void Arm::Awake() {
  initPos = transform().localPosition();
  initRot = transform().localRotation();
}

void Arm::FixedUpdate() {
  if (ArenaPaused(engine())) return;
  if (slideRotating != 0) {
    // Slide and turn together: the slide runs in the frame the arm had when it
    // began, and that whole frame turns about the centre.
    slideAngle += slideRotating * engine().fixedDeltaTime();
    eng::Quat turn = eng::Quat::AngleAxis(slideAngle, eng::Vec3::Up());
    // The pose is rebuilt from the stored start on each step, not added to the last one, so the
    // slide cannot drift. With slideFrom (0,0,2), slideTo (0,0,4) and slideT 0.5 the point is
    // (0,0,3); a slideAngle of 90 then carries it a quarter turn, still 3 units out.
    transform().SetLocalPosition(turn * eng::Lerp(slideFrom, slideTo, slideT));
    transform().SetLocalRotation(turn * slideRot);
    return;
  }
  if (rotating == 0) return;
  transform().RotateAround({0, 0, 0}, eng::Vec3::Up(), rotating * engine().fixedDeltaTime());
}

// The end time starts at -1, so arms are vulnerable from time 0 until a revive sets it.
bool Arm::IsInvincible() const { return engine().sceneTime() < ArenaStateOf(engine()).invincibleUntil; }

void Arm::OnTriggerEnter(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  // Tested before the pause and the tags, so an invincible arm removes even an ignored object, and
  // the touch is not reported.
  if (IsInvincible()) {
    engine().Destroy(o);
    engine().trace().Emit("destroyed", {{"what", o.name()}, {"by", "arm"}});
    return;
  }
  if (ArenaPaused(engine())) return;
  if (o.HasTag(Tag::Ignore)) return;
  if (o.HasTag(Tag::KillBall)) {
    engine().Destroy(o);
    engine().trace().Emit("destroyed", {{"what", o.name()}, {"by", "arm"}});
  }
  Flash(gameObject());
  Flash(o);
  // The event carries a handle because it is held until the physics step is over, when the object
  // may already be gone.
  ArenaEvents::Of(engine()).Report(arena_event::ArmTouched{o.handle()});
}

void Arm::Flash(eng::GameObject& obj) {
  eng::Tweens::Of(engine())
      .Color(obj, eng::Color(1, 1, 1, 1), 0.1f)
      .SetLoopPingPong(1)
      .SetEase(eng::Ease::InOutQuad);
}

// One call covers every arm. At scene time 12 with the default 3 seconds the end is 15, and a
// touch at exactly 15 counts again.
void Arm::EnableInvincibility() { ArenaStateOf(engine()).invincibleUntil = engine().sceneTime() + invincibleTime; }

void Arm::OnDied() {
  if (movingInOutTween == -1) return;
  auto& tweens = eng::Tweens::Of(engine());
  tweens.Pause(movingInOutTween);
  auto self = eng::RefOf(this);
  tweens.DelayedCall(1.0f, [self, &tweens] {
    // Within that second the arm may have been destroyed, or Reset may have cleared the tween id.
    Arm* p = self.Get();
    // Still paused: the resume lets the slide go on.
    if (p && p->movingInOutTween != -1 && !ArenaPaused(p->engine())) tweens.Resume(p->movingInOutTween);
  });
}

// This holds only the tween. The turning half of a turning slide stops through the pause check in
// FixedUpdate.
void Arm::HoldSlide(bool hold) {
  if (movingInOutTween == -1) return;
  auto& tweens = eng::Tweens::Of(engine());
  if (hold)
    tweens.Pause(movingInOutTween);
  else
    tweens.Resume(movingInOutTween);
}

void Arm::OnRingDestroyed() {
  const ArenaState& arena = ArenaStateOf(engine());
  if (!gameObject().activeInHierarchy() || !isCannon || arena.runEnded || arena.paused) return;
  eng::Vec3 dir = transform().localRotation() * eng::Vec3::Forward();
  eng::Vec3 at = transform().position() + dir * 1.0f;
  if (!cannonBallTemplate) return;
  eng::GameObject& ball = engine().Instantiate(cannonBallTemplate, at, eng::Quat::Identity());
  if (auto* rb = ball.GetComponent<eng::Rigidbody>()) rb->SetVelocity(dir * cannonBallSpeed);
  engine().trace().Emit("cannon", {{"x", at.x}, {"z", at.z}});
}

void Arm::SpawnKillBall() {
  if (!gameObject().activeInHierarchy() || !killBallTemplate) return;
  eng::Quat rot = transform().localRotation();
  // Starts 20 units beyond the arm along its forward direction and flies back along the same line.
  // At the default speed of 3 it needs about 6.7 seconds to cover those 20 units.
  eng::Vec3 at = transform().position() + (rot * eng::Vec3::Forward()) * 20.0f + eng::Vec3::Up() * 0.5f;
  eng::GameObject& ball = engine().Instantiate(killBallTemplate, at, eng::Quat::Identity());
  ball.transform().LookAt({0, 0, 0});
  float speed = ArenaStateOf(engine()).killBallSpeed;
  if (auto* rb = ball.GetComponent<eng::Rigidbody>()) rb->SetVelocity((rot * eng::Vec3::Back()) * speed);
  Flash(ball);
  engine().trace().Emit("killball_spawned", {{"x", at.x}, {"z", at.z}});
}

// Adds to the scale and moves the arm by half the growth. A size of (0,0,2) takes z from 1 to 3
// and shifts the arm 1 unit forward, which keeps the near end in place if the mesh is one unit
// long with its pivot in the middle.
void Arm::SetRelativeSize(eng::Vec3 size) {
  transform().SetLocalScale(transform().localScale() + size);
  transform().SetLocalPosition(transform().localPosition() + (transform().localRotation() * size) * 0.5f);
}

// The offset is in the arm's own axes, and repeated calls add up.
void Arm::SetOffset(eng::Vec3 offset) {
  transform().SetLocalPosition(transform().localPosition() + transform().localRotation() * offset);
}

void Arm::SetIsCannon() {
  isCannon = true;
  if (auto* c = cannon.Get()) c->SetActive(true);
}

void Arm::SetMovingInOut(eng::Vec3 offset) {
  // FixedUpdate would otherwise go on turning the arm while the tween writes its position.
  rotating = 0;
  eng::Vec3 target = transform().localPosition() + transform().localRotation() * offset;
  // The loop has no end and is reachable only through this id, so call Reset before setting up
  // another slide.
  movingInOutTween = eng::Tweens::Of(engine())
                         .MoveLocal(gameObject(), target, 2.5f)
                         .SetLoopPingPong(-1)
                         .SetEase(eng::Ease::InOutSine)
                         .SetDelay(1.0f);
}

void Arm::SetMovingInOutRotate(eng::Vec3 offset, float rotateSpeed) {
  // Slides like SetMovingInOut while turning at rotateSpeed about the centre.
  rotating = 0;
  slideFrom = transform().localPosition();
  slideTo = slideFrom + transform().localRotation() * offset;
  slideRot = transform().localRotation();
  slideAngle = 0;
  slideT = 0;
  // Must not be zero, because FixedUpdate applies slideT only while this is nonzero.
  slideRotating = rotateSpeed;
  auto self = eng::RefOf(this);
  movingInOutTween = eng::Tweens::Of(engine())
                         .Value(&gameObject(), 0, 1, 2.5f,
                                [self](float t) {
                                  if (Arm* p = self.Get()) p->slideT = t;
                                })
                         .SetLoopPingPong(-1)
                         .SetEase(eng::Ease::InOutSine)
                         .SetDelay(1.0f);
}

void Arm::Reset() {
  transform().SetLocalScale({1, 1, 1});
  transform().SetLocalPosition(initPos);
  transform().SetRotation(initRot);
  isCannon = false;
  if (auto* c = cannon.Get()) c->SetActive(false);
  // Without this the endless tween would go on moving the arm away from its restored position.
  eng::Tweens::Of(engine()).Cancel(movingInOutTween);
  movingInOutTween = -1;
  slideRotating = 0;
}

}  // namespace rf
