#include "autoplay/forecast.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

namespace rf::autoplay {

namespace {

constexpr int kNever = std::numeric_limits<int>::max();
constexpr int kLastStep = kMaxHorizon + 1;
constexpr float kBallSpeed = 30.0f;

// An arm that turns about the centre at a steady rate.
Polar Turned(const ArmTrack& a, double ahead) {
  Polar p = a.now;
  float turn = static_cast<float>(a.omega * ahead);
  p.a0 += turn;
  p.a1 += turn;
  return p;
}

// The first of the sorted `times` at or after `t`, looked for from `hint`
// on (and left there for the next look): a path looks up times a step apart,
// a sample or two from the last.
std::size_t FirstAtOrAfter(const std::vector<double>& times, double t, std::size_t& hint) {
  std::size_t at = std::min(hint, times.size());
  while (at > 0 && times[at - 1] >= t) --at;
  while (at < times.size() && times[at] < t) ++at;
  hint = at;
  return at;
}

// The sample seen at time `t` (the first at or after it), if it is in view.
// `times`, when given, holds the samples' times, searched from `hint`.
const ArmSample* SampleAt(const ArmTrack& a, double t, const std::vector<double>* times = nullptr,
                          std::size_t* hint = nullptr) {
  if (a.history.empty() || t < a.history.front().t - 1e-6 || t > a.history.back().t + 1e-6) return nullptr;
  std::size_t at = 0;
  if (times && !times->empty()) {
    // The looks fall on physics steps, so a time asked for often lands on a
    // sample's own, give or take rounding: the one after it is taken, the
    // same way every frame, so that the path foreseen a frame on still matches.
    const double after = t + 1e-6;
    at = hint ? FirstAtOrAfter(*times, after, *hint)
              : static_cast<std::size_t>(std::lower_bound(times->begin(), times->end(), after) - times->begin());
  } else {
    at = static_cast<std::size_t>(std::lower_bound(a.history.begin(), a.history.end(), t,
                                                   [](const ArmSample& s, double x) { return s.t < x; }) -
                                  a.history.begin());
  }
  return &a.history[std::min(at, a.history.size() - 1)];
}

// A back-and-forth slide mirrors itself about each end of its travel: where
// it will be is where it was as far before the last turn.
std::optional<Polar> Mirrored(const ArmTrack& a, double ahead, const std::vector<double>& times,
                              std::size_t& hint) {
  if (a.turns.size() < 2) return std::nullopt;
  const double when = a.history.back().t + ahead;
  const double turn = a.turns.back();
  const double leg = turn - a.turns[a.turns.size() - 2];
  if (!(leg > 0.3)) return std::nullopt;
  double x = std::fmod(when - turn, 2.0 * leg);
  if (x < 0) x += 2.0 * leg;
  const double back = x <= leg ? x : 2.0 * leg - x;
  const ArmSample* s = SampleAt(a, turn - back, &times, &hint);
  if (!s) return std::nullopt;
  Polar p = s->shape;
  // Allow for the rhythm being read a little off.
  p.a0 -= 2.0f;
  p.a1 += 2.0f;
  p.r0 -= 0.1f;
  p.r1 += 0.1f;
  return p;
}

// On its first stretch from rest: a smooth start and stop, read from how far
// it has come and how fast it goes now.
struct Stretch {
  eng::Vec2 d{};  // the way it has come since it set off
  double x = 0, tau = 0, w = 0, amp = 0, leg = 0;
};

std::optional<Stretch> FitStretch(const ArmTrack& a) {
  if (a.turns.size() != 1 || a.history.size() < 3) return std::nullopt;
  const ArmSample* start = SampleAt(a, a.turns.front());
  const ArmSample& last = a.history.back();
  const ArmSample& prev = a.history[a.history.size() - 2];
  if (!start || !(last.t - prev.t > 0)) return std::nullopt;
  Stretch f;
  f.d = {last.centre.x - start->centre.x, last.centre.y - start->centre.y};
  f.x = std::sqrt(f.d.x * f.d.x + f.d.y * f.d.y);
  f.tau = last.t - start->t;
  eng::Vec2 step{last.centre.x - prev.centre.x, last.centre.y - prev.centre.y};
  const double v = f.x > 1e-6 ? (step.x * f.d.x + step.y * f.d.y) / f.x / (last.t - prev.t) : 0.0;
  if (!(f.x > 1e-3 && v > 1e-3 && f.tau > 0)) return std::nullopt;
  // x = A (1 - cos wt) / 2 and v = A w sin(wt) / 2: find w from x / v.
  const double ratio = f.x / v;
  double lo = 1e-4, hi = 3.14159265 / f.tau * 0.999;
  for (int i = 0; i < 50; ++i) {
    double w = 0.5 * (lo + hi);
    if (std::tan(w * f.tau * 0.5) / w < ratio)
      lo = w;
    else
      hi = w;
  }
  f.w = 0.5 * (lo + hi);
  f.amp = 2.0 * f.x / std::max(1e-6, 1.0 - std::cos(f.w * f.tau));
  f.leg = 3.14159265 / f.w;
  return f;
}

// Where the outline is along the stretch `ahead` seconds on; `moved` is room
// for the outline moved along.
Polar StretchShape(const ArmTrack& a, const Stretch& f, double ahead, std::vector<eng::Vec2>& moved) {
  double u = std::fmod(f.tau + ahead, 2.0 * f.leg);
  if (u > f.leg) u = 2.0 * f.leg - u;
  const double at = f.amp * (1.0 - std::cos(f.w * u)) * 0.5;
  const float k = static_cast<float>((at - f.x) / f.x);
  moved.resize(a.outline.size());
  for (std::size_t i = 0; i < moved.size(); ++i)
    moved[i] = {a.outline[i].x + f.d.x * k, a.outline[i].y + f.d.y * k};
  return OfPolygon(moved);
}

// Less sure the further ahead and the earlier in the stretch.
void WidenForStretch(Polar& p, const Stretch& f, double ahead) {
  const float spread = static_cast<float>(2.0 + 12.0 * ahead / std::max(0.25, f.tau));
  p.a0 -= spread;
  p.a1 += spread;
  p.r0 -= 0.2f;
  p.r1 += 0.2f;
}

// The stretch's shapes from step `first` to `steps` - 1, added to `path`. The
// outline moves little in a step, far less than the widening allows for: it
// is worked out at every other step, and a step between two such takes both.
void AlongStretch(const ArmTrack& a, const Stretch& f, int first, int steps, std::vector<eng::Vec2>& moved,
                  std::vector<Polar>& path) {
  const std::size_t from = path.size();
  for (int k = first; k < steps; ++k) {
    const bool between = (k - first) % 2 == 1 && k + 1 < steps;
    path.push_back(between ? Polar{} : StretchShape(a, f, k * kStep, moved));
  }
  for (std::size_t j = from + 1; j + 1 < path.size(); j += 2) {
    Polar both = path[j - 1];
    Merge(both, path[j + 1]);
    path[j] = both;
  }
  for (int k = first; k < steps; ++k) WidenForStretch(path[from + static_cast<std::size_t>(k - first)], f, k * kStep);
}

// Not yet sure of the rhythm: everywhere it has been seen.
Polar Everywhere(const ArmTrack& a) {
  Polar env;
  for (const auto& s : a.history) Merge(env, s.shape);
  return env;
}

bool Covers(const Polar& s, float a) { return s.Full() || std::fabs(Wrap180(a - MidOf(s))) <= (s.a1 - s.a0) * 0.5f; }

// A full ring's pieces that shrink into a breaker's cut.
void BreakerCuts(const Perception& seen, const std::vector<Piece>& pieces, float theta, std::vector<int>& at) {
  for (const BreakerSeen& b : seen.breakers) {
    if (!b.on) continue;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      const Piece& p = pieces[j];
      if (!p.breakable || p.enemy || !p.fullRow || p.cut) continue;
      // A breaker that stands still meets the piece at every step or at none.
      if (b.omega == 0.0f && !Covers(p.shape, MidOf(b.now) - theta)) continue;
      // Until it has shrunk into the breaker's reach it cannot be cut.
      const int last = std::min(kLastStep, at[j] == kNever ? kLastStep : at[j] - 1);
      const int reach = FirstStepFrom(1, last, [&](int k) { return p.shape.r0 * SizeFactor(p, (k - 1) * kStep) <= b.now.r1; });
      // ...and once it has shrunk past the breaker (or gone) it is too late:
      // in between, it is cut at the first step the breaker faces it.
      const int past = FirstStepFrom(reach, last, [&](int k) {
        const float f = SizeFactor(p, (k - 1) * kStep);
        return f <= 0 || p.shape.r1 * f < b.now.r0;
      });
      for (int k = reach; k < past; ++k)
        if (Covers(p.shape, MidOf(b.now) + b.omega * static_cast<float>(k * kStep) - theta)) {
          at[j] = k;
          break;
        }
    }
  }
}

// Every suck-in fires the cannons as the piece goes: the steps, in order.
void SuckInFires(const std::vector<Piece>& pieces, const std::vector<int>& at,
                 std::vector<int>& fires) {
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    const int last = std::min(kLastStep, at[j] == kNever ? kLastStep : at[j] - 1);
    const int k = FirstStepFrom(1, last, [&](int s) { return SizeFactor(pieces[j], (s - 1) * kStep) <= 1e-4f; });
    if (k <= last) fires.push_back(k + 1);
  }
  std::sort(fires.begin(), fires.end());
  fires.erase(std::unique(fires.begin(), fires.end()), fires.end());
}

// The first piece in the way of a ball fired from `arm` at step `fire`, and
// the step it meets it; -1 for none.
std::pair<int, int> FirstInTheWay(const std::vector<Piece>& pieces, const std::vector<int>& at, const ArmTrack& arm, int fire, float theta) {
  int hitJ = -1, hitK = kNever;
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    const Piece& p = pieces[j];
    if (at[j] <= fire || (!p.fullRow && p.breakable)) continue;
    for (int k = fire; k <= kLastStep && k < hitK; ++k) {
      const eng::Vec2 q = ShotAt(arm, fire * kStep, kBallSpeed * static_cast<float>((k - fire) * kStep));
      const float ball = std::sqrt(q.x * q.x + q.y * q.y);
      if (!Covers(p.shape, AngleOf(q) - theta)) {
        if (ball > p.shape.r1 * SizeFactor(p, (k - 1) * kStep) + 0.5f) break;
        continue;
      }
      const float f = SizeFactor(p, (k - 1) * kStep);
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
  return {hitJ, hitK};
}

}  // namespace

bool SlideRepeats(const ArmTrack& a) {
  // Every time Mirrored looks up lies between the last two turns.
  return a.slides && a.turns.size() >= 2 && a.turns.back() - a.turns[a.turns.size() - 2] > 0.3 &&
         !a.history.empty() && a.history.front().t <= a.turns[a.turns.size() - 2];
}

std::vector<Polar> ArmPath(const ArmTrack& a, int steps, int first) {
  std::vector<Polar> path;
  AppendArmPath(a, steps, first, path);
  return path;
}

void AppendArmPath(const ArmTrack& a, int steps, int first, std::vector<Polar>& path) {
  const std::size_t from = path.size();
  path.reserve(from + static_cast<std::size_t>(std::max(0, steps - first)));
  if (!a.slides) {
    path.resize(from + static_cast<std::size_t>(std::max(0, steps - first)));
    for (int k = first; k < steps; ++k) path[from + static_cast<std::size_t>(k - first)] = Turned(a, k * kStep);
    return;
  }
  // The slide's fit and the envelope do not depend on the time ahead: once for the path.
  // The room for the moved outline and the samples' times is kept from path to path.
  thread_local std::vector<eng::Vec2> moved;
  thread_local std::vector<double> times;
  if (const std::optional<Stretch> stretch = FitStretch(a)) {
    // On the first stretch there is no rhythm yet to mirror.
    AlongStretch(a, *stretch, first, steps, moved, path);
    return;
  }
  std::optional<Polar> everywhere;
  // A few steps are looked up in the samples themselves.
  times.clear();
  if (steps - first > 8)
    for (const ArmSample& s : a.history) times.push_back(s.t);
  std::size_t hint = times.size();
  for (int k = first; k < steps; ++k) {
    const double ahead = k * kStep;
    if (auto p = Mirrored(a, ahead, times, hint)) {
      path.push_back(*p);
    } else {
      if (!everywhere) everywhere = Everywhere(a);
      path.push_back(*everywhere);
    }
  }
}

eng::Vec2 CentreAt(const ArmTrack& a, double ahead) {
  if (a.history.empty()) return {};
  const ArmSample& last = a.history.back();
  if (!a.slides) {
    const float turn = static_cast<float>(a.omega * ahead) * eng::kDegToRad;
    // Clockwise seen from above, as AngleOf measures.
    const float c = std::cos(turn), sn = std::sin(turn);
    return {last.centre.x * c + last.centre.y * sn, -last.centre.x * sn + last.centre.y * c};
  }
  if (a.turns.size() >= 2) {
    // As in Mirrored, but the first sample at or after the time, wherever it is.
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

eng::Vec2 ShotAt(const ArmTrack& a, double fireAhead, float flown) {
  const eng::Vec2 c = CentreAt(a, fireAhead);
  const float d = 1.0f + flown;
  return {c.x + a.forward.x * d, c.y + a.forward.y * d};
}

std::vector<int> PredictBreaks(const Perception& seen, const Sight& sight, float theta, std::vector<int>& fires) {
  const std::vector<Piece>& pieces = sight.pieces;
  std::vector<int> at(pieces.size(), kNever);
  BreakerCuts(seen, pieces, theta, at);
  bool anyCannon = false;
  for (int i : sight.active) anyCannon = anyCannon || seen.arms[static_cast<std::size_t>(i)].cannon;
  if (!anyCannon) return at;
  SuckInFires(pieces, at, fires);
  for (int fire : fires) {
    if (fire > kLastStep) break;
    for (int i : sight.active) {
      const ArmTrack& arm = seen.arms[static_cast<std::size_t>(i)];
      if (!arm.cannon) continue;
      const auto [hitJ, hitK] = FirstInTheWay(pieces, at, arm, fire, theta);
      // The first piece in the ball's way stops it; a grey one stays.
      if (hitJ >= 0 && pieces[static_cast<std::size_t>(hitJ)].breakable) at[static_cast<std::size_t>(hitJ)] = hitK;
    }
  }
  return at;
}

}  // namespace rf::autoplay
