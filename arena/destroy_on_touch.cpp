#include "arena/destroy_on_touch.h"

#include "arena/arena_events.h"
#include "arena/arena_state.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "levels/tags.h"

namespace rf {

namespace {

// A renderer of the object (or its parts) that the main camera shows now;
// an object without one counts as off screen.
bool OnScreen(const eng::GameObject& obj) {
  eng::Camera* cam = eng::Camera::main(obj.engine());
  if (!cam) return false;
  for (auto* r : obj.GetComponentsInChildren<eng::Renderer>())
    if (r->IsVisibleTo(*cam)) return true;
  return false;
}

// The sound and the burst of a ball that breaks, when the player can see it.
void BreakUp(eng::GameObject& ball, const std::shared_ptr<const eng::AudioClip>& sound, const eng::Template& burst) {
  if (!OnScreen(ball)) return;
  eng::Engine& e = ball.engine();
  if (sound) eng::AudioSource::PlayClipOnce(e, sound, 1.0f);
  if (burst) e.Instantiate(burst, ball.transform().position());
}

}  // namespace

// ------------------------------------------------------------ DestroyOnTouch

void DestroyOnTouch::OnCollisionEnter(const eng::Collision& collision) {
  if (collision.gameObject) Hit(*collision.gameObject);
}

void DestroyOnTouch::OnTriggerEnter(eng::Collider& other) {
  // Another trigger that is not an arm (a breaker, a destroy volume) is part
  // of the arena and deals with the ball itself; a ball reaching a breaker
  // during its cool-down must not remove the breaker.
  if (other.isTrigger() && !other.gameObject().HasTag(Tag::Player)) return;
  Hit(other.gameObject());
}

void DestroyOnTouch::Hit(eng::GameObject& other) {
  if (other.HasTag(Tag::Ignore)) return;
  if (other.HasTag(Tag::Player)) {
    // The arm's own contact rule removes a kill ball; this one only reports.
    ArenaEvents::Of(engine()).Report(arena_event::ArmTouched{gameObject().handle()});
    return;
  }
  bool unbreakable = other.HasTag(Tag::Unbreakable);
  if (!unbreakable) DestroyWithEffect(other);
  if (gameObject().HasTag(Tag::KillBall)) {
    engine().log().Info("Kill ball");
    engine().trace().Emit("killball_hit", {{"what", other.name()}, {"broke", !unbreakable}});
  }
  BreakUp(gameObject(), soundOnDestroy, burstTemplate);
  DestroyWithEffect(gameObject());
}

void DestroyOnTouch::DestroyWithEffect(eng::GameObject& target, float seconds, std::string_view by) {
  eng::Engine& e = target.engine();
  e.trace().Emit("destroyed", {{"what", target.name()}, {"by", by}});
  target.SendMessageUpwards<OnDestroyedReceiver>([](OnDestroyedReceiver& r) { r.OnDestroyed(); });
  eng::ObjectHandle h = target.handle();
  eng::Engine* ep = &e;
  // The tween layer drops the tween (and so this call) if the target goes first.
  eng::Tweens::Of(e)
      .Color(target, eng::Color(1, 1, 1, 0), seconds)
      .SetEase(eng::Ease::OutQuad)
      .SetOnComplete([h, ep] {
        if (eng::GameObject* o = h.Get()) ep->Destroy(*o);
      });
}

// --------------------------------------------------------------- CannonBall

void CannonBall::FixedUpdate() {
  // A shot in flight stops where it is for a pause and flies on after it.
  auto* rb = gameObject().GetComponent<eng::Rigidbody>();
  if (!rb) return;
  if (ArenaPaused(engine())) {
    if (!held) {
      held = true;
      heldVelocity = rb->velocity();
      rb->SetVelocity({0, 0, 0});
    }
  } else if (held) {
    held = false;
    rb->SetVelocity(heldVelocity);
  }
}

void CannonBall::OnCollisionEnter(const eng::Collision& collision) {
  if (spent || !collision.gameObject) return;
  eng::GameObject& other = *collision.gameObject;
  if (other.HasTag(Tag::Ignore)) return;
  spent = true;
  bool unbreakable = other.HasTag(Tag::Unbreakable);
  if (!unbreakable) DestroyOnTouch::DestroyWithEffect(other, t, "ball");
  engine().trace().Emit("ball_hit", {{"ball", gameObject().name()}, {"what", other.name()}, {"broke", !unbreakable}});
  BreakUp(gameObject(), soundOnDestroy, burstTemplate);
  DestroyOnTouch::DestroyWithEffect(gameObject(), t, "ball");
}

// ---------------------------------------------------------- KillBallSpawner

void KillBallSpawner::SpawnKillBalls() { ArenaEvents::Of(engine()).Report(arena_event::KillBallRingSuckedIn{}); }

// ----------------------------------------------------------- TriggerDestroy

void TriggerDestroy::Start() { initScale = transform().localScale(); }

void TriggerDestroy::OnTriggerEnter(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  if (o.HasTag(Tag::Ignore)) return;
  eng::Tweens::Of(engine()).PunchScale(gameObject(), initScale, {0.5f, 0, 0.5f}, 0.04f);
  engine().trace().Emit("destroyed", {{"what", o.name()}, {"by", "volume"}});
  engine().Destroy(o);
}

// ------------------------------------------------------- DestroyOutOfScreen

void DestroyOutOfScreen::Start() { aliveSince = engine().sceneTime(); }

void DestroyOutOfScreen::Update() {
  if (ArenaPaused(engine())) {
    aliveSince += engine().deltaTime();  // a pause does not age it
    return;
  }
  if (transform().position().Length() > kMaxDistance) {
    engine().trace().Emit("destroyed", {{"what", gameObject().name()}, {"by", "range"}});
    Dest();
    return;
  }
  if (engine().sceneTime() - aliveSince > maxAliveTime) {
    // Repeated every frame until the first scheduled removal has run.
    eng::Tweens::Of(engine()).Color(gameObject(), eng::Color(0, 0, 0, 0), 0.1f).SetEase(eng::Ease::OutQuad);
    Invoke([this] { Dest(); }, 0.1f);
  }
}

void DestroyOutOfScreen::Dest() { engine().Destroy(gameObject()); }

// ------------------------------------------------------------- SelfDestruct

void SelfDestruct::Start() {
  Invoke([this] { engine().Destroy(gameObject()); }, delay);
}

}  // namespace rf
