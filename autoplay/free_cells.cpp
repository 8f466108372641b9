#include "autoplay/free_cells.h"

#include "autoplay/alike.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rf::autoplay {

namespace {

constexpr int kSteps = kMaxHorizon + 2;  // steps 0 to kMaxHorizon + 1

// A cannon ball in the air at a step: when it was fired, how far it has flown.
using Shot = std::pair<int, float>;

// The step by which each ball must have been stopped: a step before it
// would meet an arm, to be sure.
void BallDeadlines(const Sight& sight, Forecast& fc) {
  const std::vector<Ball>& balls = sight.balls;
  for (std::size_t b = 0; b < balls.size(); ++b) {
    fc.deadline[b] = kMaxHorizon + 2;
    for (int k = 1; k <= kMaxHorizon + 1 && fc.deadline[b] > kMaxHorizon + 1; ++k) {
      const float r = balls[b].r - balls[b].speed * static_cast<float>(k * kStep);
      for (std::size_t i = 0; i < sight.active.size(); ++i) {
        const Polar& arm = fc.armAt[i][static_cast<std::size_t>(k)];
        const float half = std::asin(std::min(1.0f, balls[b].radius / std::max(r, 0.5f))) * eng::kRadToDeg;
        if (r - balls[b].radius < arm.r1 + 0.3f && std::fabs(Wrap180(balls[b].angle - (arm.a0 + arm.a1) * 0.5f)) <
                                                    (arm.a1 - arm.a0) * 0.5f + half + 2.0f) {
          fc.deadline[b] = k;
          fc.horizon = std::max(fc.horizon, k);
        }
      }
      if (r < 0) break;
    }
  }
}

// How far out the cannon balls fly at each step (a little before they are
// fired, in case the shot comes early).
std::vector<std::vector<Shot>> ShotsInFlight(const std::vector<int>& fires) {
  std::vector<std::vector<Shot>> shot(kSteps);
  for (int f : fires)
    for (int k = std::max(1, f - 4); k <= std::min(kMaxHorizon + 1, f + 30); ++k)
      shot[static_cast<std::size_t>(k)].emplace_back(f, 30.0f * static_cast<float>(std::max(0, k - f) * kStep));
  return shot;
}

// Whether a breaker turns on its own, not with the arms.
bool DriftingCut(const Perception& seen, const std::vector<int>& active) {
  bool driftingCut = false;
  for (const BreakerSeen& b : seen.breakers) {
    if (!b.on || std::fabs(b.omega) <= 1.0f) continue;
    bool with = false;
    for (int i : active) with = with || std::fabs(seen.arms[static_cast<std::size_t>(i)].omega - b.omega) <= 1.0f;
    driftingCut = driftingCut || !with;
  }
  return driftingCut;
}

// A cannon ball in the air at a step, as a piece meets it: beyond which arm
// it flies, how far out and in what direction.
struct ShotSeen {
  std::size_t arm;
  float r, angle;
};

// The cannon balls in the air at step k.
std::vector<ShotSeen> SeeShots(const Perception& seen, const Sight& sight, const std::vector<Shot>& shots) {
  std::vector<ShotSeen> out;
  for (const auto& [fired, flown] : shots) {
    for (std::size_t i = 0; i < sight.active.size(); ++i) {
      const ArmTrack& track = seen.arms[static_cast<std::size_t>(sight.active[i])];
      if (!track.cannon) continue;
      const eng::Vec2 q = ShotAt(track, fired * kStep, flown);
      out.push_back({i, std::sqrt(q.x * q.x + q.y * q.y), AngleOf(q)});
    }
  }
  return out;
}

// The piece `p` at step k, between radii r0 and r1 with margin m.
struct Span {
  const Piece& p;
  int k;
  float r0, r1;
  std::size_t m;
};

// A set of pieces alike at step k, each between the radii `radii` gives it
// (by place in the set) with margin m.
struct SetSpan {
  const std::vector<Piece>& pieces;
  const std::vector<std::size_t>& set;
  const std::vector<Band>& radii;
  int k;
  std::size_t m;
};

void KeepOffArms(const Sight& sight, const SetSpan& band, Forecast& fc, Mask& free) {
  const float rm = kArmRadialMargins[band.m];
  for (std::size_t i = 0; i < sight.active.size(); ++i) {
    const Polar& arm = fc.armAt[i][static_cast<std::size_t>(band.k)];
    auto meets = [&](std::size_t q) {
      const Band& b = band.radii[q];
      return !(b.r0[band.m] >= arm.r1 + rm || b.r1[band.m] <= arm.r0 - rm);
    };
    if (ClearMet(free, arm.a0, arm.a1, kMargins[band.m], band.pieces, band.set, meets))
      fc.horizon = std::max(fc.horizon, band.k);
  }
}

void KeepOffShots(const Span& band, const std::vector<ShotSeen>& shots, Forecast& fc, Mask& free) {
  const Piece& p = band.p;
  for (const ShotSeen& shot : shots) {
    if (band.r0 < fc.armAt[shot.arm][static_cast<std::size_t>(band.k)].r1) continue;
    if (shot.r < band.r0 - 1.2f || shot.r > band.r1 + 1.2f) continue;
    fc.horizon = std::max(fc.horizon, band.k);
    ClearArc(free, shot.angle - p.shape.a1 - kMargins[band.m], shot.angle - p.shape.a0 + kMargins[band.m]);
  }
}

void KeepOffBreakers(const Perception& seen, const SetSpan& band, Forecast& fc, Mask& free) {
  for (const auto& b : seen.breakers) {
    if (!b.on) continue;
    auto meets = [&](std::size_t q) {
      const Band& r = band.radii[q];
      return !(r.r0[band.m] >= b.now.r1 + kRadialMargin || r.r1[band.m] <= b.now.r0 - kRadialMargin);
    };
    const float turn = b.omega * static_cast<float>(band.k * kStep);
    if (ClearMet(free, b.now.a0 + turn, b.now.a1 + turn, kMargins[band.m], band.pieces, band.set, meets))
      fc.horizon = std::max(fc.horizon, band.k);
  }
}

// Whether the plans with margin m keep the piece off what breaks it. A
// row with a gap is kept off the breakers and the shots, so that it still
// counts; only the boldest plans let one through. A cut ring's other pieces
// are kept off too, by the safest plans.
bool KeptWhole(const Piece& p, std::size_t m) {
  return m + 1 < kMargins.size() && p.breakable && !(p.fullRow && !(p.cut && m == 0)) && !p.enemy;
}

// A set of pieces alike at step k, with every margin, kept off the arms and
// the breakers.
void KeepOff(const Perception& seen, const Sight& sight, const std::vector<std::size_t>& set, int k,
             const std::vector<Band>& radii, Forecast& fc) {
  const Piece& p = sight.pieces[set.front()];
  for (std::size_t m = 0; m < kMargins.size(); ++m) {
    const SetSpan band{sight.pieces, set, radii, k, m};
    Mask& free = fc.free[static_cast<std::size_t>(k)][m];
    KeepOffArms(sight, band, fc, free);
    if (KeptWhole(p, m)) KeepOffBreakers(seen, band, fc, free);
  }
}

// ...and off the cannon balls in the air at step k.
void KeepOffShots(const Piece& p, int k, const Band& radii, const std::vector<ShotSeen>& shots, Forecast& fc) {
  for (std::size_t m = 0; m < kMargins.size(); ++m)
    if (KeptWhole(p, m))
      KeepOffShots({p, k, radii.r0[m], radii.r1[m], m}, shots, fc, fc.free[static_cast<std::size_t>(k)][m]);
}

// A piece squarely in a ball's path at step k stops it.
void MarkBallCover(const Sight& sight, const Piece& p, int k, const Band& radii, Forecast& fc) {
  if (p.shape.Full()) return;
  const float r0 = radii.now0, r1 = radii.now1;
  const std::vector<Ball>& balls = sight.balls;
  for (std::size_t b = 0; b < balls.size(); ++b) {
    if (k >= fc.deadline[b]) continue;
    const float r = balls[b].r - balls[b].speed * static_cast<float>(k * kStep);
    if (r + balls[b].radius * 0.5f < r0 || r - balls[b].radius * 0.5f > r1) continue;
    const float lo = balls[b].angle - p.shape.a1 + 4.0f, hi = balls[b].angle - p.shape.a0 - 4.0f;
    if (hi <= lo) continue;
    Mask m;
    m.set();
    ClearArc(m, hi, lo + 360.0f);
    fc.cover[static_cast<std::size_t>(k)][b] |= m;
  }
}

// The furthest out any arm or breaker reaches over the steps ahead.
float Outermost(const Perception& seen, const Forecast& fc) {
  float outer = 0;
  for (const auto& path : fc.armAt)
    for (const Polar& arm : path) outer = std::max(outer, arm.r1);
  for (const BreakerSeen& b : seen.breakers)
    if (b.on) outer = std::max(outer, b.now.r1);
  return outer;
}

}  // namespace

void KeepSoonestBalls(std::vector<Ball>& balls) {
  if (balls.size() > kMaxBalls) {
    std::sort(balls.begin(), balls.end(), [](const Ball& x, const Ball& y) { return x.r / x.speed < y.r / y.speed; });
    balls.resize(kMaxBalls);
  }
}

bool WorthForecasting(const Sight& sight) {
  return !sight.active.empty() && (!sight.pieces.empty() || !sight.balls.empty());
}

Forecast ForecastField(const Perception& seen, const Sight& sight, float theta, ArmPaths* paths) {
  Forecast fc;
  fc.armAt.resize(sight.active.size());
  for (std::size_t i = 0; i < sight.active.size(); ++i) {
    const auto arm = static_cast<std::size_t>(sight.active[i]);
    fc.armAt[i] = paths ? paths->Of(arm, seen.arms[arm], kSteps) : ArmPath(seen.arms[arm], kSteps);
    for (const Polar& p : fc.armAt[i]) fc.minArm = std::min(fc.minArm, p.r0);
  }
  fc.free.assign(kSteps, {});
  for (auto& f : fc.free)
    for (auto& m : f) m.set();
  fc.cover.assign(kSteps, {});
  BallDeadlines(sight, fc);
  fc.broken = PredictBreaks(seen, sight, theta, fc.fires);
  return fc;
}

namespace {

constexpr int kMemoSteps = 60;          // a memo is worked out afresh at least this often
// The first steps, while a piece leaving late would have left before now, are
// worked out afresh: what has gone by has shrunk it, which the memo, looking
// from further back, could not know. Carried, they are kept clear wider than
// a fresh look keeps them, and the plans drift from what they would be.
constexpr int kFreshSteps = 1 + static_cast<int>(kTimeMargins[0] / kStep);
constexpr float kSameAngle = 0.2f;      // degrees: seen where it was foreseen
constexpr float kSameRadius = 0.01f;
constexpr double kSameTime = 0.01;      // seconds
constexpr std::array<double, 9> kProbes{0.0, 0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0};  // seconds ahead

bool Near(float x, float y, float tolerance) { return std::fabs(x - y) <= tolerance; }

// The same directions, however many turns apart they are written.
bool SameAngle(float x, float y) {
  const float d = x - y;
  return std::fabs(d) <= kSameAngle || std::fabs(Wrap180(d)) <= kSameAngle;
}

bool SameArc(const Polar& x, const Polar& y) {
  return SameAngle(x.a0, y.a0) && SameAngle(x.a1, y.a1) && Near(x.r0, y.r0, kSameRadius) &&
         Near(x.r1, y.r1, kSameRadius);
}

// Whether a piece seen now goes as the memo's, `dt` seconds on, foresaw.
bool SamePiece(const Piece& p, const FreeCellsMemo::Seen& m, double dt) {
  const Piece& q = m.piece;
  if (p.track != m.track || p.track->firstSeen != m.firstSeen || p.breakable != q.breakable ||
      p.enemy != q.enemy || p.fullRow != q.fullRow || p.cut != q.cut || p.shape.Full() != q.shape.Full())
    return false;
  if (!Near(p.shape.a0, q.shape.a0, kSameAngle) || !Near(p.shape.a1, q.shape.a1, kSameAngle)) return false;
  const double gone = p.size.GoneIn(), wasGone = q.size.GoneIn() - dt;
  if ((gone < 1e8 || wasGone < 1e8) && std::fabs(gone - wasGone) > kSameTime) return false;
  for (double h : kProbes) {
    const float f = SizeFactor(p, h), g = SizeFactor(q, h + dt);
    if (!Near(p.shape.r0 * f, q.shape.r0 * g, kSameRadius) || !Near(p.shape.r1 * f, q.shape.r1 * g, kSameRadius))
      return false;
  }
  return true;
}

// Whether what is seen now is what the memo foresaw `shift` steps on.
bool AsForeseen(const FreeCellsMemo& memo, const Perception& seen, const Sight& sight, const Forecast& fc,
                bool driftingCut, int shift) {
  if (memo.driftingCut != driftingCut || memo.active != sight.active || memo.pieces.size() != sight.pieces.size())
    return false;
  for (std::size_t i = 0; i < sight.active.size(); ++i) {
    if (memo.cannons[i] != seen.arms[static_cast<std::size_t>(sight.active[i])].cannon) return false;
    for (int k = 0; k + shift <= kMaxHorizon + 1; k += 5)
      if (!SameArc(fc.armAt[i][static_cast<std::size_t>(k)], memo.armAt[i][static_cast<std::size_t>(k + shift)]))
        return false;
  }
  const double dt = shift * kStep;
  for (std::size_t i = 0; i < seen.breakers.size(); ++i) {
    const BreakerSeen& b = seen.breakers[i];
    const BreakerSeen& m = memo.breakers[i];
    if (b.on != m.on) return false;
    if (!b.on) continue;
    Polar was = m.now;
    const float turn = m.omega * static_cast<float>(dt);
    was.a0 += turn;
    was.a1 += turn;
    if (!SameArc(b.now, was) || !Near(b.omega, m.omega, kSameAngle / 5.0f)) return false;
  }
  // A piece left out from its break on: the steps carried over must leave
  // it out from the same step.
  const int last = kMaxHorizon + 2 - shift;
  auto within = [&](int step) { return std::clamp(step, 1, last); };
  constexpr int kNever = std::numeric_limits<int>::max();
  for (std::size_t j = 0; j < sight.pieces.size(); ++j) {
    const int was = memo.broken[j] == kNever ? kNever : memo.broken[j] - shift;
    if (within(fc.broken[j]) != within(was)) return false;
  }
  for (std::size_t j = 0; j < sight.pieces.size(); ++j)
    if (!SamePiece(sight.pieces[j], memo.pieces[j], dt)) return false;
  return true;
}

}  // namespace

void MarkFreeCells(const Perception& seen, const Sight& sight, Forecast& fc, FreeCellsMemo* memo) {
  constexpr int kLast = kMaxHorizon + 1;
  const std::vector<std::vector<Shot>> shots = ShotsInFlight(fc.fires);
  const bool driftingCut = DriftingCut(seen, sight.active);
  const std::vector<Piece>& pieces = sight.pieces;
  PieceBands bands(pieces, Outermost(seen, fc), fc.minArm - kRadialMargin);
  // Piece j at step k: whether it is gone for good, left out, or in the way.
  enum class At { Gone, Out, In };
  auto at = [&](std::size_t j, int k) {
    if (k >= fc.broken[j]) return At::Out;
    // Where a breaker that turns on its own will cut a closed ring is not
    // known until it has: the ring is planned for once it has its hole.
    const Piece& p = pieces[j];
    if (driftingCut && p.fullRow && !p.cut && p.breakable) return At::Out;
    return k >= bands.Gone(j) ? At::Gone : At::In;
  };
  // The pieces of a set alike differ only in their shapes and when they break.
  const std::vector<std::vector<std::size_t>> sets = SetsAlike(pieces);
  // A piece out of play meets nothing.
  Band none;
  none.r0.fill(std::numeric_limits<float>::max());
  none.r1.fill(std::numeric_limits<float>::lowest());
  std::vector<Band> radii;
  auto markSet = [&](const std::vector<std::size_t>& set, int k) {
    At a = At::Out;
    bool near = false;
    for (std::size_t j : set) {
      const At aj = at(j, k);
      near = near || (aj == At::In && k >= bands.Near(j));
      a = a == At::In ? a : aj;
    }
    if (a != At::In || (!near && sight.balls.empty())) return a;
    radii.clear();
    for (std::size_t j : set) radii.push_back(at(j, k) == At::In ? bands.At(j, k) : none);
    if (near) KeepOff(seen, sight, set, k, radii, fc);
    if (!sight.balls.empty())
      for (std::size_t i = 0; i < set.size(); ++i)
        if (at(set[i], k) == At::In) MarkBallCover(sight, pieces[set[i]], k, radii[i], fc);
    return At::In;
  };
  // The cells kept off the arms and the breakers hang on the field alone,
  // and on when the pieces are foreseen to break (which hangs on where it
  // turns): they are what is carried while those stay as foreseen. The kill
  // balls and the shots are worked out afresh each frame.
  const int shift = memo && memo->valid ? static_cast<int>(std::lround((seen.lastGameTime - memo->time) / kStep)) : 0;
  if (shift >= 1 && shift <= kMemoSteps && std::fabs(seen.lastGameTime - memo->time - shift * kStep) < 1e-6 &&
      AsForeseen(*memo, seen, sight, fc, driftingCut, shift)) {
    for (int k = 1 + kFreshSteps; k + shift <= kLast; ++k)
      fc.free[static_cast<std::size_t>(k)] = memo->free[static_cast<std::size_t>(k + shift)];
    fc.horizon = std::max(fc.horizon, memo->horizon - shift);
    for (int k = 1; k <= std::min(kFreshSteps, kLast - shift); ++k)
      for (const auto& set : sets) markSet(set, k);
    for (int k = std::max(1, kLast + 1 - shift); k <= kLast; ++k)
      for (const auto& set : sets) markSet(set, k);
    if (!sight.balls.empty()) {
      const int until = std::min(kLast - shift, *std::max_element(fc.deadline.begin(), fc.deadline.end()) - 1);
      for (int k = 1; k <= until; ++k)
        for (std::size_t j = 0; j < pieces.size(); ++j)
          if (at(j, k) == At::In) MarkBallCover(sight, pieces[j], k, bands.At(j, k), fc);
    }
  } else {
    const int before = fc.horizon;
    fc.horizon = 0;
    std::vector<char> gone(sets.size(), 0);
    for (int k = 1; k <= kLast; ++k) {
      bool anyLeft = false;
      for (std::size_t g = 0; g < sets.size(); ++g) {
        if (gone[g]) continue;
        const At a = markSet(sets[g], k);
        gone[g] = a == At::Gone;
        anyLeft = anyLeft || a == At::In;
      }
      // Past here every piece stays gone or left out.
      if (!anyLeft) break;
    }
    if (memo) {
      memo->valid = true;
      memo->time = seen.lastGameTime;
      memo->pieces.clear();
      for (const Piece& p : pieces) memo->pieces.push_back({p.track, p.track->firstSeen, p});
      memo->active = sight.active;
      memo->cannons.clear();
      for (int i : sight.active) memo->cannons.push_back(seen.arms[static_cast<std::size_t>(i)].cannon);
      memo->armAt = fc.armAt;
      memo->breakers = seen.breakers;
      memo->driftingCut = driftingCut;
      memo->horizon = fc.horizon;
      memo->broken = fc.broken;
      memo->free = fc.free;
    }
    fc.horizon = std::max(fc.horizon, before);
  }
  for (int k = 1; k <= kLast; ++k) {
    if (shots[static_cast<std::size_t>(k)].empty()) continue;
    const std::vector<ShotSeen> inAir = SeeShots(seen, sight, shots[static_cast<std::size_t>(k)]);
    for (std::size_t j = 0; j < pieces.size(); ++j)
      if (at(j, k) == At::In) KeepOffShots(pieces[j], k, bands.At(j, k), inAir, fc);
  }
}

}  // namespace rf::autoplay
