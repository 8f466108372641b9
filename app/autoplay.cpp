#include "app/autoplay.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "levels/tags.h"

namespace rf::app {

float QuantiseTouch(float reference) { return std::round(reference * kTouchGrid) / kTouchGrid; }

namespace {

// The field's turn is planned on a circle of 2-degree cells, one physics step
// at a time.
constexpr int kBins = 180;
constexpr float kBinDeg = 360.0f / kBins;
using Mask = std::bitset<kBins>;

constexpr double kStep = 1.0 / 60.0;
constexpr int kMaxHorizon = 300;
constexpr float kPlanSpeedShare = 0.85f;  // plans leave some of the top speed spare
constexpr std::array<float, 3> kMargins{7.0f, 3.5f, 0.5f};  // degrees kept clear of a piece
// Seconds a piece is taken to arrive early and leave late, with each margin.
constexpr std::array<double, 3> kTimeMargins{0.07, 0.045, 0.02};
constexpr float kRadialMargin = 0.12f;
constexpr std::array<float, 3> kArmRadialMargins{kRadialMargin, kRadialMargin, 0.03f};  // with each margin

constexpr float kFingerRadius = 280.0f;  // reference pixels from the arena centre
constexpr float kFingerStart = 135.0f;   // screen degrees, clockwise from +x: lower left
constexpr double kMenuDelay = 0.45;      // a person reads a screen before tapping it
constexpr double kPressGap = 0.35;
constexpr double kLiftAfterIdle = 0.35;  // a finger at rest this long is lifted...
constexpr int kLiftWhenSafeSteps = 36;   // ...when holding still is safe this far ahead

// What a player learns in the first seconds: pieces shrink toward about 0.3 of
// the size they are drawn at and are sucked in, within 0.2 s, once they are
// about a quarter of their size at the rim.
constexpr float kShrinkTarget = 0.3f;
constexpr float kDefaultCollapse = 0.53f;
constexpr double kCollapseTime = 0.2;
constexpr double kDefaultShrinkSeconds = 4.0;

const char* const kMenus[] = {"continue", "decline", "revive", "hint", "start"};

float Wrap180(float a) {
  a = std::fmod(a, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}

int WrapBin(int b) { return ((b % kBins) + kBins) % kBins; }
int BinOf(float deg) { return WrapBin(static_cast<int>(std::lround(deg / kBinDeg))); }
float BinAngle(int b) { return static_cast<float>(b) * kBinDeg; }

Mask RotL(const Mask& m) { return (m << 1) | (m >> (kBins - 1)); }
Mask RotR(const Mask& m) { return (m >> 1) | (m << (kBins - 1)); }

// Clears every cell that meets [lo, hi] degrees.
void ClearArc(Mask& m, float lo, float hi) {
  if (hi - lo >= 360.0f - kBinDeg) {
    m.reset();
    return;
  }
  int a = static_cast<int>(std::floor((lo + kBinDeg * 0.5f) / kBinDeg));
  int b = static_cast<int>(std::ceil((hi - kBinDeg * 0.5f) / kBinDeg));
  for (int i = a; i <= b; ++i) m.reset(static_cast<std::size_t>(WrapBin(i)));
}

float AngleOf(eng::Vec2 p) { return std::atan2(p.x, p.y) * eng::kRadToDeg; }  // 0 along +z, 90 along +x

// A shape seen from above in polar terms: its nearest and farthest distance
// from the centre and the arc of directions it covers.
struct Polar {
  float r0 = 0, r1 = 0;
  float a0 = 0, a1 = 0;  // degrees, a0 <= a1; an arc of 360 is all round
  bool valid = false;
  bool Full() const { return a1 - a0 >= 359.0f; }
};

void Merge(Polar& into, const Polar& p) {
  if (!p.valid) return;
  if (!into.valid) {
    into = p;
    return;
  }
  into.r0 = std::min(into.r0, p.r0);
  into.r1 = std::max(into.r1, p.r1);
  if (into.Full() || p.Full()) {
    into.a0 = 0;
    into.a1 = 360;
    return;
  }
  float mid = (into.a0 + into.a1) * 0.5f, pm = (p.a0 + p.a1) * 0.5f;
  float shift = Wrap180(pm - mid) - (pm - mid);
  into.a0 = std::min(into.a0, p.a0 + shift);
  into.a1 = std::max(into.a1, p.a1 + shift);
  if (into.a1 - into.a0 >= 359.0f) {
    into.a0 = 0;
    into.a1 = 360;
  }
}

float SegmentDistance(eng::Vec2 a, eng::Vec2 b) {
  eng::Vec2 d{b.x - a.x, b.y - a.y};
  float len2 = d.x * d.x + d.y * d.y;
  float t = len2 > 0 ? std::clamp(-(a.x * d.x + a.y * d.y) / len2, 0.0f, 1.0f) : 0.0f;
  float x = a.x + d.x * t, y = a.y + d.y * t;
  return std::sqrt(x * x + y * y);
}

Polar OfPolygon(const std::vector<eng::Vec2>& pts) {
  Polar p;
  if (pts.size() < 3) return p;
  p.valid = true;
  p.r0 = std::numeric_limits<float>::max();
  bool pos = false, neg = false;
  const std::size_t n = pts.size();
  for (std::size_t i = 0; i < n; ++i) {
    eng::Vec2 a = pts[i], b = pts[(i + 1) % n];
    p.r1 = std::max(p.r1, std::sqrt(a.x * a.x + a.y * a.y));
    p.r0 = std::min(p.r0, SegmentDistance(a, b));
    float cross = (b.x - a.x) * (-a.y) - (b.y - a.y) * (-a.x);
    if (cross > 0) pos = true;
    if (cross < 0) neg = true;
  }
  if (!(pos && neg)) {  // the centre is inside
    p.r0 = 0;
    p.a0 = 0;
    p.a1 = 360;
    return p;
  }
  float ref = AngleOf(pts[0]);
  float lo = 0, hi = 0;
  for (const auto& v : pts) {
    float d = Wrap180(AngleOf(v) - ref);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  p.a0 = ref + lo;
  p.a1 = ref + hi;
  return p;
}

Polar OfCircle(eng::Vec2 c, float radius) {
  Polar p;
  p.valid = true;
  float d = std::sqrt(c.x * c.x + c.y * c.y);
  p.r0 = std::max(0.0f, d - radius);
  p.r1 = d + radius;
  if (d <= radius) {
    p.a0 = 0;
    p.a1 = 360;
  } else {
    float half = std::asin(radius / d) * eng::kRadToDeg;
    float a = AngleOf(c);
    p.a0 = a - half;
    p.a1 = a + half;
  }
  return p;
}

eng::Vec2 Xz(eng::Vec3 v) { return {v.x, v.z}; }

// The world-space outline of a collider's convex parts, as one polar shape;
// polygons are also returned for the arms.
Polar SeeCollider(const eng::Collider& c, std::vector<eng::Vec2>* outline = nullptr) {
  Polar out;
  eng::Mat4 m = c.transform().localToWorld();
  float scale = c.transform().lossyScale().x;
  for (const auto& part : c.localParts()) {
    if (part.kind == eng::ColliderPart::Kind::Circle) {
      Merge(out, OfCircle(Xz(m.MultiplyPoint({part.centre.x, 0, part.centre.y})), part.radius * std::fabs(scale)));
      continue;
    }
    std::vector<eng::Vec2> pts;
    pts.reserve(part.points.size());
    for (const auto& q : part.points) pts.push_back(Xz(m.MultiplyPoint({q.x, 0, q.y})));
    Merge(out, OfPolygon(pts));
    if (outline) outline->insert(outline->end(), pts.begin(), pts.end());
  }
  return out;
}

std::uint64_t KeyOf(const eng::GameObject& o) {
  eng::SlotId id = o.handle().id();
  return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

// A piece as followed from frame to frame.
struct Track {
  double firstSeen = 0;
  float s0 = 0;
  float lastScale = 0;
  double lastTime = 0;
  float lastMid = 0;  // field-relative direction of its middle
  int still = 0;      // observations in a row without a change of size
  bool collapsing = false;
  double collapseEnd = 0;
  double swingUntil = -1;
  bool seen = false;
  bool fullRow = false;  // its row was once seen closed all round
};

// One piece for the plan.
struct Piece {
  Polar shape;  // field-relative arc, radii now
  float scale = 1;
  Track* track = nullptr;
  bool breakable = true;  // grey pieces are not
  bool enemy = false;     // the red star
  bool fullRow = false;   // one of a ring that closes (or closed) all round
  bool cut = false;       // ...and has lost a piece since
};

struct Ball {
  float angle = 0;  // world direction it comes from
  float r = 0;      // distance from the centre now
  float speed = 0;  // toward the centre
  float radius = 0.45f;
};

struct ArmSample {
  double t;
  eng::Vec2 centre;
  Polar shape;
};

struct ArmTrack {
  std::deque<ArmSample> history;
  float omega = 0;  // degrees per second about the centre
  bool slides = false;
  bool moving = false;
  eng::Vec2 lastDir{};
  std::vector<double> turns;  // when the slide changed direction (or began)
  Polar now;
  bool cannon = false;  // the barrel is showing
  std::vector<eng::Vec2> outline;  // world-space corners now
  eng::Vec2 forward{0, 1};         // the way it points (and shoots), on the ground
};

}  // namespace

struct AutoPlayer::State {
  AutoplaySettings settings;
  eng::ObjectHandle world;
  std::map<std::uint64_t, Track> tracks;
  std::map<std::uint64_t, std::pair<double, bool>> ballSeen;  // first seen, seen now
  std::array<ArmTrack, 4> arms;
  // Breakers as seen: where they stand and how fast they turn.
  struct BreakerSeen {
    bool on = false;
    Polar now;
    float omega = 0;
    double t = -1;
    double sinceT = -1;  // where the rate is measured from
    float sinceMid = 0;
  };
  std::array<BreakerSeen, 4> breakers;
  double shrinkSeconds = kDefaultShrinkSeconds;
  int shrinkSamples = 0;
  float collapseScale = kDefaultCollapse;
  double lastGameTime = -1;

  // The finger.
  bool fingerDown = false;
  float fingerAngle = kFingerStart;
  eng::Vec2 fingerCentre{eng::kReferenceWidth * 0.5f, eng::kReferenceHeight * 0.5f};
  eng::Vec2 fingerAt{};
  float pending = 0;  // field turn asked for last frame, applied in the coming step
  double stillSince = 0;
  int drags = 0;
  int busiest = 0;

  // Menus.
  std::map<std::string, double> menuSince;
  double lastPress = -1e9;

  void ResetField() {
    tracks.clear();
    ballSeen.clear();
    arms = {};
    breakers = {};
    pending = 0;
  }

  float ScaleAt(const Track& t, float sNow, double ahead) const;
  void SeeField(eng::Engine& e, eng::GameObject& w, float yaw, std::vector<Piece>& pieces);
  void SeeArms(eng::Engine& e, std::vector<int>& active);
  void SeeBalls(eng::Engine& e, std::vector<Ball>& balls);
  void SeeBreakers(eng::Engine& e);
  std::vector<int> PredictBreaks(const std::vector<Piece>& pieces,
                                 const std::vector<int>& active, float theta, std::vector<int>& fires) const;
  Polar ArmAt(const ArmTrack& a, double ahead) const;
  eng::Vec2 CentreAt(const ArmTrack& a, double ahead) const;
  eng::Vec2 ShotAt(const ArmTrack& a, double fireAhead, float flown) const;
  bool Menus(eng::Engine& e, Hands& hands, double now);
  void Play(eng::Engine& e, Hands& hands);
  void Turn(Hands& hands, float delta);
  void Lift(Hands& hands);
};

float AutoPlayer::State::ScaleAt(const Track& t, float sNow, double ahead) const {
  if (ahead <= 0) return sNow;
  if (t.still >= 6) return sNow;  // at rest
  if (t.collapsing) {
    double left = std::max(1e-3, t.collapseEnd - lastGameTime);
    return static_cast<float>(sNow * std::max(0.0, 1.0 - ahead / left));
  }
  double span = t.s0 - kShrinkTarget;
  double collapse = collapseScale;
  if (span < 1e-3 || sNow <= collapse) {
    // Already at the suck-in size: it goes within the suck-in time.
    double left = kCollapseTime * sNow / std::max(collapse, 1e-3);
    return static_cast<float>(sNow * std::max(0.0, 1.0 - ahead / std::max(left, 1e-3)));
  }
  double e = std::clamp((t.s0 - sNow) / span, 0.0, 1.0);
  double u = 1.0 - std::sqrt(std::max(0.0, 1.0 - e * e));
  double ec = std::clamp((t.s0 - collapse) / span, 0.0, 1.0);
  double uc = 1.0 - std::sqrt(std::max(0.0, 1.0 - ec * ec));
  double ut = u + ahead / shrinkSeconds;
  if (ut < uc) {
    double ee = ut >= 1 ? 1.0 : std::sqrt(std::max(0.0, 1.0 - (1.0 - ut) * (1.0 - ut)));
    return static_cast<float>(t.s0 - span * ee);
  }
  double tc = (uc - u) * shrinkSeconds;
  return static_cast<float>(collapse * std::max(0.0, 1.0 - (ahead - tc) / kCollapseTime));
}

void AutoPlayer::State::SeeField(eng::Engine& e, eng::GameObject& w, float yaw, std::vector<Piece>& pieces) {
  const double now = e.timeD();
  const double frameDt = lastGameTime >= 0 ? now - lastGameTime : 0.0;
  for (auto& [k, t] : tracks) t.seen = false;
  int count = 0;
  for (eng::GameObject* child : w.transform().children()) {
    if (!child || !child->activeInHierarchy()) continue;
    Polar shape;
    for (auto* c : child->GetComponentsInChildren<eng::Collider>())
      if (c->enabled()) Merge(shape, SeeCollider(*c));
    if (!shape.valid) continue;
    ++count;
    float s = child->transform().localScale().x;
    shape.a0 -= yaw;
    shape.a1 -= yaw;
    float mid = (shape.a0 + shape.a1) * 0.5f;
    auto [it, fresh] = tracks.try_emplace(KeyOf(*child));
    Track& t = it->second;
    if (fresh) {
      t.firstSeen = now;
      t.s0 = s;
      t.lastScale = s;
      t.lastTime = now;
      t.lastMid = mid;
    } else if (frameDt > 0) {
      float drop = t.lastScale - s;
      if (std::fabs(drop) < 1e-6f)
        ++t.still;
      else
        t.still = 0;
      if (!t.collapsing && drop > 0) {
        // Sucked in: it shrinks far faster than the slow draw toward the centre.
        float expected = t.lastScale - ScaleAt(t, t.lastScale, frameDt);
        if (drop > 2.5f * expected + 0.002f && s < 1.0f) {
          t.collapsing = true;
          double rate = drop / frameDt;
          t.collapseEnd = now + s / rate;
          collapseScale = 0.8f * collapseScale + 0.2f * t.lastScale;
        }
      }
      if (!shape.Full() && std::fabs(Wrap180(mid - t.lastMid)) > 0.2f) t.swingUntil = now + 0.15;
      // How long the slow shrink takes, from pieces drawn at the rim.
      double age = now - t.firstSeen;
      double span = t.s0 - kShrinkTarget;
      if (!t.collapsing && t.s0 > 1.5f && age > 0.25 && span > 0.1) {
        double ee = (t.s0 - s) / span;
        if (ee > 0.05 && ee < 0.9) {
          double u = 1.0 - std::sqrt(1.0 - ee * ee);
          double d = age / u;
          ++shrinkSamples;
          double w8 = shrinkSamples < 10 ? 1.0 / shrinkSamples : 0.1;
          shrinkSeconds += (d - shrinkSeconds) * w8;
        }
      }
      t.lastScale = s;
      t.lastTime = now;
      t.lastMid = mid;
    }
    t.seen = true;
    if (now - t.firstSeen + 1e-9 < settings.reactionSeconds) continue;  // not taken in yet
    Piece p;
    p.shape = shape;
    if (t.swingUntil > now) {
      p.shape.a0 = 0;
      p.shape.a1 = 360;
    }
    p.scale = s;
    p.track = &t;
    p.breakable = !child->HasTag(Tag::Unbreakable);
    p.enemy = child->name() == "enemy";
    pieces.push_back(p);
  }
  for (auto it = tracks.begin(); it != tracks.end();)
    it = it->second.seen ? std::next(it) : tracks.erase(it);
  int balls = static_cast<int>(e.FindComponents<eng::Rigidbody>().size());
  busiest = std::max(busiest, count + balls);
}

void AutoPlayer::State::SeeArms(eng::Engine& e, std::vector<int>& active) {
  const double now = e.timeD();
  for (int i = 0; i < 4; ++i) {
    ArmTrack& a = arms[static_cast<std::size_t>(i)];
    eng::GameObject* o = e.FindObject("arm " + std::to_string(i));
    auto* box = o ? o->GetComponent<eng::BoxCollider>() : nullptr;
    if (!o || !o->activeInHierarchy() || !box || !box->enabled()) {
      a = ArmTrack{};
      continue;
    }
    std::vector<eng::Vec2> outline;
    Polar shape = SeeCollider(*box, &outline);
    if (!shape.valid || outline.empty()) continue;
    eng::Vec2 c{};
    for (auto& p : outline) c = {c.x + p.x, c.y + p.y};
    c = {c.x / static_cast<float>(outline.size()), c.y / static_cast<float>(outline.size())};
    if (!a.history.empty()) {
      const ArmSample& last = a.history.back();
      double dt = now - last.t;
      if (dt > 0) {
        eng::Vec2 d{c.x - last.centre.x, c.y - last.centre.y};
        float moved = std::sqrt(d.x * d.x + d.y * d.y);
        float rNow = std::sqrt(c.x * c.x + c.y * c.y), rLast = std::sqrt(last.centre.x * last.centre.x + last.centre.y * last.centre.y);
        if (moved > 1e-5f) {
          if (std::fabs(rNow - rLast) < 1e-3f * std::max(1.0f, moved * 100.0f) && !a.slides) {
            // Over a quarter of a second, not one frame: the arm turns in
            // physics steps, which frames need not match one to one.
            const ArmSample* from = &last;
            for (auto it = a.history.rbegin(); it != a.history.rend(); ++it) {
              from = &*it;
              if (now - it->t >= 0.25) break;
            }
            a.omega = static_cast<float>(Wrap180(AngleOf(c) - AngleOf(from->centre)) / (now - from->t));
          } else {
            a.slides = true;
            a.omega = 0;
          }
          if (a.slides) {
            // Turning points of a back-and-forth slide give its rhythm.
            eng::Vec2 dir{d.x / moved, d.y / moved};
            if (!a.moving) {
              a.turns.push_back(last.t);
            } else if (dir.x * a.lastDir.x + dir.y * a.lastDir.y < 0) {
              a.turns.push_back(now);
            }
            a.lastDir = dir;
            a.moving = true;
          }
        }
      }
    }
    a.now = shape;
    a.outline = outline;
    eng::Vec3 fw = o->transform().rotation() * eng::Vec3::Forward();
    a.forward = {fw.x, fw.z};
    a.history.push_back({now, c, shape});
    while (a.history.size() > 2 && a.history.front().t < now - 6.5) a.history.pop_front();
    a.cannon = false;
    for (eng::GameObject* ch : o->transform().children())
      if (ch && ch->name() == "cannon" && ch->activeInHierarchy()) a.cannon = true;
    active.push_back(i);
  }
}

Polar AutoPlayer::State::ArmAt(const ArmTrack& a, double ahead) const {
  if (!a.slides) {
    Polar p = a.now;
    float turn = static_cast<float>(a.omega * ahead);
    p.a0 += turn;
    p.a1 += turn;
    return p;
  }
  const double now = a.history.back().t;
  const double when = now + ahead;
  auto sampleAt = [&](double t) -> const ArmSample* {
    if (a.history.empty() || t < a.history.front().t - 1e-6 || t > now + 1e-6) return nullptr;
    auto it = std::lower_bound(a.history.begin(), a.history.end(), t,
                               [](const ArmSample& s, double x) { return s.t < x; });
    if (it == a.history.end()) it = std::prev(a.history.end());
    return &*it;
  };
  if (a.turns.size() >= 2) {
    // A back-and-forth slide mirrors itself about each end of its travel:
    // where it will be is where it was as far before the last turn.
    const double turn = a.turns.back();
    const double leg = turn - a.turns[a.turns.size() - 2];
    if (leg > 0.3) {
      double x = std::fmod(when - turn, 2.0 * leg);
      if (x < 0) x += 2.0 * leg;
      const double back = x <= leg ? x : 2.0 * leg - x;
      if (const ArmSample* s = sampleAt(turn - back)) {
        Polar p = s->shape;
        // Allow for the rhythm being read a little off.
        p.a0 -= 2.0f;
        p.a1 += 2.0f;
        p.r0 -= 0.1f;
        p.r1 += 0.1f;
        return p;
      }
    }
  }
  if (a.turns.size() == 1 && a.history.size() >= 3) {
    // On its first stretch from rest: a smooth start and stop, read from how
    // far it has come and how fast it goes now.
    const ArmSample* start = sampleAt(a.turns.front());
    const ArmSample& last = a.history.back();
    const ArmSample& prev = a.history[a.history.size() - 2];
    if (start && last.t - prev.t > 0) {
      eng::Vec2 d{last.centre.x - start->centre.x, last.centre.y - start->centre.y};
      const double x = std::sqrt(d.x * d.x + d.y * d.y);
      const double tau = last.t - start->t;
      eng::Vec2 step{last.centre.x - prev.centre.x, last.centre.y - prev.centre.y};
      const double v = x > 1e-6 ? (step.x * d.x + step.y * d.y) / x / (last.t - prev.t) : 0.0;
      if (x > 1e-3 && v > 1e-3 && tau > 0) {
        // x = A (1 - cos wt) / 2 and v = A w sin(wt) / 2: find w from x / v.
        const double ratio = x / v;
        double lo = 1e-4, hi = 3.14159265 / tau * 0.999;
        for (int i = 0; i < 50; ++i) {
          double w = 0.5 * (lo + hi);
          if (std::tan(w * tau * 0.5) / w < ratio)
            lo = w;
          else
            hi = w;
        }
        const double w = 0.5 * (lo + hi);
        const double amp = 2.0 * x / std::max(1e-6, 1.0 - std::cos(w * tau));
        const double leg = 3.14159265 / w;
        double u = std::fmod(tau + ahead, 2.0 * leg);
        if (u > leg) u = 2.0 * leg - u;
        const double at = amp * (1.0 - std::cos(w * u)) * 0.5;
        const float k = static_cast<float>((at - x) / x);
        std::vector<eng::Vec2> moved(a.outline);
        for (auto& q : moved) q = {q.x + d.x * k, q.y + d.y * k};
        Polar p = OfPolygon(moved);
        // Less sure the further ahead and the earlier in the stretch.
        const float spread = static_cast<float>(2.0 + 12.0 * ahead / std::max(0.25, tau));
        p.a0 -= spread;
        p.a1 += spread;
        p.r0 -= 0.2f;
        p.r1 += 0.2f;
        return p;
      }
    }
  }
  // Not yet sure of the rhythm: everywhere it has been seen.
  Polar env;
  for (const auto& s : a.history) Merge(env, s.shape);
  return env;
}

eng::Vec2 AutoPlayer::State::CentreAt(const ArmTrack& a, double ahead) const {
  if (a.history.empty()) return {};
  const ArmSample& last = a.history.back();
  if (!a.slides) {
    const float turn = static_cast<float>(a.omega * ahead) * eng::kDegToRad;
    // Clockwise seen from above, as AngleOf measures.
    const float c = std::cos(turn), sn = std::sin(turn);
    return {last.centre.x * c + last.centre.y * sn, -last.centre.x * sn + last.centre.y * c};
  }
  if (a.turns.size() >= 2) {
    const double turn = a.turns.back();
    const double leg = turn - a.turns[a.turns.size() - 2];
    if (leg > 0.3) {
      double x = std::fmod(last.t + ahead - turn, 2.0 * leg);
      if (x < 0) x += 2.0 * leg;
      const double back = x <= leg ? x : 2.0 * leg - x;
      const double t = turn - back;
      auto it = std::lower_bound(a.history.begin(), a.history.end(), t,
                                 [](const ArmSample& smp, double v) { return smp.t < v; });
      if (it != a.history.end()) return it->centre;
    }
  }
  return last.centre;
}

// Where a cannon ball fired `fireAhead` seconds from now is once it has flown
// `flown` units: it leaves the arm's end and flies straight the way the arm
// points, which for a sideways-shifted arm is not away from the centre.
eng::Vec2 AutoPlayer::State::ShotAt(const ArmTrack& a, double fireAhead, float flown) const {
  const eng::Vec2 c = CentreAt(a, fireAhead);
  const float d = 1.0f + flown;
  return {c.x + a.forward.x * d, c.y + a.forward.y * d};
}

void AutoPlayer::State::Lift(Hands& hands) {
  if (!fingerDown) return;
  hands.TouchUp();
  fingerDown = false;
  pending = 0;
}

void AutoPlayer::State::Turn(Hands& hands, float delta) {
  auto pointAt = [&](float angle) {
    float rad = angle * eng::kDegToRad;
    return eng::Vec2{QuantiseTouch(fingerCentre.x + kFingerRadius * std::cos(rad)),
                     QuantiseTouch(fingerCentre.y + kFingerRadius * std::sin(rad))};
  };
  eng::Vec2 at = pointAt(fingerAngle + delta);
  if (at.x == fingerAt.x) {
    // A purely vertical move turns nothing (a step across the left or right
    // end of the circle): a slightly shorter step does.
    delta *= 0.8f;
    at = pointAt(fingerAngle + delta);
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

bool AutoPlayer::State::Menus(eng::Engine& e, Hands& hands, double now) {
  auto& ui = eng::UISystem::Of(e);
  const char* wanted = nullptr;
  bool any = false;
  bool decline = ui.FindControl("decline") != nullptr;
  for (const char* name : kMenus) {
    if (!ui.FindControl(name)) {
      menuSince.erase(name);
      continue;
    }
    any = true;
    menuSince.try_emplace(name, now);
    std::string_view n = name;
    if (n == "continue" && !settings.continueAfterWin) continue;
    if ((n == "decline" || n == "revive") && !settings.retryAfterDeath) continue;
    if (n == "revive" && decline) continue;  // the offer: decline it, never take the revive
    if (!wanted) wanted = name;
  }
  if (!any) return false;
  if (fingerDown) {
    Lift(hands);
    return true;
  }
  if (wanted && now - menuSince[wanted] >= kMenuDelay && now - lastPress >= kPressGap) {
    hands.Press(wanted);
    lastPress = now;
  }
  return true;
}

void AutoPlayer::State::SeeBalls(eng::Engine& e, std::vector<Ball>& balls) {
  const double now = e.timeD();
  for (auto& [k, t] : ballSeen) t.second = false;
  for (eng::GameObject* o : e.FindObjectsWithTag(Tag::KillBall)) {
    if (!o->activeInHierarchy()) continue;
    auto* rb = o->GetComponent<eng::Rigidbody>();
    auto* col = o->GetComponent<eng::Collider>();
    if (!rb || !col || !col->enabled()) continue;
    auto [it, fresh] = ballSeen.try_emplace(KeyOf(*o), std::make_pair(now, true));
    it->second.second = true;
    if (now - it->second.first + 1e-9 < settings.reactionSeconds) continue;
    eng::Vec3 p = o->transform().position();
    eng::Vec3 v = rb->velocity();
    float r = std::sqrt(p.x * p.x + p.z * p.z);
    if (r < 1e-3f) continue;
    float inward = -(p.x * v.x + p.z * v.z) / r;
    if (inward <= 0.01f) continue;  // stopped (a pause) or going away
    Ball ball;
    ball.angle = AngleOf({p.x, p.z});
    ball.r = r;
    ball.speed = inward;
    ball.radius = 0.45f;
    if (auto* c = dynamic_cast<eng::CircleCollider*>(col)) ball.radius = c->radius() * o->transform().lossyScale().x;
    balls.push_back(ball);
  }
  for (auto it = ballSeen.begin(); it != ballSeen.end();) it = it->second.second ? std::next(it) : ballSeen.erase(it);
}

float MidOf(const Polar& p) { return (p.a0 + p.a1) * 0.5f; }

void AutoPlayer::State::SeeBreakers(eng::Engine& e) {
  const double now = e.timeD();
  for (std::size_t i = 0; i < breakers.size(); ++i) {
    BreakerSeen& b = breakers[i];
    eng::GameObject* o = e.FindObject("breaker " + std::to_string(i));
    auto* c = o ? o->GetComponent<eng::Collider>() : nullptr;
    if (!o || !o->activeInHierarchy() || !c || !c->enabled()) {
      b = {};
      continue;
    }
    Polar shape = SeeCollider(*c);
    if (!shape.valid) {
      b = {};
      continue;
    }
    // Its rate over a quarter of a second, for the same reason as an arm's.
    if (!b.on || now - b.sinceT > 0.25) {
      if (b.on && now > b.sinceT) b.omega = static_cast<float>(Wrap180(MidOf(shape) - b.sinceMid) / (now - b.sinceT));
      b.sinceT = now;
      b.sinceMid = MidOf(shape);
    }
    b.on = true;
    b.now = shape;
    b.t = now;
  }
}

// The step at which each piece will be broken (by a breaker it shrinks into,
// or by a cannon ball fired at a suck-in) if the field holds where it is;
// a full ring then has a hole where the arm will meet it.
std::vector<int> AutoPlayer::State::PredictBreaks(const std::vector<Piece>& pieces,
                                                  const std::vector<int>& active, float theta,
                                                  std::vector<int>& fires) const {
  constexpr int kNever = std::numeric_limits<int>::max();
  constexpr int H = kMaxHorizon + 1;
  constexpr float kBallSpeed = 30.0f;
  std::vector<int> at(pieces.size(), kNever);
  auto factor = [&](const Piece& p, int k) {
    return p.scale > 1e-6f ? ScaleAt(*p.track, p.scale, std::max(0.0, (k - 1) * kStep)) / p.scale : 0.0f;
  };
  auto covers = [](const Polar& s, float a) {
    return s.Full() || std::fabs(Wrap180(a - MidOf(s))) <= (s.a1 - s.a0) * 0.5f;
  };
  for (const BreakerSeen& b : breakers) {
    if (!b.on) continue;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      const Piece& p = pieces[j];
      if (!p.breakable || p.enemy || !p.fullRow || p.cut) continue;
      for (int k = 1; k <= H && k < at[j]; ++k) {
        const float f = factor(p, k);
        if (f <= 0 || p.shape.r1 * f < b.now.r0) break;
        if (p.shape.r0 * f > b.now.r1) continue;
        if (covers(p.shape, MidOf(b.now) + b.omega * static_cast<float>(k * kStep) - theta)) {
          at[j] = k;
          break;
        }
      }
    }
  }
  bool anyCannon = false;
  for (int i : active) anyCannon = anyCannon || arms[static_cast<std::size_t>(i)].cannon;
  if (!anyCannon) return at;
  // Every suck-in fires the cannons as the piece goes.
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    for (int k = 1; k <= H && k < at[j]; ++k)
      if (factor(pieces[j], k) <= 1e-4f) {
        fires.push_back(k + 1);
        break;
      }
  }
  std::sort(fires.begin(), fires.end());
  fires.erase(std::unique(fires.begin(), fires.end()), fires.end());
  for (int fire : fires) {
    if (fire > H) break;
    for (std::size_t i = 0; i < active.size(); ++i) {
      if (!arms[static_cast<std::size_t>(active[i])].cannon) continue;
      const ArmTrack& track = arms[static_cast<std::size_t>(active[i])];
      int hitJ = -1, hitK = kNever;
      for (std::size_t j = 0; j < pieces.size(); ++j) {
        const Piece& p = pieces[j];
        if (at[j] <= fire || (!p.fullRow && p.breakable)) continue;
        for (int k = fire; k <= H && k < hitK; ++k) {
          const eng::Vec2 q = ShotAt(track, fire * kStep, kBallSpeed * static_cast<float>((k - fire) * kStep));
          const float ball = std::sqrt(q.x * q.x + q.y * q.y);
          if (!covers(p.shape, AngleOf(q) - theta)) {
            if (ball > p.shape.r1 * factor(p, k) + 0.5f) break;
            continue;
          }
          const float f = factor(p, k);
          if (f <= 0 || ball > 20.0f) break;
          if (ball >= p.shape.r0 * f) {
            if (ball <= p.shape.r1 * f + 0.5f) {
              hitJ = static_cast<int>(j);
              hitK = k;
            }
            break;
          }
        }
      }
      // The first piece in the ball's way stops it; a grey one stays.
      if (hitJ >= 0 && pieces[static_cast<std::size_t>(hitJ)].breakable) at[static_cast<std::size_t>(hitJ)] = hitK;
    }
  }
  return at;
}

void AutoPlayer::State::Play(eng::Engine& e, Hands& hands) {
  eng::GameObject* w = world.Get();
  if (!w) return;
  const double now = e.timeD();
  const float yaw = w->transform().eulerAngles().y;
  if (lastGameTime >= 0 && now <= lastGameTime) {
    Lift(hands);  // the game stands still (paused)
    return;
  }
  std::vector<Piece> pieces;
  SeeField(e, *w, yaw, pieces);
  // Pieces that appeared together make a row; a row closed all round needs a
  // breaker's cut.
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    float arc = 0;
    for (const Piece& q : pieces)
      if (std::fabs(q.track->firstSeen - pieces[j].track->firstSeen) < 1e-6) arc += q.shape.a1 - q.shape.a0;
    if (arc >= 350.0f) pieces[j].track->fullRow = true;
    pieces[j].fullRow = pieces[j].track->fullRow;
    pieces[j].cut = pieces[j].fullRow && arc < 350.0f;
  }
  std::vector<int> active;
  SeeArms(e, active);
  std::vector<Ball> balls;
  SeeBalls(e, balls);
  SeeBreakers(e);
  lastGameTime = now;

  const double unscaled = e.clock().unscaledTime;
  const float theta1 = yaw + pending;  // where the field stands in the coming step
  const int startBin = BinOf(theta1);

  // Free cells for each coming step and margin.
  float minArm = std::numeric_limits<float>::max();
  std::vector<std::vector<Polar>> armAt(active.size());
  int horizon = 0;
  std::vector<std::array<Mask, kMargins.size()>> free;
  std::vector<int> fires;  // steps at which the cannons will fire
  // Kill balls: the cells that put a piece in a ball's way at each step, and
  // the step by which it must have been stopped.
  constexpr std::size_t kMaxBalls = 2;
  if (balls.size() > kMaxBalls) {
    std::sort(balls.begin(), balls.end(), [](const Ball& x, const Ball& y) { return x.r / x.speed < y.r / y.speed; });
    balls.resize(kMaxBalls);
  }
  const std::size_t B = balls.size();
  std::vector<std::array<Mask, kMaxBalls>> cover;
  std::array<int, kMaxBalls> deadline{};
  if (!active.empty() && (!pieces.empty() || B > 0)) {
    for (std::size_t i = 0; i < active.size(); ++i) {
      const ArmTrack& a = arms[static_cast<std::size_t>(active[i])];
      armAt[i].reserve(kMaxHorizon + 2);
      for (int k = 0; k <= kMaxHorizon + 1; ++k) {
        Polar p = ArmAt(a, k * kStep);
        minArm = std::min(minArm, p.r0);
        armAt[i].push_back(p);
      }
    }
    free.assign(kMaxHorizon + 2, {});
    for (auto& f : free)
      for (auto& m : f) m.set();
    cover.assign(kMaxHorizon + 2, {});
    for (std::size_t b = 0; b < B; ++b) {
      deadline[b] = kMaxHorizon + 2;
      for (int k = 1; k <= kMaxHorizon + 1 && deadline[b] > kMaxHorizon + 1; ++k) {
        const float r = balls[b].r - balls[b].speed * static_cast<float>(k * kStep);
        for (std::size_t i = 0; i < active.size(); ++i) {
          const Polar& arm = armAt[i][static_cast<std::size_t>(k)];
          const float half = std::asin(std::min(1.0f, balls[b].radius / std::max(r, 0.5f))) * eng::kRadToDeg;
          if (r - balls[b].radius < arm.r1 + 0.3f && std::fabs(Wrap180(balls[b].angle - (arm.a0 + arm.a1) * 0.5f)) <
                                                      (arm.a1 - arm.a0) * 0.5f + half + 2.0f) {
            deadline[b] = k;  // a step early, to be sure
            horizon = std::max(horizon, k);
          }
        }
        if (r < 0) break;
      }
    }
    std::vector<int> broken = PredictBreaks(pieces, active, theta1, fires);
    // The nearest closed ring with grey pieces: aim the middle of a plain piece at the breaker
    // or cannon line, and hold the field there as it cuts. Where the field
    // stands now the cut may land on a grey piece, nowhere, or only just
    // inside a plain one's edge.
    float aimTheta = 0, aimHalf = 0;
    int aimFrom = 0, aimTo = -1;
    {
      constexpr int kNever = std::numeric_limits<int>::max();
      double rowSeen = -1;
      float rowR = std::numeric_limits<float>::max();
      for (std::size_t j = 0; j < pieces.size(); ++j) {
        const Piece& p = pieces[j];
        if (!p.fullRow || p.cut || p.enemy) continue;
        bool plain = false, grey = false;
        for (std::size_t q = 0; q < pieces.size(); ++q) {
          if (std::fabs(pieces[q].track->firstSeen - p.track->firstSeen) > 1e-6) continue;
          plain = plain || pieces[q].breakable;
          grey = grey || !pieces[q].breakable;
        }
        if (!plain || !grey || p.shape.r0 >= rowR) continue;
        rowR = p.shape.r0;
        rowSeen = p.track->firstSeen;
      }
      if (rowSeen >= 0) {
        std::vector<float> lines;
        for (const BreakerSeen& b : breakers)
          if (b.on) lines.push_back(MidOf(b.now));
        for (std::size_t i = 0; i < active.size(); ++i)
          if (arms[static_cast<std::size_t>(active[i])].cannon) lines.push_back(MidOf(armAt[i][1]));
        struct Aim {
          float off, theta, half;
          int from, to;
          std::vector<int> at;
        };
        std::vector<Aim> aims;
        for (std::size_t j = 0; j < pieces.size(); ++j) {
          const Piece& p = pieces[j];
          if (!p.breakable || std::fabs(p.track->firstSeen - rowSeen) > 1e-6) continue;
          for (float line : lines) {
            float theta = line - MidOf(p.shape);
            std::vector<int> at;
            for (int pass = 0; pass < 2; ++pass) {
              std::vector<int> f;
              at = PredictBreaks(pieces, active, theta, f);
              if (at[j] == kNever) break;
              // A turning breaker has moved on by the time the ring meets it.
              float turned = 0;
              for (const BreakerSeen& b : breakers)
                if (b.on && std::fabs(Wrap180(MidOf(b.now) - line)) < 1e-3f)
                  turned = b.omega * static_cast<float>(at[j] * kStep);
              if (std::fabs(turned) < 0.5f) break;
              theta = line + turned - MidOf(p.shape);
            }
            if (at[j] == kNever || at[j] > kMaxHorizon) continue;
            // The arm must be free to stand there while the ring is cut.
            bool blocked = false;
            for (int k = std::max(1, at[j] - 10); k <= at[j] && !blocked; ++k) {
              for (std::size_t i = 0; i < active.size() && !blocked; ++i) {
                const Polar& arm = armAt[i][static_cast<std::size_t>(k)];
                const float local = MidOf(arm) - theta;
                for (const Piece& q : pieces) {
                  if (std::fabs(q.track->firstSeen - rowSeen) < 1e-6 || q.scale <= 1e-6f) continue;
                  const float f = ScaleAt(*q.track, q.scale, (k - 1) * kStep) / q.scale;
                  if (q.shape.r0 * f >= arm.r1 + kRadialMargin || q.shape.r1 * f <= arm.r0 - kRadialMargin) continue;
                  if (q.shape.Full() || std::fabs(Wrap180(local - MidOf(q.shape))) <= (q.shape.a1 - q.shape.a0) * 0.5f + 6.0f) {
                    blocked = true;
                    break;
                  }
                }
              }
            }
            if (blocked) continue;
            aims.push_back({std::fabs(Wrap180(theta - theta1)), theta,
                            std::max(kBinDeg, (p.shape.a1 - p.shape.a0) * 0.5f - 8.0f), std::max(1, at[j] - 10), at[j],
                            std::move(at)});
          }
        }
        // The nearest aim that the field can still get to in time: the other
        // rows' pieces may stand in the way of the turn until they are gone.
        std::sort(aims.begin(), aims.end(), [](const Aim& x, const Aim& y) { return x.off < y.off; });
        std::vector<Mask> open;
        auto openAt = [&](int k) -> const Mask& {
          while (static_cast<int>(open.size()) <= k) {
            const int step = static_cast<int>(open.size());
            Mask m;
            m.set();
            for (const Piece& q : pieces) {
              if (step == 0 || std::fabs(q.track->firstSeen - rowSeen) < 1e-6 || q.scale <= 1e-6f) continue;
              const double ahead = (step - 1) * kStep;
              const float r0 = q.shape.r0 * ScaleAt(*q.track, q.scale, ahead + kTimeMargins[1]) / q.scale;
              const float r1 = q.shape.r1 * ScaleAt(*q.track, q.scale, std::max(0.0, ahead - kTimeMargins[1])) / q.scale;
              for (std::size_t i = 0; i < active.size(); ++i) {
                const Polar& arm = armAt[i][static_cast<std::size_t>(step)];
                if (r0 >= arm.r1 + kRadialMargin || r1 <= arm.r0 - kRadialMargin) continue;
                ClearArc(m, arm.a0 - q.shape.a1 - kMargins[1], arm.a1 - q.shape.a0 + kMargins[1]);
              }
            }
            open.push_back(m);
          }
          return open[static_cast<std::size_t>(k)];
        };
        const int move = std::max(1, static_cast<int>(settings.maxTurnSpeed * kPlanSpeedShare * kStep / kBinDeg));
        for (const Aim& aim : aims) {
          Mask window;
          window.set();
          ClearArc(window, aim.theta + aim.half, aim.theta - aim.half + 360.0f);
          Mask reach;
          reach.set(static_cast<std::size_t>(startBin));
          for (int k = 2; k <= aim.to && reach.any(); ++k) {
            const Mask& f = openAt(k);
            for (int st = 0; st < move; ++st) reach |= (RotL(reach) | RotR(reach)) & f;
            reach &= f;
            if (k >= aim.from) reach &= window;
          }
          if (reach.none()) continue;
          aimTheta = aim.theta;
          aimHalf = aim.half;
          aimFrom = aim.from;
          aimTo = aim.to;
          for (std::size_t q = 0; q < pieces.size(); ++q)
            if (std::fabs(pieces[q].track->firstSeen - rowSeen) < 1e-6) broken[q] = aim.at[q];
          break;
        }
      }
    }
    // How far out the cannon balls fly at each step (a little before they are
    // fired, in case the shot comes early): a row with a gap is kept off them.
    std::vector<std::vector<std::pair<int, float>>> shot(kMaxHorizon + 2);
    for (int f : fires)
      for (int k = std::max(1, f - 4); k <= std::min(kMaxHorizon + 1, f + 30); ++k)
        shot[static_cast<std::size_t>(k)].emplace_back(f, 30.0f * static_cast<float>(std::max(0, k - f) * kStep));
    bool driftingCut = false;
    for (const BreakerSeen& b : breakers) {
      if (!b.on || std::fabs(b.omega) <= 1.0f) continue;
      bool with = false;
      for (int i : active) with = with || std::fabs(arms[static_cast<std::size_t>(i)].omega - b.omega) <= 1.0f;
      driftingCut = driftingCut || !with;
    }
    std::vector<char> gone(pieces.size(), 0);
    for (int k = 1; k <= kMaxHorizon + 1; ++k) {
      const double ahead = (k - 1) * kStep;
      bool anyLeft = false;
      for (std::size_t j = 0; j < pieces.size(); ++j) {
        if (gone[j] || k >= broken[j]) continue;
        const Piece& p = pieces[j];
        // Where a breaker that turns on its own will cut a closed ring is not
        // known until it has: the ring is planned for once it has its hole.
        if (driftingCut && p.fullRow && !p.cut && p.breakable) continue;
        auto factor = [&](double when) {
          return p.scale > 1e-6f ? ScaleAt(*p.track, p.scale, std::max(0.0, when)) / p.scale : 0.0f;
        };
        // The widest band (early arrival, late leaving) decides when it is gone.
        const float late = factor(ahead - kTimeMargins[0]);
        if (p.shape.r1 * late < minArm - kRadialMargin) {
          gone[j] = 1;
          continue;
        }
        anyLeft = true;
        for (std::size_t m = 0; m < kMargins.size(); ++m) {
          const float r0 = p.shape.r0 * factor(ahead + kTimeMargins[m]);
          const float r1 = p.shape.r1 * factor(ahead - kTimeMargins[m]);
          for (std::size_t i = 0; i < active.size(); ++i) {
            const Polar& arm = armAt[i][static_cast<std::size_t>(k)];
            if (r0 >= arm.r1 + kArmRadialMargins[m] || r1 <= arm.r0 - kArmRadialMargins[m]) continue;
            horizon = std::max(horizon, k);
            ClearArc(free[static_cast<std::size_t>(k)][m], arm.a0 - p.shape.a1 - kMargins[m],
                     arm.a1 - p.shape.a0 + kMargins[m]);
          }
          // A row with a gap is kept off the breakers, so that it still
          // counts; only the boldest plans let one through.
          // A cut ring's other pieces are kept off too, by the safest plans.
          if (m + 1 >= kMargins.size() || !p.breakable || (p.fullRow && !(p.cut && m == 0)) || p.enemy) continue;
          for (const auto& [fired, flown] : shot[static_cast<std::size_t>(k)]) {
            for (std::size_t i = 0; i < active.size(); ++i) {
              const Polar& arm = armAt[i][static_cast<std::size_t>(k)];
              const ArmTrack& track = arms[static_cast<std::size_t>(active[i])];
              if (!track.cannon || r0 < arm.r1) continue;
              const eng::Vec2 q = ShotAt(track, fired * kStep, flown);
              const float ball = std::sqrt(q.x * q.x + q.y * q.y);
              if (ball < r0 - 1.2f || ball > r1 + 1.2f) continue;
              const float line = AngleOf(q);
              horizon = std::max(horizon, k);
              ClearArc(free[static_cast<std::size_t>(k)][m], line - p.shape.a1 - kMargins[m], line - p.shape.a0 + kMargins[m]);
            }
          }
          for (const auto& b : breakers) {
            if (!b.on || r0 >= b.now.r1 + kRadialMargin || r1 <= b.now.r0 - kRadialMargin) continue;
            const float turn = b.omega * static_cast<float>(k * kStep);
            horizon = std::max(horizon, k);
            ClearArc(free[static_cast<std::size_t>(k)][m], b.now.a0 + turn - p.shape.a1 - kMargins[m],
                     b.now.a1 + turn - p.shape.a0 + kMargins[m]);
          }
        }
        // A piece squarely in a ball's path stops it.
        if (p.shape.Full()) continue;
        const float f = factor(ahead);
        const float r0 = p.shape.r0 * f, r1 = p.shape.r1 * f;
        for (std::size_t b = 0; b < B; ++b) {
          if (k >= deadline[b]) continue;
          const float r = balls[b].r - balls[b].speed * static_cast<float>(k * kStep);
          if (r + balls[b].radius * 0.5f < r0 || r - balls[b].radius * 0.5f > r1) continue;
          const float lo = balls[b].angle - p.shape.a1 + 4.0f, hi = balls[b].angle - p.shape.a0 - 4.0f;
          if (hi <= lo) continue;
          Mask m;
          m.set();
          ClearArc(m, hi, lo + 360.0f);
          cover[static_cast<std::size_t>(k)][b] |= m;
        }
      }
      if (!anyLeft && k > horizon) break;
    }
    if (aimTo >= aimFrom) {
      Mask window;
      window.set();
      ClearArc(window, aimTheta + aimHalf, aimTheta - aimHalf + 360.0f);
      for (int k = aimFrom; k <= aimTo; ++k)
        for (auto& m : free[static_cast<std::size_t>(k)]) m &= window;
      horizon = std::max(horizon, aimTo);
    }
    // The plan looks one step past its horizon, and what it has seen ends at
    // kMaxHorizon + 1.
    horizon = std::min(horizon, kMaxHorizon);
  }

  float delta = 0;
  bool needFinger = false;
  int holdSafe = horizon;  // steps for which standing still is safe
  if (horizon >= 1) {
    const int T = horizon + 1;
    const std::size_t L = std::size_t{1} << B;
    const Mask none;
    // The cells at step k that stop exactly the balls in `add` among those not in `have`.
    auto exactly = [&](int k, std::size_t have, std::size_t add) {
      Mask m;
      m.set();
      for (std::size_t b = 0; b < B; ++b) {
        if (have & (std::size_t{1} << b)) continue;
        const Mask& c = cover[static_cast<std::size_t>(k)][b];
        if (add & (std::size_t{1} << b))
          m &= c;
        else
          m &= ~c;
      }
      return m;
    };
    auto stepsAt = [&](int k, int move) { return (k == 1 && !fingerDown) ? 0 : move; };
    // A step's move starts anywhere and passes only through free cells.
    auto dilate = [](Mask x, const Mask& f, int steps) {
      if (steps > 0) {
        x = (x | RotL(x) | RotR(x)) & f;
        for (int s = 1; s < steps; ++s) x |= (RotL(x) | RotR(x)) & f;
      }
      return x & f;
    };
    auto undilate = [](Mask y, const Mask& f, int steps) {
      if (steps > 0) {
        for (int s = 1; s < steps; ++s) y |= (RotL(y) | RotR(y)) & f;
        y |= RotL(y) | RotR(y);
      }
      return y;
    };
    using Layers = std::array<Mask, 1 << kMaxBalls>;
    const std::size_t startMask = [&] {
      std::size_t m = 0;
      for (std::size_t b = 0; b < B; ++b)
        if (cover[1][b].test(static_cast<std::size_t>(startBin))) m |= std::size_t{1} << b;
      return m;
    }();
    auto alive = [&](int k, std::size_t mask) {
      for (std::size_t b = 0; b < B; ++b)
        if (!(mask & (std::size_t{1} << b)) && k >= deadline[b]) return false;
      return true;
    };
    // Tries from the safest plan (wide margins, half speed) to the boldest.
    struct Tier {
      std::size_t margin;
      float speed;
    };
    const Tier tiers[] = {{0, 0.5f}, {0, kPlanSpeedShare}, {1, 0.5f}, {1, kPlanSpeedShare}, {2, kPlanSpeedShare}, {2, 1.0f}};
    std::vector<Layers> reach(static_cast<std::size_t>(T + 1));
    std::vector<Layers> best;
    int bestLast = -1, bestMove = 1;
    std::size_t bestMargin = 0;
    for (const Tier& tier : tiers) {
      const std::size_t m = tier.margin;
      const int move = std::max(1, static_cast<int>(settings.maxTurnSpeed * tier.speed * kStep / kBinDeg));
      for (auto& l : reach[1]) l.reset();
      if (free[1][m].test(static_cast<std::size_t>(startBin)) && alive(1, startMask))
        reach[1][startMask].set(static_cast<std::size_t>(startBin));
      int last = reach[1][startMask].any() ? 1 : 0;
      for (int k = 1; k < T && last == k; ++k) {
        const Mask& f = free[static_cast<std::size_t>(k + 1)][m];
        Layers& next = reach[static_cast<std::size_t>(k + 1)];
        for (auto& l : next) l.reset();
        for (std::size_t have = 0; have < L; ++have) {
          const Mask& from = reach[static_cast<std::size_t>(k)][have];
          if (from.none()) continue;
          Mask x = dilate(from, f, stepsAt(k, move));
          for (std::size_t add = 0; add < L; ++add) {
            if (add & have) continue;
            if (!alive(k + 1, have | add)) continue;
            next[have | add] |= x & (B ? exactly(k + 1, have, add) : ~none);
          }
        }
        for (const auto& l : next)
          if (l.any()) last = k + 1;
      }
      if (last > bestLast) {
        bestLast = last;
        bestMargin = m;
        bestMove = move;
        best.assign(reach.begin(), reach.begin() + last + 1);
      }
      if (last == T) break;
    }
    if (bestLast >= 2) {
      // Backward: the cells (and stopped balls) from which the rest can still be done.
      std::vector<Layers> good(best);
      for (int k = bestLast - 1; k >= 1; --k) {
        const Mask& f = free[static_cast<std::size_t>(k + 1)][bestMargin];
        for (std::size_t have = 0; have < L; ++have) {
          Mask y;
          for (std::size_t add = 0; add < L; ++add) {
            if (add & have) continue;
            const Mask& to = good[static_cast<std::size_t>(k + 1)][have | add];
            if (to.none()) continue;
            y |= to & (B ? exactly(k + 1, have, add) : ~none);
          }
          good[static_cast<std::size_t>(k)][have] &= undilate(y, f, stepsAt(k, bestMove));
        }
      }
      // The cells the next step may take from here, and the path of standing still.
      auto projected = [&](int k) {
        Mask m;
        for (const auto& l : good[static_cast<std::size_t>(k)]) m |= l;
        return m;
      };
      Mask next;
      for (std::size_t add = 0; add < L; ++add) {
        if (add & startMask) continue;
        next |= good[2][startMask | add] & (B ? exactly(2, startMask, add) : ~none);
      }
      std::vector<char> holds(static_cast<std::size_t>(bestLast + 1), 0);
      {
        std::size_t mask = startMask;
        for (int k = 2; k <= bestLast; ++k) {
          for (std::size_t b = 0; b < B; ++b)
            if (cover[static_cast<std::size_t>(k)][b].test(static_cast<std::size_t>(startBin))) mask |= std::size_t{1} << b;
          holds[static_cast<std::size_t>(k)] = good[static_cast<std::size_t>(k)][mask].test(static_cast<std::size_t>(startBin));
          if (!holds[static_cast<std::size_t>(k)]) break;
        }
      }
      holdSafe = 0;
      for (int k = 2; k <= bestLast && holds[static_cast<std::size_t>(k)]; ++k) holdSafe = k;
      if (bestLast < T) holdSafe = std::min(holdSafe, bestLast - 1);
      // Move early, not at the last moment: once standing still stops
      // working at some step, head now for a cell well inside the gap at the
      // step where a piece would meet the arm (or that puts a piece in a
      // ball's way).
      auto clearance = [](const Mask& set, int c) {
        int clear = 0;
        while (clear < 12 && set.test(static_cast<std::size_t>(WrapBin(c + clear + 1))) &&
               set.test(static_cast<std::size_t>(WrapBin(c - clear - 1))))
          ++clear;
        return clear;
      };
      int due = 0;
      for (int k = 2; k <= bestLast; ++k)
        if (!holds[static_cast<std::size_t>(k)]) {
          due = k;
          break;
        }
      Mask goalSet;
      if (due > 0) {
        int goalStep = 0, anyBlock = 0;
        for (int k = due; k <= bestLast && goalStep == 0; ++k) {
          const Mask& f = free[static_cast<std::size_t>(k)][bestMargin];
          if (!f.test(static_cast<std::size_t>(startBin))) goalStep = k;
          if (!anyBlock && !f.all()) anyBlock = k;
          for (std::size_t b = 0; b < B && !goalStep; ++b)
            if ((cover[static_cast<std::size_t>(k)][b] & projected(k)).any() && k >= due) {
              goalSet = cover[static_cast<std::size_t>(k)][b] & projected(k);
              goalStep = k;
            }
        }
        if (goalStep == 0) goalStep = anyBlock ? anyBlock : due;
        if (goalSet.none()) goalSet = projected(goalStep);
      }
      bool hunting = false;
      if (due == 0) {
        // Nothing to dodge: line an enemy up with a cannon for the next shot,
        // the one that needs the least turn.
        const int fire = fires.empty() ? 1 : std::min(fires.front(), bestLast);
        int bestTurn = std::numeric_limits<int>::max(), want = -1;
        for (const Piece& p : pieces) {
          if (!p.enemy) continue;
          for (std::size_t i = 0; i < active.size(); ++i) {
            if (!arms[static_cast<std::size_t>(active[i])].cannon) continue;
            const int c = BinOf(MidOf(armAt[i][static_cast<std::size_t>(fire)]) - MidOf(p.shape));
            const int turn = std::abs(WrapBin(c - startBin + kBins / 2) - kBins / 2);
            if (turn < bestTurn) {
              bestTurn = turn;
              want = c;
            }
          }
        }
        if (want >= 0 && want != startBin) {
          goalSet.set(static_cast<std::size_t>(want));
          hunting = true;
        }
      }
      if ((due > 0 || hunting) && goalSet.any()) {
        int goal = -1;
        int bestScore = std::numeric_limits<int>::max();
        for (int c = 0; c < kBins; ++c) {
          if (!goalSet.test(static_cast<std::size_t>(c))) continue;
          int clear = clearance(goalSet, c);
          int d = std::abs(WrapBin(c - startBin + kBins / 2) - kBins / 2);
          int score = d - 2 * clear;
          if (score < bestScore) {
            bestScore = score;
            goal = c;
          }
        }
        int target = -1, targetDist = std::numeric_limits<int>::max();
        for (int c = 0; c < kBins; ++c) {
          if (!next.test(static_cast<std::size_t>(c))) continue;
          int d = std::abs(WrapBin(c - goal + kBins / 2) - kBins / 2);
          int fromHere = std::abs(WrapBin(c - startBin + kBins / 2) - kBins / 2);
          if (d < targetDist || (d == targetDist && fromHere < std::abs(WrapBin(target - startBin + kBins / 2) - kBins / 2))) {
            targetDist = d;
            target = c;
          }
        }
        if (target >= 0 && target != startBin) delta = Wrap180(BinAngle(target) - theta1);
        needFinger = goal >= 0 && goal != startBin;
      }
    }
  }

  const float maxStep = settings.maxTurnSpeed * static_cast<float>(kStep);
  delta = std::clamp(delta, -maxStep, maxStep);
  if (std::fabs(delta) > 0.05f || (needFinger && !fingerDown)) {
    if (!fingerDown) {
      // Put the finger down; the field turns from the next frame on.
      if (auto* cam = eng::Camera::main(e)) {
        eng::Vec3 s = cam->WorldToScreenPoint({0, 0, 0});
        fingerCentre = eng::CanvasToReference(eng::UISystem::Of(e).mapping().ToCanvas({s.x, s.y}));
      }
      // Keep clear of the left and right ends of the circle, where a small
      // turn would be a purely vertical move.
      float sn = std::sin(fingerAngle * eng::kDegToRad);
      if (std::fabs(sn) < 0.5f) fingerAngle = kFingerStart;
      float rad = fingerAngle * eng::kDegToRad;
      fingerAt = {QuantiseTouch(fingerCentre.x + kFingerRadius * std::cos(rad)),
                  QuantiseTouch(fingerCentre.y + kFingerRadius * std::sin(rad))};
      hands.TouchDown(fingerAt);
      fingerDown = true;
      pending = 0;
      ++drags;
    } else {
      Turn(hands, delta);
    }
    stillSince = unscaled;
    return;
  }
  pending = 0;
  if (!fingerDown) {
    // Down ahead of a turn that is due very soon.
    return;
  }
  if (unscaled - stillSince >= kLiftAfterIdle && holdSafe >= std::min(horizon + 1, kLiftWhenSafeSteps)) Lift(hands);
}

AutoPlayer::AutoPlayer(AutoplaySettings settings) : s_(std::make_unique<State>()) { s_->settings = settings; }

AutoPlayer::~AutoPlayer() = default;

int AutoPlayer::drags() const { return s_->drags; }
int AutoPlayer::busiest() const { return s_->busiest; }

void AutoPlayer::Act(eng::Engine& engine, Hands& hands) {
  State& s = *s_;
  eng::GameObject* w = engine.FindObject("world");
  if (!w) {
    s.world = {};
    s.ResetField();
    s.fingerDown = false;
    return;
  }
  if (!(s.world == w->handle())) {
    // A new scene: the finger the old one knew is gone with it.
    s.world = w->handle();
    s.ResetField();
    s.fingerDown = false;
    s.lastGameTime = -1;
  }
  const double now = engine.clock().unscaledTime;
  if (s.Menus(engine, hands, now)) {
    s.pending = 0;
    return;
  }
  s.Play(engine, hands);
}

}  // namespace rf::app
