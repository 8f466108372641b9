#include "autoplay/aim.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "autoplay/arc_mask.h"
#include "autoplay/forecast.h"
#include "autoplay/route.h"

namespace rf::autoplay {

namespace {

constexpr int kNever = std::numeric_limits<int>::max();

bool SameRow(const Piece& p, double rowSeen) { return std::fabs(p.track->firstSeen - rowSeen) < 1e-6; }

// When the nearest closed ring with both plain and grey pieces first showed;
// -1 for none.
double NearestMixedRing(const std::vector<Piece>& pieces) {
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
  return rowSeen;
}

// The directions that cut: the breakers' and the cannons'.
std::vector<float> CutLines(const Perception& seen, const Sight& sight, const Forecast& fc) {
  std::vector<float> lines;
  for (const BreakerSeen& b : seen.breakers)
    if (b.on) lines.push_back(MidOf(b.now));
  for (std::size_t i = 0; i < sight.active.size(); ++i)
    if (seen.arms[static_cast<std::size_t>(sight.active[i])].cannon) lines.push_back(MidOf(fc.armAt[i][1]));
  return lines;
}

// The field angle that puts piece j on `line` when it is cut there, and the
// breaks that follow; a turning breaker has moved on by the time the ring
// meets it.
float AimAt(const Perception& seen, const Sight& sight, std::size_t j, float line, std::vector<int>& at) {
  const Piece& p = sight.pieces[j];
  float theta = line - MidOf(p.shape);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> f;
    at = PredictBreaks(seen, sight, theta, f);
    if (at[j] == kNever) break;
    float turned = 0;
    for (const BreakerSeen& b : seen.breakers)
      if (b.on && std::fabs(Wrap180(MidOf(b.now) - line)) < 1e-3f) turned = b.omega * static_cast<float>(at[j] * kStep);
    if (std::fabs(turned) < 0.5f) break;
    theta = line + turned - MidOf(p.shape);
  }
  return theta;
}

// Whether another row's piece would meet an arm with the field at `theta`
// in the steps before the cut at step `to`.
bool ArmBlocked(const Sight& sight, const Forecast& fc, double rowSeen, float theta, int to) {
  for (int k = std::max(1, to - 10); k <= to; ++k) {
    for (std::size_t i = 0; i < sight.active.size(); ++i) {
      const Polar& arm = fc.armAt[i][static_cast<std::size_t>(k)];
      const float local = MidOf(arm) - theta;
      for (const Piece& q : sight.pieces) {
        if (SameRow(q, rowSeen) || q.scale <= 1e-6f) continue;
        const float f = q.size.At((k - 1) * kStep) / q.scale;
        if (q.shape.r0 * f >= arm.r1 + kRadialMargin || q.shape.r1 * f <= arm.r0 - kRadialMargin) continue;
        if (q.shape.Full() ||
            std::fabs(Wrap180(local - MidOf(q.shape))) <= (q.shape.a1 - q.shape.a0) * 0.5f + 6.0f)
          return true;
      }
    }
  }
  return false;
}

// The cells the field may pass through at each step on its way to a cut:
// the other rows' pieces may stand in the way of the turn until they are
// gone. Worked out as far as asked.
class OpenCells {
 public:
  OpenCells(const Sight& sight, const Forecast& fc, double rowSeen)
      : sight_(sight), fc_(fc), rowSeen_(rowSeen) {}

  const Mask& At(int k) {
    while (static_cast<int>(open_.size()) <= k) open_.push_back(Step(static_cast<int>(open_.size())));
    return open_[static_cast<std::size_t>(k)];
  }

 private:
  Mask Step(int step) const {
    Mask m;
    m.set();
    for (const Piece& q : sight_.pieces) {
      if (step == 0 || SameRow(q, rowSeen_) || q.scale <= 1e-6f) continue;
      const double ahead = (step - 1) * kStep;
      const float r0 = q.shape.r0 * q.size.At(ahead + kTimeMargins[1]) / q.scale;
      const float r1 = q.shape.r1 * q.size.At(std::max(0.0, ahead - kTimeMargins[1])) / q.scale;
      for (std::size_t i = 0; i < sight_.active.size(); ++i) {
        const Polar& arm = fc_.armAt[i][static_cast<std::size_t>(step)];
        if (r0 >= arm.r1 + kRadialMargin || r1 <= arm.r0 - kRadialMargin) continue;
        ClearArc(m, arm.a0 - q.shape.a1 - kMargins[1], arm.a1 - q.shape.a0 + kMargins[1]);
      }
    }
    return m;
  }

  const Sight& sight_;
  const Forecast& fc_;
  double rowSeen_;
  std::vector<Mask> open_;
};

// Whether the field can get from `startBin` into the cut's window by its
// first step, and stay there, at `move` cells a step.
bool Reachable(const RingCut& cut, OpenCells& open, int startBin, int move) {
  const Mask window = Window(cut.theta, cut.half);
  Mask reach;
  reach.set(static_cast<std::size_t>(startBin));
  for (int k = 2; k <= cut.to && reach.any(); ++k) {
    const Mask& f = open.At(k);
    for (int st = 0; st < move; ++st) reach |= (RotL(reach) | RotR(reach)) & f;
    reach &= f;
    if (k >= cut.from) reach &= window;
  }
  return reach.any();
}

}  // namespace

std::optional<RingCut> ChooseRingCut(const Perception& seen, const Sight& sight, const Forecast& fc, float theta1,
                                     int startBin, float maxTurnSpeed) {
  const double rowSeen = NearestMixedRing(sight.pieces);
  if (!(rowSeen >= 0)) return std::nullopt;
  const std::vector<float> lines = CutLines(seen, sight, fc);
  struct Candidate {
    std::size_t j;  // the piece aimed at the line
    float line;
    float off = 0;  // how far the field has to turn
    bool aimed = false;
    std::optional<RingCut> cut;  // once aimed: none where it comes too late or the arm is in the way
  };
  const auto aim = [&](Candidate& c) {
    c.aimed = true;
    std::vector<int> at;
    const float theta = AimAt(seen, sight, c.j, c.line, at);
    c.off = std::fabs(Wrap180(theta - theta1));
    const int to = at[c.j];
    if (to == kNever || to > kMaxHorizon) return;
    // The arm must be free to stand there while the ring is cut.
    if (ArmBlocked(sight, fc, rowSeen, theta, to)) return;
    const Piece& p = sight.pieces[c.j];
    c.cut = RingCut{rowSeen, theta, std::max(kBinDeg, (p.shape.a1 - p.shape.a0) * 0.5f - 8.0f), std::max(1, to - 10),
                    to, std::move(at)};
  };
  // Where no breaker on the line turns, the aim is the piece's middle on the
  // line, known before the breaks that follow: those are worked out only for
  // the candidates the choice comes to.
  const auto turns = [&](float line) {
    for (const BreakerSeen& b : seen.breakers)
      if (b.on && std::fabs(Wrap180(MidOf(b.now) - line)) < 1e-3f && !(b.omega == 0.0f)) return true;
    return false;
  };
  std::vector<Candidate> candidates;
  for (std::size_t j = 0; j < sight.pieces.size(); ++j) {
    const Piece& p = sight.pieces[j];
    if (!p.breakable || std::fabs(p.track->firstSeen - rowSeen) > 1e-6) continue;
    for (float line : lines) {
      Candidate c{j, line, 0, false, std::nullopt};
      if (turns(line)) {
        aim(c);
        if (!c.cut) continue;
      } else {
        const float theta = line - MidOf(p.shape);
        c.off = std::fabs(Wrap180(theta - theta1));
      }
      candidates.push_back(std::move(c));
    }
  }
  // The nearest that the field can still get to in time; of equals, the first found.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return x.off < y.off; });
  OpenCells open(sight, fc, rowSeen);
  const int move = CellsPerStep(maxTurnSpeed, kPlanSpeedShare);
  for (Candidate& c : candidates) {
    if (!c.aimed) aim(c);
    if (c.cut && Reachable(*c.cut, open, startBin, move)) return std::move(c.cut);
  }
  return std::nullopt;
}

void ExpectCut(const RingCut& cut, const Sight& sight, Forecast& fc) {
  for (std::size_t q = 0; q < sight.pieces.size(); ++q)
    if (SameRow(sight.pieces[q], cut.rowSeen)) fc.broken[q] = cut.at[q];
}

void HoldForCut(const RingCut& cut, Forecast& fc) {
  const Mask window = Window(cut.theta, cut.half);
  for (int k = cut.from; k <= cut.to; ++k)
    for (auto& m : fc.free[static_cast<std::size_t>(k)]) m &= window;
  fc.horizon = std::max(fc.horizon, cut.to);
}

}  // namespace rf::autoplay
