/*
 * Turns a breaker about the centre and destroys what enters its trigger, at most one object per
 * cool-down.
 */
#include "arena/breaker.h"

#include "arena/arena_state.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "levels/tags.h"

namespace rf {

void Breaker::Awake() {
  initPos = transform().localPosition();
  initRot = transform().localRotation();
  initScale = transform().localScale();
}

void Breaker::FixedUpdate() {
  if (rotating == 0 || ArenaPaused(engine())) return;
  transform().RotateAround({0, 0, 0}, eng::Vec3::Up(), rotating * engine().fixedDeltaTime());
}

void Breaker::OnTriggerEnter(eng::Collider& other) {
  float now = engine().sceneTime();
  // With the default 0.04, a contact accepted at 1.00 makes the breaker let through whatever
  // enters before 1.04.
  if (now < cooldownTimer) return;
  cooldownTimer = now + cooldown;
  eng::GameObject& o = other.gameObject();
  if (o.HasTag(Tag::Ignore) || o.HasTag(Tag::Unbreakable)) return;
  // The punch is based on the scale stored in Awake, so a strike during an earlier punch does not
  // take the swollen size as its base.
  eng::Tweens::Of(engine()).PunchScale(gameObject(), initScale, {0.5f, 0, 0.5f}, 0.04f);
  engine().trace().Emit("breaker_strike", {{"what", o.name()}});
  engine().trace().Emit("destroyed", {{"what", o.name()}, {"by", "breaker"}});
  engine().Destroy(o);
}

void Breaker::Reset() {
  transform().SetLocalPosition(initPos);
  transform().SetLocalRotation(initRot);
  rotating = 0;
}

}  // namespace rf
