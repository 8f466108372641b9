#include "autoplay/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "autoplay/forecast.h"
#include "autoplay/hold.h"
#include "autoplay/menu_watch.h"
#include "autoplay/perception.h"
#include "autoplay/planner.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "scenes/object_names.h"

namespace rf::autoplay {

namespace names = scene::names;

namespace {

constexpr float kFingerRadius = 280.0f;  // reference pixels from the arena centre
constexpr float kFingerStart = 135.0f;   // screen degrees, clockwise from +x: lower left
constexpr double kMenuDelay = 0.45;      // a person reads a screen before tapping it
constexpr double kPressGap = 0.35;
constexpr double kLiftAfterIdle = 0.35;  // a finger at rest this long is lifted...
constexpr int kLiftWhenSafeSteps = 36;   // ...when holding still is safe this far ahead

// The screens' controls, the first shown of them tapped.
constexpr std::array<std::string_view, 5> kMenus{names::kContinue, names::kDecline, names::kRevive, names::kHint,
                                                 names::kStart};
static_assert(kMenus[1] == names::kDecline);

}  // namespace

struct AutoPlayer::State {
  AutoplaySettings settings;
  eng::ObjectHandle world;
  Perception seen;
  FreeCellsMemo memo;  // the plan's free cells, carried from frame to frame
  ArmPaths paths;      // and the arms' paths
  RouteMemo route;     // and the ways the plans found
  HeldPlan held;       // a plan to stand still, carried while nothing new shows

  // The finger, on a circle about the arena centre.
  bool fingerDown = false;
  float fingerAngle = kFingerStart;
  eng::Vec2 fingerCentre{eng::kReferenceWidth * 0.5f, eng::kReferenceHeight * 0.5f};
  eng::Vec2 fingerAt{};
  float pending = 0;  // field turn asked for last frame, applied in the coming step
  double stillSince = 0;
  int drags = 0;

  // Menus.
  MenuWatch<kMenus.size()> menus{kMenus};
  std::array<std::optional<double>, kMenus.size()> menuSince;  // since when each control shows
  double lastPress = -1e9;

  void ResetField() {
    seen.Forget();
    memo.valid = false;
    paths.Forget();
    route.Forget();
    held.Forget();
    pending = 0;
  }

  bool Menus(Hands& hands, double now);
  bool Wants(std::string_view control, bool declineShown) const;
  void Play(eng::Engine& e, Hands& hands);
  void Move(eng::Engine& e, Hands& hands, const Decision& d, double unscaled);
  eng::Vec2 PointAt(float angle) const;
  void PutDown(eng::Engine& e, Hands& hands);
  void Turn(Hands& hands, float delta);
  void Lift(Hands& hands);
};

// Taps the first control shown that the settings allow, once it has shown a
// while; true while any of them shows.
bool AutoPlayer::State::Menus(Hands& hands, double now) {
  const std::array<bool, kMenus.size()> shown = menus.Shown();
  std::string_view wanted;
  std::size_t wantedAt = 0;
  bool any = false;
  const bool decline = shown[1];
  for (std::size_t i = 0; i < kMenus.size(); ++i) {
    const std::string_view name = kMenus[i];
    if (!shown[i]) {
      menuSince[i].reset();
      continue;
    }
    any = true;
    if (!menuSince[i]) menuSince[i] = now;
    if (wanted.empty() && Wants(name, decline)) {
      wanted = name;
      wantedAt = i;
    }
  }
  if (!any) return false;
  if (fingerDown) {
    Lift(hands);
    return true;
  }
  if (!wanted.empty() && now - *menuSince[wantedAt] >= kMenuDelay && now - lastPress >= kPressGap) {
    hands.Press(wanted);
    lastPress = now;
  }
  return true;
}

bool AutoPlayer::State::Wants(std::string_view control, bool declineShown) const {
  if (control == names::kContinue && !settings.continueAfterWin) return false;
  if ((control == names::kDecline || control == names::kRevive) && !settings.retryAfterDeath) return false;
  if (control == names::kRevive && declineShown) return false;  // the offer: decline it, never take the revive
  return true;
}

void AutoPlayer::State::Play(eng::Engine& e, Hands& hands) {
  eng::GameObject* w = world.Get();
  if (!w) return;
  const double now = e.time();
  const float yaw = w->transform().eulerAngles().y;
  if (seen.lastGameTime >= 0 && now <= seen.lastGameTime) {
    Lift(hands);  // the game stands still (paused)
    return;
  }
  Sight sight = seen.Look(e, *w, yaw);
  const double unscaled = e.clock().unscaledTime;
  const float theta1 = yaw + pending;  // where the field stands in the coming step
  KeepSoonestBalls(sight.balls);
  if (std::optional<Decision> d = held.Carry(seen, sight, now)) {
    Move(e, hands, *d, unscaled);
    return;
  }
  const Decision d = Decide(seen, sight, theta1, fingerDown, settings.maxTurnSpeed, &memo, &paths, &route);
  held.Keep(d, seen, sight, now);
  Move(e, hands, d, unscaled);
}

// The hand carries out the decision: puts the finger down, drags it, or
// lifts it once it has rested a while and standing still is safe.
void AutoPlayer::State::Move(eng::Engine& e, Hands& hands, const Decision& d, double unscaled) {
  const float maxStep = settings.maxTurnSpeed * static_cast<float>(kStep);
  const float delta = std::clamp(d.delta, -maxStep, maxStep);
  if (std::fabs(delta) > 0.05f || (d.needFinger && !fingerDown)) {
    if (!fingerDown)
      PutDown(e, hands);  // the field turns from the next frame on
    else
      Turn(hands, delta);
    stillSince = unscaled;
    return;
  }
  pending = 0;
  if (!fingerDown) {
    // Down ahead of a turn that is due very soon.
    return;
  }
  if (unscaled - stillSince >= kLiftAfterIdle && d.holdSafe >= std::min(d.horizon + 1, kLiftWhenSafeSteps))
    Lift(hands);
}

eng::Vec2 AutoPlayer::State::PointAt(float angle) const {
  float rad = angle * eng::kDegToRad;
  return eng::Vec2{QuantiseTouch(fingerCentre.x + kFingerRadius * std::cos(rad)),
                   QuantiseTouch(fingerCentre.y + kFingerRadius * std::sin(rad))};
}

void AutoPlayer::State::PutDown(eng::Engine& e, Hands& hands) {
  if (auto* cam = eng::Camera::main(e)) {
    eng::Vec3 s = cam->WorldToScreenPoint({0, 0, 0});
    fingerCentre = eng::CanvasToReference(eng::UISystem::Of(e).mapping().ToCanvas({s.x, s.y}));
  }
  // Keep clear of the left and right ends of the circle, where a small
  // turn would be a purely vertical move.
  float sn = std::sin(fingerAngle * eng::kDegToRad);
  if (std::fabs(sn) < 0.5f) fingerAngle = kFingerStart;
  fingerAt = PointAt(fingerAngle);
  hands.TouchDown(fingerAt);
  fingerDown = true;
  pending = 0;
  ++drags;
}

void AutoPlayer::State::Turn(Hands& hands, float delta) {
  eng::Vec2 at = PointAt(fingerAngle + delta);
  if (at.x == fingerAt.x) {
    // A purely vertical move turns nothing (a step across the left or right
    // end of the circle): a slightly shorter step does.
    delta *= 0.8f;
    at = PointAt(fingerAngle + delta);
    if (at.x == fingerAt.x) {
      pending = 0;
      return;
    }
  }
  fingerAngle = std::fmod(fingerAngle + delta, 360.0f);
  fingerAt = at;
  hands.TouchMove(at);
  pending = delta;
}

void AutoPlayer::State::Lift(Hands& hands) {
  if (!fingerDown) return;
  hands.TouchUp();
  fingerDown = false;
  pending = 0;
}

AutoPlayer::AutoPlayer(AutoplaySettings settings) : s_(std::make_unique<State>()) {
  s_->settings = settings;
  s_->seen.reactionSeconds = settings.reactionSeconds;
}

AutoPlayer::~AutoPlayer() = default;

void AutoPlayer::Reset() {
  const AutoplaySettings settings = s_->settings;
  s_ = std::make_unique<State>();
  s_->settings = settings;
  s_->seen.reactionSeconds = settings.reactionSeconds;
}

int AutoPlayer::drags() const { return s_->drags; }
int AutoPlayer::busiest() const { return s_->seen.busiest; }

void AutoPlayer::Act(eng::Engine& engine, Hands& hands) {
  State& s = *s_;
  // The field found last frame, while it stands under its name; looked up again once it is
  // gone, on its way out or renamed (one field at a time: a scene's goes before the next is built).
  eng::GameObject* w = s.world.Get();
  if (!w || w->isBeingDestroyed() || w->name() != names::kWorld) w = engine.FindObject(names::kWorld);
  if (!w) {
    s.world = {};
    s.ResetField();
    s.fingerDown = false;
    return;
  }
  if (!(s.world == w->handle())) {
    // A new scene: the finger the old one knew is gone with it.
    s.world = w->handle();
    s.menus.Find(engine);
    s.ResetField();
    s.fingerDown = false;
    s.seen.lastGameTime = -1;
  }
  const double now = engine.clock().unscaledTime;
  if (s.Menus(hands, now)) {
    s.pending = 0;
    return;
  }
  s.Play(engine, hands);
}

}  // namespace rf::autoplay
