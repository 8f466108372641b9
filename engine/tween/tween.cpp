/*
 * Changes transforms, colours and floats over time, and calls functions after a delay, one step
 * per late hook of the engine. The creating methods record a tween through Add and return a
 * Builder that adjusts it by id; Advance then waits out the delay, captures the start values,
 * applies the eased value and reports the end. Ids are handed out instead of pointers because the
 * entries move as the vectors change. Callbacks may create or cancel tweens in the middle of an
 * advance, so new ones wait in pending_ and ended ones are only marked dead until the loop is
 * over.
 */
#include "engine/tween/tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

namespace eng {

namespace {

// A frame's worth of float rounding must not leave a tween a hair short of
// its end (say 60 steps of 1/60 s summing to 0.99999994 s).
constexpr double kSlack = 1e-6;

using tweeny::easing;

// Exact at both ends, so an end value is never off by a rounding of (b - a).
float Mix(float a, float b, float t) {
  if (t == 0.0f) return a;
  // For a = 1e8 and b = 1, b - a rounds to -1e8 and the sum below would give 0, not 1.
  if (t == 1.0f) return b;
  return a + (b - a) * t;
}
Vec3 Mix(Vec3 a, Vec3 b, float t) {
  return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t)};
}
Color Mix(Color a, Color b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

// The signed turn from `from` to `to` in degrees, the shorter way round.
float ShorterTurn(float from, float to) {
  // remainder picks the nearest multiple of 360, so the result lies in -180..180: from 350 to 10
  // is -340, which becomes +20.
  return static_cast<float>(std::remainder(static_cast<double>(to) - from, 360.0));
}

float ValidTime(Log& log, float seconds, const char* what) {
  // NaN and infinity fail isfinite. Either would spoil the elapsed-time sums, while 0 simply ends
  // at the first step.
  if (!std::isfinite(seconds) || seconds < 0) {
    log.Warn(std::string("tween: bad ") + what + " " + std::to_string(seconds) + ", using 0");
    return 0;
  }
  return seconds;
}

}  // namespace

float Eased(Ease ease, float t) {
  if (!(t > 0.0f)) return 0.0f;  // NaN lands here too
  // Both ends bypass the curve, so they are exactly 0 and 1 whatever its formula rounds to; Mix
  // and the e == 1.0f test in Apply depend on that.
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear:
      return easing::linear.run(t, 0.0f, 1.0f);
    case Ease::InQuad:
      return easing::quadraticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuad:
      return easing::quadraticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuad:
      return easing::quadraticInOut.run(t, 0.0f, 1.0f);
    case Ease::OutCirc:
      return easing::circularOut.run(t, 0.0f, 1.0f);
    case Ease::InOutSine:
      return easing::sinusoidalInOut.run(t, 0.0f, 1.0f);
    case Ease::InSine:
      return easing::sinusoidalIn.run(t, 0.0f, 1.0f);
    case Ease::InOutExpo:
      return easing::exponentialInOut.run(t, 0.0f, 1.0f);
    case Ease::OutCubic:
      return easing::cubicOut.run(t, 0.0f, 1.0f);
    case Ease::OutQuint:
      return easing::quinticOut.run(t, 0.0f, 1.0f);
  }
  return t;
}

// ---------------------------------------------------------------- builder

Tweens::Builder& Tweens::Builder::SetEase(Ease ease) {
  // Find gives null once the tween has ended or its object is going away, so a Builder kept too
  // long does nothing.
  if (Tween* t = owner_->Find(id_)) t->ease = ease;
  return *this;
}

Tweens::Builder& Tweens::Builder::SetDelay(float seconds) {
  // Once started, the delay is already spent and the start values are captured, so a new delay is
  // ignored.
  if (Tween* t = owner_->Find(id_); t && !t->started)
    t->delayLeft = ValidTime(owner_->engine_.log(), seconds, "delay");
  return *this;
}

Tweens::Builder& Tweens::Builder::SetLoopPingPong(int roundTrips) {
  Tween* t = owner_->Find(id_);
  if (!t) return *this;
  if (roundTrips != 0 && t->duration <= 0) {
    // An endless loop of zero length would spin forever in no time.
    owner_->engine_.log().Warn("tween: ping-pong needs a time above 0, tween " + std::to_string(id_) +
                               " runs once");
    return *this;
  }
  // Any negative count means endless and is stored as -1; 0 is a plain one-way run.
  t->roundTrips = roundTrips < 0 ? -1 : roundTrips;
  return *this;
}

// Replaces any earlier callback. For a DelayedCall that is the delayed function itself.
Tweens::Builder& Tweens::Builder::SetOnComplete(std::function<void()> fn) {
  if (Tween* t = owner_->Find(id_)) t->onComplete = std::move(fn);
  return *this;
}

// ---------------------------------------------------------------- creation

Tweens& Tweens::Of(Engine& engine) {
  if (Tweens* t = engine.FindContext<Tweens>()) return *t;
  auto layer = std::make_shared<Tweens>(engine);
  // The hook holds only a weak pointer, so it neither keeps the layer alive nor calls it once it
  // is gone.
  std::weak_ptr<Tweens> weak = layer;
  engine.hooks().late.push_back([weak](float dt) {
    if (auto live = weak.lock()) live->Advance(dt);
  });
  engine.SetContext<Tweens>(layer);
  return *layer;
}

// Ids only rise and entries go in at the back, which keeps each list sorted for the binary search
// in Find.
Tweens::Builder Tweens::Add(Kind kind, GameObject* target, float time) {
  Tween t;
  t.id = nextId_++;
  t.kind = kind;
  // Tells a tween that never had an object from one whose object has vanished; only the latter is
  // dropped.
  t.bound = target != nullptr;
  if (target) t.target = target->handle();
  t.duration = ValidTime(engine_.log(), time, "time");
  (advancing_ ? pending_ : tweens_).push_back(std::move(t));
  return Builder(*this, nextId_ - 1);
}

// Only the goal is stored here. The start is read at the first step after the delay, so it
// includes changes made while waiting.
Tweens::Builder Tweens::Scale(GameObject& obj, Vec3 to, float time) {
  Builder b = Add(Kind::Scale, &obj, time);
  if (Tween* t = Find(b.id())) t->to3 = to;
  return b;
}

// Setting the rest scale now makes it the captured start, even if an earlier punch left the object
// half grown. The time is for one way: 0.1 s gives a punch of 0.2 s.
Tweens::Builder Tweens::PunchScale(GameObject& obj, Vec3 rest, Vec3 grow, float time) {
  obj.transform().SetLocalScale(rest);
  return Scale(obj, rest + grow, time).SetEase(Ease::InQuad).SetLoopPingPong(1);
}

Tweens::Builder Tweens::Move(GameObject& obj, Vec3 to, float time) {
  Builder b = Add(Kind::Move, &obj, time);
  if (Tween* t = Find(b.id())) t->to3 = to;
  return b;
}

Tweens::Builder Tweens::MoveLocal(GameObject& obj, Vec3 to, float time) {
  Builder b = Add(Kind::MoveLocal, &obj, time);
  if (Tween* t = Find(b.id())) t->to3 = to;
  return b;
}

Tweens::Builder Tweens::MoveLocalY(GameObject& obj, float to, float time) {
  Builder b = Add(Kind::MoveLocalY, &obj, time);
  if (Tween* t = Find(b.id())) t->to1 = to;
  return b;
}

Tweens::Builder Tweens::Rotate(GameObject& obj, Vec3 toEulerDegrees, float time) {
  Builder b = Add(Kind::Rotate, &obj, time);
  if (Tween* t = Find(b.id())) t->to3 = toEulerDegrees;
  return b;
}

Tweens::Builder Tweens::Color(GameObject& obj, eng::Color to, float time) {
  Builder b = Add(Kind::Color, &obj, time);
  if (Tween* t = Find(b.id())) t->toColor = to;
  return b;
}

// The start is given, so nothing is captured, and onUpdate is first called by an advance, not
// here.
Tweens::Builder Tweens::Value(GameObject* owner, float from, float to, float time,
                              std::function<void(float)> onUpdate) {
  Builder b = Add(Kind::Value, owner, time);
  // A tween of an object already marked for destruction is dead on arrival.
  if (Tween* t = Find(b.id())) {
    t->from1 = from;
    t->to1 = to;
    t->onUpdate = std::move(onUpdate);
  }
  return b;
}

// The wait is the tween's duration, not its delay, and the function is its completion callback. No
// object is bound, so no destruction drops it.
Tweens::Builder Tweens::DelayedCall(float seconds, std::function<void()> fn) {
  Builder b = Add(Kind::Call, nullptr, seconds);
  if (Tween* t = Find(b.id())) t->onComplete = std::move(fn);
  return b;
}

// ---------------------------------------------------------------- control

Tweens::Tween* Tweens::Find(int id) {
  return const_cast<Tween*>(std::as_const(*this).Find(id));
}

const Tweens::Tween* Tweens::Find(int id) const {
  if (id <= 0) return nullptr;
  // Both lists ascend by id: entries are appended in order and erasing keeps the order.
  for (const auto* list : {&tweens_, &pending_}) {
    auto it =
        std::lower_bound(list->begin(), list->end(), id, [](const Tween& t, int key) { return t.id < key; });
    if (it != list->end() && it->id == id) return Live(*it) ? &*it : nullptr;
  }
  return nullptr;
}

// A tween whose object is going away counts as ended at once, though its Dropped event waits for
// the next advance.
bool Tweens::Live(const Tween& t) const {
  return !t.dead && (!t.bound || Target(t));
}

void Tweens::Pause(int id) {
  if (Tween* t = Find(id)) t->paused = true;
}

void Tweens::Resume(int id) {
  if (Tween* t = Find(id)) t->paused = false;
}

void Tweens::SetPaused(std::span<GameObject* const> objs, bool paused) {
  // Built once, so each tween costs one lookup instead of a scan of the list for every object.
  const std::unordered_set<const GameObject*> targets(objs.begin(), objs.end());
  for (auto* list : {&tweens_, &pending_})
    for (auto& t : *list)
      if (!t.dead)
        if (const GameObject* o = Target(t); o && targets.count(o)) t.paused = paused;
}

void Tweens::Cancel(int id) {
  // Cancelling leaves the value where it is and does not run onComplete; only the observer hears
  // of it.
  if (Tween* t = Find(id)) End(*t, Event::Cancelled);
  Sweep();
}

std::vector<int> Tweens::IdsOf(const GameObject* obj) const {
  std::vector<int> ids;
  // A null object asks for every live tween, including those bound to nothing.
  const ObjectHandle h = obj ? obj->handle() : ObjectHandle();
  for (const auto* list : {&tweens_, &pending_})
    for (const auto& t : *list)
      if (Live(t) && (!obj || (t.bound && t.target == h))) ids.push_back(t.id);
  return ids;
}

// The ids are gathered first: an observer may start new tweens meanwhile.
void Tweens::Pause(GameObject& obj) {
  for (int id : IdsOf(&obj)) Pause(id);
}

void Tweens::Resume(GameObject& obj) {
  for (int id : IdsOf(&obj)) Resume(id);
}

void Tweens::Cancel(GameObject& obj) {
  // Each id is looked up again, since the observer called for one tween may have ended the next.
  for (int id : IdsOf(&obj))
    if (Tween* t = Find(id)) End(*t, Event::Cancelled);
  Sweep();
}

void Tweens::CancelAll() {
  for (int id : IdsOf(nullptr))
    if (Tween* t = Find(id)) End(*t, Event::Cancelled);
  Sweep();
}

bool Tweens::IsTweening(int id) const {
  return Find(id) != nullptr;
}

bool Tweens::IsTweening(GameObject& obj) const {
  return !IdsOf(&obj).empty();
}

bool Tweens::IsPaused(int id) const {
  const Tween* t = Find(id);
  return t && t->paused;
}

std::size_t Tweens::Count() const {
  std::size_t n = 0;
  for (const auto* list : {&tweens_, &pending_})
    for (const auto& t : *list) n += Live(t) ? 1 : 0;
  return n;
}

void Tweens::End(Tween& t, Event why) {
  // Marked before the observer runs, so cancelling the same id from inside it finds nothing and
  // reports no second end. Outside an advance the observer may also move the entries, so callers
  // must not use t afterwards.
  t.dead = true;
  if (observer_) observer_(t.id, why);
}

// Outside an advance ended entries can go at once; during one the loop sweeps.
void Tweens::Sweep() {
  if (advancing_) return;
  std::erase_if(tweens_, [](const Tween& x) { return x.dead; });
  std::erase_if(pending_, [](const Tween& x) { return x.dead; });
}

// ---------------------------------------------------------------- advance

GameObject* Tweens::Target(const Tween& t) const {
  if (!t.bound) return nullptr;
  GameObject* obj = t.target.Get();
  // The handle can still resolve while the object is being destroyed; that already counts as gone.
  return obj && !obj->isBeingDestroyed() ? obj : nullptr;
}

void Tweens::Capture(Tween& t, GameObject* obj) {
  switch (t.kind) {
    case Kind::Scale:
      t.from3 = obj->transform().localScale();
      break;
    case Kind::Move:
      t.from3 = obj->transform().position();
      break;
    case Kind::MoveLocal:
      t.from3 = obj->transform().localPosition();
      break;
    case Kind::MoveLocalY:
      t.from1 = obj->transform().localPosition().y;
      break;
    case Kind::Rotate: {
      Vec3 now = obj->transform().eulerAngles();
      t.from3 = now;
      // From 350 to 10 the turn is +20, so the angle runs 350 to 370 and not back through 180.
      t.turn3 = {ShorterTurn(now.x, t.to3.x), ShorterTurn(now.y, t.to3.y), ShorterTurn(now.z, t.to3.z)};
      break;
    }
    case Kind::Color:
      // The first target's colour is the start for them all, as Apply gives every target the same
      // colour.
      if (auto* first = obj->GetComponentInChildren<ColorTarget>(true)) {
        t.fromColor = first->GetColor();
      } else {
        engine_.log().Warn("tween: colour tween " + std::to_string(t.id) + " on \"" + obj->name() +
                           "\" finds no colour target");
        // With equal ends the colour stays constant, while the timing and completion go on as
        // usual.
        t.fromColor = t.toColor;
      }
      break;
    case Kind::Value:
    case Kind::Call:
      break;
  }
}

// obj can be null only for Value and Call; the other kinds are made from an object, and Advance
// drops them when it is gone.
void Tweens::Apply(Tween& t, GameObject* obj, float e) {
  switch (t.kind) {
    case Kind::Scale:
      obj->transform().SetLocalScale(Mix(t.from3, t.to3, e));
      break;
    case Kind::Move:
      obj->transform().SetPosition(Mix(t.from3, t.to3, e));
      break;
    case Kind::MoveLocal:
      obj->transform().SetLocalPosition(Mix(t.from3, t.to3, e));
      break;
    case Kind::MoveLocalY: {
      // Read afresh at each step, so x and z stay free for other code to move.
      Vec3 p = obj->transform().localPosition();
      p.y = Mix(t.from1, t.to1, e);
      obj->transform().SetLocalPosition(p);
      break;
    }
    case Kind::Rotate:
      // The end is written as the target itself, not as start + turn (370 for 10).
      obj->transform().SetEulerAngles(e == 1.0f ? t.to3 : Mix(t.from3, t.from3 + t.turn3, e));
      break;
    case Kind::Color: {
      eng::Color c = Mix(t.fromColor, t.toColor, e);
      for (auto* target : obj->GetComponentsInChildren<ColorTarget>(true)) target->SetColor(c);
      break;
    }
    case Kind::Value:
      if (t.onUpdate) t.onUpdate(Mix(t.from1, t.to1, e));
      break;
    case Kind::Call:
      break;
  }
}

void Tweens::Advance(float dt) {
  // Also turns away a nested call from a callback, and the negated test catches NaN.
  if (advancing_ || !(dt > 0.0f) || !std::isfinite(dt)) return;  // time scale 0 freezes the layer
  advancing_ = true;
  // tweens_ does not grow during the loop (new ones wait in pending_), so
  // references into it stay valid across the callbacks below.
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    Tween& t = tweens_[i];
    if (t.dead) continue;
    GameObject* obj = Target(t);
    if (t.bound && !obj) {
      End(t, Event::Dropped);
      continue;
    }
    // Tested after the target, so a paused tween whose object is destroyed is still dropped.
    if (t.paused) continue;
    double step = dt;
    if (t.delayLeft > 0) {
      if (step + kSlack < t.delayLeft) {
        t.delayLeft -= step;
        continue;
      }
      // What is left of the step goes into the tween: with 0.01 s to wait and a 0.02 s step, it
      // starts 0.01 s in. The max is for a step let through by the slack, which may be a hair
      // shorter than the delay.
      step = std::max(0.0, step - t.delayLeft);
      t.delayLeft = 0;
    }
    if (!t.started) {
      t.started = true;
      if (obj) Capture(t, obj);
      if (observer_) observer_(t.id, Event::Started);
    }
    t.elapsed += step;

    // Where along the way: `along` runs 0..1 out and 1..0 back.
    bool done = false;
    float along = 1.0f;
    if (t.roundTrips == 0) {
      // A duration of 0 passes this test at once, so the division below never sees it.
      if (t.elapsed + kSlack >= t.duration) {
        done = true;
      } else {
        along = static_cast<float>(t.elapsed / t.duration);
      }
    } else {
      const double cycle = 2 * t.duration;
      if (t.roundTrips > 0 && t.elapsed + kSlack >= cycle * t.roundTrips) {
        done = true;
        along = 0.0f;
      } else {
        if (t.roundTrips < 0) t.elapsed = std::fmod(t.elapsed, cycle);  // keeps precision forever
        // With a duration of 0.5 and 0.75 elapsed, the cycle is 1 and the phase 1.5, so along is
        // 0.5 on the way back.
        double phase = std::fmod(t.elapsed, cycle) / t.duration;
        along = static_cast<float>(phase <= 1 ? phase : 2 - phase);
      }
    }
    Apply(t, obj, Eased(t.ease, along));
    if (t.dead) continue;  // its own update callback cancelled it
    if (done) {
      // Moved out so that it outlives the entry's end. The observer hears Completed first, and
      // inside fn the id no longer counts as tweening.
      auto fn = std::move(t.onComplete);
      End(t, Event::Completed);
      if (fn) fn();
    }
  }
  std::erase_if(tweens_, [](const Tween& x) { return x.dead; });
  // The waiting tweens have higher ids than those already here, so appending keeps the order. Any
  // cancelled while waiting come along dead and are skipped by the next advance.
  for (auto& t : pending_) tweens_.push_back(std::move(t));
  pending_.clear();
  advancing_ = false;
}

}  // namespace eng
