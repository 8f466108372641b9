#pragma once
// Tweens: timed changes of an object's scale, position, rotation or colour,
// plain float values and delayed calls, advanced once a frame with the scaled
// clock in the engine's late hook (after the engine's own delayed calls).
//
// Timing rules, which the game relies on:
// - A tween's start value is read when it starts, that is at the first
//   advance after its delay has run out, not when it is created.
// - Tweens created while the layer advances (say, from a completion action)
//   start counting at the next advance; ones created elsewhere in the frame
//   count this frame's late step already.
// - A tween ends exactly on its target (or, for ping-pong, exactly back on
//   its start value), whatever the easing curve does near its end points.
// - Ids are ints counting up from 1 and never reused; -1 means "no tween".
//   Asking about, pausing, resuming or cancelling an id that has ended does
//   nothing.
// - A tween whose object is destroyed (or marked for destruction) is dropped
//   without its completion action.
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/color_target.h"
#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace eng {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  OutCirc,
  InOutSine,
  InSine,
  InOutExpo,
  OutCubic,
  OutQuint
};

// The eased fraction of a fraction t of the way: 0 at t <= 0 and 1 at t >= 1
// exactly.
float Eased(Ease ease, float t);

class Tweens {
 public:
  // What happened to a tween, for tracing.
  enum class Event { Started, Completed, Cancelled, Dropped };
  using Observer = std::function<void(int id, Event)>;

  // Returns the engine's tween layer, creating it and hooking it into the
  // frame on first use.
  static Tweens& Of(Engine& engine);

  // Not hooked into any frame: Of() is the usual way in; Advance drives a
  // free-standing one by hand.
  explicit Tweens(Engine& engine) : engine_(engine) {}
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // Adjusts a tween just made. Setters on a tween that has already ended do
  // nothing.
  class Builder {
   public:
    Builder& SetEase(Ease ease);
    // Seconds before the tween starts (negative counts as 0).
    Builder& SetDelay(float seconds);
    // Goes out and comes back `roundTrips` times (2 x the time each), then
    // completes back on the start value; -1 (or any negative) never ends.
    // 0 turns ping-pong off.
    Builder& SetLoopPingPong(int roundTrips = -1);
    // Runs once, after the tween has set its final value.
    Builder& SetOnComplete(std::function<void()> fn);
    int id() const { return id_; }
    operator int() const { return id_; }  // NOLINT: ids are what callers keep

   private:
    friend class Tweens;
    Builder(Tweens& owner, int id) : owner_(&owner), id_(id) {}
    Tweens* owner_;
    int id_;
  };

  // Local scale, each axis on its own.
  Builder Scale(GameObject& obj, Vec3 to, float time);
  // A punch: the local scale is set to `rest`, swells by `grow` over `time`
  // (ease-in-quad) and comes back over as long again.
  Builder PunchScale(GameObject& obj, Vec3 rest, Vec3 grow, float time);
  // World position.
  Builder Move(GameObject& obj, Vec3 to, float time);
  Builder MoveLocal(GameObject& obj, Vec3 to, float time);
  // Local y only; x and z stay free for others to change.
  Builder MoveLocalY(GameObject& obj, float to, float time);
  // World Euler angles in degrees, each angle the shorter way round.
  Builder Rotate(GameObject& obj, Vec3 toEulerDegrees, float time);
  // Every ColorTarget on the object and its descendants (inactive ones too),
  // alpha included, starting from the colour of the first one found.
  Builder Color(GameObject& obj, eng::Color to, float time);
  // A float from `from` to `to`, handed to onUpdate every advance. Dropped
  // with its owner when one is given; nullptr binds it to no object.
  Builder Value(GameObject* owner, float from, float to, float time, std::function<void(float)> onUpdate);
  // Runs fn after `seconds` of scaled time; bound to no object, so it
  // outlives whoever asked for it. Pause, resume and cancel work on its id.
  Builder DelayedCall(float seconds, std::function<void()> fn);

  // Pausing freezes the tween's own time, its delay included.
  void Pause(int id);
  void Resume(int id);
  // Ends the tween where it is, without its completion action.
  void Cancel(int id);
  // Every tween whose target (or value owner) is obj.
  void Pause(GameObject& obj);
  void Resume(GameObject& obj);
  void Cancel(GameObject& obj);
  // The same for many objects at once, in one pass over the tweens (a whole
  // field of pieces held still).
  void Pause(std::span<GameObject* const> objs) { SetPaused(objs, true); }
  void Resume(std::span<GameObject* const> objs) { SetPaused(objs, false); }
  // Every tween and delayed call.
  void CancelAll();

  // Paused tweens are still tweening.
  bool IsTweening(int id) const;
  bool IsTweening(GameObject& obj) const;
  bool IsPaused(int id) const;
  std::size_t Count() const;

  void SetObserver(Observer observer) { observer_ = std::move(observer); }

  // One step of `dt` scaled seconds; nothing moves when dt is 0.
  void Advance(float dt);

 private:
  enum class Kind { Scale, Move, MoveLocal, MoveLocalY, Rotate, Color, Value, Call };
  struct Tween {
    int id = -1;
    Kind kind = Kind::Call;
    bool bound = false;  // dropped when target reads empty
    ObjectHandle target;
    Ease ease = Ease::Linear;
    double duration = 0;
    double delayLeft = 0;
    double elapsed = 0;
    int roundTrips = 0;  // 0: one way; < 0: endless ping-pong
    bool started = false;
    bool paused = false;
    bool dead = false;
    Vec3 to3{}, from3{};
    Vec3 turn3{};  // rotation: the shorter signed turn per angle
    eng::Color toColor, fromColor;
    float to1 = 0, from1 = 0;
    std::function<void(float)> onUpdate;
    std::function<void()> onComplete;
  };

  Builder Add(Kind kind, GameObject* target, float time);
  Tween* Find(int id);
  const Tween* Find(int id) const;
  GameObject* Target(const Tween& t) const;
  void Capture(Tween& t, GameObject* obj);
  void Apply(Tween& t, GameObject* obj, float eased);
  void End(Tween& t, Event why);
  void Sweep();
  bool Live(const Tween& t) const;
  void SetPaused(std::span<GameObject* const> objs, bool paused);
  // Live tweens of obj, or all of them for nullptr.
  std::vector<int> IdsOf(const GameObject* obj) const;

  Engine& engine_;
  // Both sorted by id: new tweens go to the back of pending_ while the
  // layer advances, and to the back of tweens_ otherwise.
  std::vector<Tween> tweens_;
  std::vector<Tween> pending_;
  bool advancing_ = false;
  int nextId_ = 1;
  Observer observer_;
};

}  // namespace eng
