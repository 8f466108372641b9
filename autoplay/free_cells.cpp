#include "autoplay/free_cells.h"

#include "autoplay/alike.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace rf::autoplay {

namespace {

constexpr int kSteps = kMaxHorizon + 2;  // steps 0 to kMaxHorizon + 1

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

// How far in or out of a piece's band a cannon ball in the air meets it.
constexpr float kShotReach = 1.2f;

// A cannon ball in the air at a step, as a piece meets it: beyond which arm
// it flies, how far out and in what direction.
struct ShotSeen {
  std::size_t arm;
  float r, angle;
};

// A cannon due to fire at a step, with where its arm's middle is then.
struct Gun {
  int fired;
  std::size_t arm;
  eng::Vec2 centre, forward;
};

// The cannons that fire at `fires` (from a little before, in case the shot
// comes early): where a sliding arm's middle will be is searched for once a
// shot, not at every step it flies.
void SeeGuns(const Perception& seen, const Sight& sight, const std::vector<int>& fires, std::vector<Gun>& out) {
  out.clear();
  for (int fired : fires) {
    if (fired + 30 < 1 || fired - 4 > kMaxHorizon + 1) continue;  // in the air at no step looked at
    for (std::size_t i = 0; i < sight.active.size(); ++i) {
      const ArmTrack& track = seen.arms[static_cast<std::size_t>(sight.active[i])];
      if (track.cannon) out.push_back({fired, i, CentreAt(track, fired * kStep), track.forward});
    }
  }
}

// The cannon balls in the air at step k, into `out`, each as far out as it
// has flown; as ShotAt places them.
void SeeShots(const std::vector<Gun>& guns, int k, std::vector<ShotSeen>& out) {
  out.clear();
  for (const Gun& gun : guns) {
    if (k < gun.fired - 4 || k > gun.fired + 30) continue;
    const float flown = 30.0f * static_cast<float>(std::max(0, k - gun.fired) * kStep);
    const float d = 1.0f + flown;
    const eng::Vec2 q{gun.centre.x + gun.forward.x * d, gun.centre.y + gun.forward.y * d};
    out.push_back({gun.arm, std::sqrt(q.x * q.x + q.y * q.y), AngleOf(q)});
  }
}

// The piece `p` at step k, between radii r0 and r1 with margin m.
struct Span {
  const Piece& p;
  int k;
  float r0, r1;
  std::size_t m;
};

// A set of pieces alike at step k, those `in` play (by place in the set)
// between their radii times the shares of their size `shares` gives, with
// margin m; [r0, r1] spans all of them now.
struct SetSpan {
  const std::vector<Piece>& pieces;
  const std::vector<std::size_t>& set;
  const std::vector<char>& in;
  const PieceBands::Shares& shares;
  float r0, r1;
  int k;
  std::size_t m;

  // Whether any of them meets the radii [lo, hi]: most steps none does.
  bool AnyMeets(float lo, float hi) const { return r0 * shares.early[m] < hi && r1 * shares.late[m] > lo; }
  // Whether the q-th meets them.
  bool Meets(std::size_t q, float lo, float hi) const {
    const Polar& s = pieces[set[q]].shape;
    return in[q] && !(s.r0 * shares.early[m] >= hi || s.r1 * shares.late[m] <= lo);
  }
};

void KeepOffArms(const Sight& sight, const SetSpan& band, Forecast& fc, Mask& free) {
  const float rm = kArmRadialMargins[band.m];
  for (std::size_t i = 0; i < sight.active.size(); ++i) {
    const Polar& arm = fc.armAt[i][static_cast<std::size_t>(band.k)];
    const float lo = arm.r0 - rm, hi = arm.r1 + rm;
    if (!band.AnyMeets(lo, hi)) continue;
    auto meets = [&](std::size_t q) { return band.Meets(q, lo, hi); };
    if (ClearMet(free, arm.a0, arm.a1, kMargins[band.m], band.pieces, band.set, meets))
      fc.horizon = std::max(fc.horizon, band.k);
  }
}

void KeepOffShots(const Span& band, const std::vector<ShotSeen>& shots, Forecast& fc, Mask& free) {
  const Piece& p = band.p;
  for (const ShotSeen& shot : shots) {
    if (band.r0 < fc.armAt[shot.arm][static_cast<std::size_t>(band.k)].r1) continue;
    if (shot.r < band.r0 - kShotReach || shot.r > band.r1 + kShotReach) continue;
    fc.horizon = std::max(fc.horizon, band.k);
    ClearArc(free, shot.angle - p.shape.a1 - kMargins[band.m], shot.angle - p.shape.a0 + kMargins[band.m]);
  }
}

void KeepOffBreakers(const Perception& seen, const SetSpan& band, Forecast& fc, Mask& free) {
  for (const auto& b : seen.breakers) {
    if (!b.on) continue;
    const float lo = b.now.r0 - kRadialMargin, hi = b.now.r1 + kRadialMargin;
    if (!band.AnyMeets(lo, hi)) continue;
    auto meets = [&](std::size_t q) { return band.Meets(q, lo, hi); };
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
void KeepOff(const Perception& seen, const Sight& sight, const SetSpan& span, Forecast& fc,
             std::array<Mask, kMargins.size()>& cells) {
  const Piece& p = sight.pieces[span.set.front()];
  for (std::size_t m = 0; m < kMargins.size(); ++m) {
    SetSpan band = span;
    band.m = m;
    Mask& free = cells[m];
    KeepOffArms(sight, band, fc, free);
    if (KeptWhole(p, m)) KeepOffBreakers(seen, band, fc, free);
  }
}

// Whether the set, with the widest margin, meets any arm or breaker: the
// bands with narrower margins lie within.
bool MeetsAny(const Perception& seen, const Sight& sight, const SetSpan& band, const Forecast& fc) {
  for (std::size_t i = 0; i < sight.active.size(); ++i) {
    const Polar& arm = fc.armAt[i][static_cast<std::size_t>(band.k)];
    if (band.AnyMeets(arm.r0 - kArmRadialMargins[0], arm.r1 + kArmRadialMargins[0])) return true;
  }
  if (!KeptWhole(sight.pieces[band.set.front()], 0)) return false;
  for (const auto& b : seen.breakers)
    if (b.on && band.AnyMeets(b.now.r0 - kRadialMargin, b.now.r1 + kRadialMargin)) return true;
  return false;
}

// ...and off the cannon balls in the air at step k (none that no plan keeps
// whole with the widest margin).
void KeepOffShots(const Piece& p, int k, const Band& radii, const std::vector<ShotSeen>& shots, Forecast& fc) {
  for (std::size_t m = 0; m < kMargins.size(); ++m)
    if (KeptWhole(p, m))
      KeepOffShots({p, k, radii.r0[m], radii.r1[m], m}, shots, fc, fc.free[static_cast<std::size_t>(k)][m]);
}

// A piece squarely in a ball's path at step k stops it.
void MarkBallCover(const Sight& sight, const Piece& p, int k, float r0, float r1, Forecast& fc) {
  if (p.shape.Full()) return;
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

constexpr int kLast = kMaxHorizon + 1;  // the last step looked at
constexpr int kMemoSteps = 60;          // a set's cells are worked out afresh at least this often
// The first steps, while a piece leaving late would have left before now, are
// worked out afresh: what has gone by has shrunk it, which the memo, looking
// from further back, could not know. Carried, they are kept clear wider than
// a fresh look keeps them, and the plans drift from what they would be.
constexpr int kFreshSteps = 1 + static_cast<int>(kTimeMargins[0] / kStep);
constexpr float kSameAngle = 0.2f;      // degrees: seen where it was foreseen
constexpr float kSameRadius = 0.01f;
constexpr double kSameTime = 0.01;      // seconds
constexpr std::array<double, 9> kProbes{0.0, 0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0};  // seconds ahead

using StepCells = std::array<Mask, kMargins.size()>;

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

// The steps a look is `shift` steps behind now, if they are a whole number
// of them and few enough; 0 if not.
int ShiftSince(const FreeCellsMemo::Look& look, const Perception& seen) {
  const double since = seen.lastGameTime - look.time;
  const int shift = static_cast<int>(std::lround(since / kStep));
  return shift >= 1 && shift <= kMemoSteps && std::fabs(since - shift * kStep) < 1e-6 ? shift : 0;
}

// Whether the arms and the breakers seen now are where the look foresaw
// them `shift` steps on.
bool FieldAsForeseen(const FreeCellsMemo::Look& look, const Perception& seen, const Sight& sight,
                     const Forecast& fc, bool driftingCut, int shift) {
  if (look.driftingCut != driftingCut || look.active != sight.active) return false;
  for (std::size_t i = 0; i < sight.active.size(); ++i) {
    if (look.cannons[i] != seen.arms[static_cast<std::size_t>(sight.active[i])].cannon) return false;
    for (int k = 0; k + shift <= kMaxHorizon + 1; k += 5)
      if (!SameArc(fc.armAt[i][static_cast<std::size_t>(k)], look.armAt[i][static_cast<std::size_t>(k + shift)]))
        return false;
  }
  const double dt = shift * kStep;
  for (std::size_t i = 0; i < seen.breakers.size(); ++i) {
    const BreakerSeen& b = seen.breakers[i];
    const BreakerSeen& m = look.breakers[i];
    if (b.on != m.on) return false;
    if (!b.on) continue;
    Polar was = m.now;
    const float turn = m.omega * static_cast<float>(dt);
    was.a0 += turn;
    was.a1 += turn;
    if (!SameArc(b.now, was) || !Near(b.omega, m.omega, kSameAngle / 5.0f)) return false;
  }
  return true;
}

// Whether the pieces of a set seen now, `set`, are those of the memo's, and
// go as it foresaw `shift` steps on.
bool SetAsForeseen(const FreeCellsMemo::Set& memo, const Sight& sight, const Forecast& fc,
                   const std::vector<std::size_t>& set, int shift) {
  if (memo.pieces.size() != set.size()) return false;
  // A piece left out from its break on: the steps carried over must leave
  // it out from the same step.
  const int last = kMaxHorizon + 2 - shift;
  auto within = [&](int step) { return std::clamp(step, 1, last); };
  constexpr int kNever = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < set.size(); ++i) {
    const int was = memo.broken[i] == kNever ? kNever : memo.broken[i] - shift;
    if (sight.pieces[set[i]].track != memo.pieces[i].track || within(fc.broken[set[i]]) != within(was))
      return false;
  }
  const double dt = shift * kStep;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (!SamePiece(sight.pieces[set[i]], memo.pieces[i], dt)) return false;
  return true;
}

// The memo's set with the same pieces as `set`, if any.
FreeCellsMemo::Set* Find(FreeCellsMemo& memo, const Sight& sight, const std::vector<std::size_t>& set) {
  for (FreeCellsMemo::Set& s : memo.sets)
    if (s.pieces.size() == set.size() && s.pieces.front().track == sight.pieces[set.front()].track) return &s;
  return nullptr;
}

}  // namespace

void MarkFreeCells(const Perception& seen, const Sight& sight, Forecast& fc, FreeCellsMemo* memo) {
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
  // What of a set is in play at a step, by place in the set, and how far
  // in and out it reaches now. It changes only at a few steps (where a piece
  // comes near, breaks or is gone): `until` the next of them.
  std::vector<char> in;
  struct InPlay {
    bool any = false, near = false;
    float r0 = std::numeric_limits<float>::max(), r1 = std::numeric_limits<float>::lowest();
    int until = kLast + 1;
  };
  auto inPlay = [&](const std::vector<std::size_t>& set, int k) {
    InPlay s;
    in.assign(set.size(), 0);
    for (std::size_t i = 0; i < set.size(); ++i) {
      const std::size_t j = set[i];
      if (at(j, k) != At::In) continue;  // and never again
      in[i] = 1;
      s.any = true;
      if (k >= bands.Near(j))
        s.near = true;
      else
        s.until = std::min(s.until, bands.Near(j));
      s.until = std::min({s.until, fc.broken[j], bands.Gone(j)});
      s.r0 = std::min(s.r0, pieces[j].shape.r0);
      s.r1 = std::max(s.r1, pieces[j].shape.r1);
    }
    return s;
  };
  // Marks the set, with what of it is in play, at step k in `cells`.
  auto markSet = [&](const std::vector<std::size_t>& set, int k, const InPlay& s, StepCells& cells) {
    if (!s.near && sight.balls.empty()) return;
    // The pieces of a set shrink alike.
    PieceBands::Shares widest;
    std::tie(widest.early[0], widest.late[0]) = bands.WidestAt(set.front(), k);
    if (s.near && MeetsAny(seen, sight, {pieces, set, in, widest, s.r0, s.r1, k, 0}, fc))
      KeepOff(seen, sight, {pieces, set, in, bands.SharesAt(set.front(), k), s.r0, s.r1, k, 0}, fc, cells);
    if (!sight.balls.empty()) {
      const float now = bands.NowAt(set.front(), k);
      for (std::size_t i = 0; i < set.size(); ++i)
        if (in[i]) {
          const Polar& shape = pieces[set[i]].shape;
          MarkBallCover(sight, pieces[set[i]], k, shape.r0 * now, shape.r1 * now, fc);
        }
    }
  };
  // Marks the set at the steps from `from` to `to`, into `cells` by step,
  // until it is out of play for good; the furthest step at which it cleared
  // anything, and with `first` the nearest.
  auto markSteps = [&](const std::vector<std::size_t>& set, int from, int to, StepCells* cells,
                       int* first = nullptr) {
    const int before = fc.horizon;
    fc.horizon = 0;
    InPlay s = inPlay(set, from);
    for (int k = from; k <= to; ++k) {
      if (k >= s.until) s = inPlay(set, k);
      if (!s.any) break;  // past here every piece stays gone or left out
      markSet(set, k, s, cells[k]);
      if (first && *first == 0 && fc.horizon == k) *first = k;
    }
    const int reached = fc.horizon;
    fc.horizon = std::max(before, reached);
    return reached;
  };
  if (!memo) {
    for (const auto& set : sets) markSteps(set, 1, kLast, fc.free.data());
  } else {
    // The cells kept off the arms and the breakers hang on the field alone,
    // and on when the pieces are foreseen to break (which hangs on where it
    // turns): they are what is carried while those stay as foreseen. The
    // kill balls and the shots are worked out afresh each frame.
    // Each look's shift, 0 if it no longer holds.
    std::vector<std::pair<const FreeCellsMemo::Look*, int>> looks;
    auto shiftOf = [&](const FreeCellsMemo::Look& look) {
      for (const auto& [l, shift] : looks)
        if (l == &look) return shift;
      int shift = ShiftSince(look, seen);
      if (shift && !FieldAsForeseen(look, seen, sight, fc, driftingCut, shift)) shift = 0;
      looks.emplace_back(&look, shift);
      return shift;
    };
    std::shared_ptr<FreeCellsMemo::Look> now;
    std::vector<FreeCellsMemo::Set> kept;
    kept.reserve(sets.size());
    for (const auto& set : sets) {
      FreeCellsMemo::Set* was = memo->valid ? Find(*memo, sight, set) : nullptr;
      const int shift = was ? shiftOf(*was->look) : 0;
      if (shift && SetAsForeseen(*was, sight, fc, set, shift)) {
        const int carried = kLast - shift;
        // A step at which it cleared nothing leaves the cells as they are.
        const int last = std::min(carried, was->horizon - shift);
        for (int k = std::max(1 + kFreshSteps, was->first - shift); k <= last; ++k) {
          StepCells& cells = fc.free[static_cast<std::size_t>(k)];
          const StepCells& from = was->free[static_cast<std::size_t>(k + shift)];
          for (std::size_t m = 0; m < kMargins.size(); ++m) cells[m] &= from[m];
        }
        fc.horizon = std::max(fc.horizon, was->horizon - shift);
        markSteps(set, 1, std::min(kFreshSteps, carried), fc.free.data());
        markSteps(set, carried + 1, kLast, fc.free.data());
        if (!sight.balls.empty()) {
          const int until = std::min(carried, *std::max_element(fc.deadline.begin(), fc.deadline.end()) - 1);
          for (int k = 1; k <= until; ++k)
            for (std::size_t j : set)
              if (at(j, k) == At::In) {
                const Band b = bands.At(j, k);
                MarkBallCover(sight, pieces[j], k, b.now0, b.now1, fc);
              }
        }
        kept.push_back(std::move(*was));
        continue;
      }
      if (!now) {
        now = std::make_shared<FreeCellsMemo::Look>();
        now->time = seen.lastGameTime;
        now->active = sight.active;
        for (int i : sight.active) now->cannons.push_back(seen.arms[static_cast<std::size_t>(i)].cannon);
        now->armAt = fc.armAt;
        now->breakers = seen.breakers;
        now->driftingCut = driftingCut;
      }
      FreeCellsMemo::Set& fresh = was ? *was : kept.emplace_back();
      fresh.look = now;
      fresh.pieces.clear();
      fresh.broken.clear();
      for (std::size_t j : set) {
        fresh.pieces.push_back({pieces[j].track, pieces[j].track->firstSeen, pieces[j]});
        fresh.broken.push_back(fc.broken[j]);
      }
      StepCells all;
      for (Mask& m : all) m.set();
      fresh.free.assign(kSteps, all);
      fresh.first = 0;
      fresh.horizon = markSteps(set, 1, kLast, fresh.free.data(), &fresh.first);
      for (int k = std::max(1, fresh.first); k <= fresh.horizon; ++k) {
        StepCells& cells = fc.free[static_cast<std::size_t>(k)];
        const StepCells& from = fresh.free[static_cast<std::size_t>(k)];
        for (std::size_t m = 0; m < kMargins.size(); ++m) cells[m] &= from[m];
      }
      if (was) kept.push_back(std::move(*was));
    }
    memo->sets = std::move(kept);
    memo->valid = true;
  }
  std::vector<Gun> guns;
  SeeGuns(seen, sight, fc.fires, guns);
  std::vector<ShotSeen> inAir;
  for (int k = 1; k <= kLast && !guns.empty(); ++k) {
    SeeShots(guns, k, inAir);
    if (inAir.empty()) continue;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      if (!KeptWhole(pieces[j], 0) || at(j, k) != At::In) continue;
      // Most steps no ball is near: the widest band tells, the others lie within.
      const auto [early, late] = bands.WidestAt(j, k);
      const float r0 = pieces[j].shape.r0 * early, r1 = pieces[j].shape.r1 * late;
      auto near = [&](const ShotSeen& shot) {
        return shot.r >= r0 - kShotReach && shot.r <= r1 + kShotReach;
      };
      if (std::any_of(inAir.begin(), inAir.end(), near))
        KeepOffShots(pieces[j], k, bands.At(j, k), inAir, fc);
    }
  }
}

}  // namespace rf::autoplay
