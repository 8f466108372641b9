#pragma once
// Things that break what they hit: the destructible object with its short
// fade (the kill ball), the cannon ball, the kill-ball ring's spawner, a
// destroying trigger volume and the removal of objects that flew too far or
// lived too long.
#include <memory>
#include <string_view>

#include "engine/core/engine.h"

namespace eng {
struct AudioClip;
}  // namespace eng

namespace rf {


// Receives the "OnDestroyed" message that the destruction effect sends to the
// destroyed object and each of its ancestors.
class OnDestroyedReceiver {
 public:
  virtual ~OnDestroyedReceiver() = default;
  virtual void OnDestroyed() = 0;
};

// Destroys itself, with a short fade, together with what it hits; hitting an
// arm ends the run instead.
class DestroyOnTouch : public eng::Component {
 public:
  std::shared_ptr<const eng::AudioClip> soundOnDestroy;  // set in the template; none is silence
  float t = 0.05f;                                       // length of the fade
  eng::Template burstTemplate;                           // optional effect where this object breaks

  void OnCollisionEnter(const eng::Collision& collision) override;
  void OnTriggerEnter(eng::Collider& other) override;

  // The hit rule with the other object.
  void Hit(eng::GameObject& other);

  // Sends "OnDestroyed" up from target, fades it to transparent white over
  // `seconds` and then removes it. `by` names the destroyer for the trace.
  static void DestroyWithEffect(eng::GameObject& target, float seconds, std::string_view by);
  void DestroyWithEffect(eng::GameObject& target) { DestroyWithEffect(target, t, "ball"); }
};

// Fired by a cannon arm: breaks the first piece it meets (an unbreakable one
// stops it without breaking) and is spent. It takes no part in trigger
// contacts, so a cannon ball can never end the run at an arm, however the
// level has stretched the arms.
class CannonBall : public eng::Component {
 public:
  std::shared_ptr<const eng::AudioClip> soundOnDestroy;
  float t = 0.05f;
  eng::Template burstTemplate;

  void FixedUpdate() override;
  void OnCollisionEnter(const eng::Collision& collision) override;

 private:
  bool spent = false;
  bool held = false;
  eng::Vec3 heldVelocity;
};

// On the kill-ball ring: lets it make every active arm fire its kill ball.
class KillBallSpawner : public eng::Component {
 public:
  void SpawnKillBalls();
};

// Marks the kill ball; no behaviour of its own.
class PlayerKillBall : public eng::Component {};

// A trigger volume that removes whatever enters it and punches its size.
class TriggerDestroy : public eng::Component {
 public:
  void Start() override;
  void OnTriggerEnter(eng::Collider& other) override;

 private:
  eng::Vec3 initScale{1, 1, 1};
};

// Removes an object that flew more than 40 units from the centre, and fades
// out one that lived longer than maxAliveTime.
class DestroyOutOfScreen : public eng::Component {
 public:
  static constexpr float kMaxDistance = 40.0f;
  float maxAliveTime = 5;

  void Start() override;
  void Update() override;
  void Dest();
  float AliveSince() const { return aliveSince; }

 private:
  float aliveSince = 0;
};

// Removes its object a fixed time after it started: for short-lived effects.
class SelfDestruct : public eng::Component {
 public:
  float delay = 0.5f;
  void Start() override;
};

}  // namespace rf
