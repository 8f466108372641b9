/*
 * Stores a decision to stand still with a snapshot of the field it was made on, and gives it out
 * again while later looks match. Keep drops the old hold first, so a decision that moves ends it.
 * Carry changes nothing stored, so drift is measured from the kept look and cannot creep up frame
 * by frame.
 */
#include "autoplay/hold.h"

#include <algorithm>
#include <cmath>

#include "autoplay/forecast.h"

namespace rf::autoplay {

namespace {

constexpr float kSameTurn = 1.0f;  // degrees a second

bool Holds(const Decision& d) { return d.delta == 0 && !d.needFinger && d.holdSafe >= d.horizon; }

}  // namespace

std::optional<HeldPlan::Seen> HeldPlan::SeenNow(const Perception& seen, const Sight& sight) {
  Seen s;
  for (const Piece& p : sight.pieces) {
    s.pieces.push_back(p.track);
    // One bit each: a cut full row alone gives 2 + 4 = 6.
    s.flags.push_back(static_cast<std::uint8_t>(p.track->collapsing | p.fullRow << 1 | p.cut << 2 |
                                                p.shape.Full() << 3));
  }
  s.balls = sight.balls.size();
  s.active = sight.active;
  for (int i : sight.active) {
    const ArmTrack& a = seen.arms[static_cast<std::size_t>(i)];
    // A sliding arm's rate stays 0, so comparing rates would miss its changes.
    if (a.slides) return std::nullopt;
    // The offset lifts a cannon coming or going far beyond kSameTurn.
    s.turns.push_back(a.cannon ? a.omega + 1e4f : a.omega);
  }
  for (const BreakerSeen& b : seen.breakers) s.turns.push_back(b.on ? b.omega : -1e4f);
  return s;
}

void HeldPlan::Keep(const Decision& d, const Perception& seen, const Sight& sight, double now) {
  valid_ = false;
  if (!Holds(d)) return;
  std::optional<Seen> s = SeenNow(seen, sight);
  if (!s) return;
  valid_ = true;
  time_ = now;
  decision_ = d;
  seen_ = std::move(*s);
}

std::optional<Decision> HeldPlan::Carry(const Perception& seen, const Sight& sight, double now) const {
  if (!valid_) return std::nullopt;
  const int steps = static_cast<int>(std::lround((now - time_) / kStep));
  if (steps < 1 || steps >= kHoldFrames) return std::nullopt;
  std::optional<Seen> s = SeenNow(seen, sight);
  if (!s || s->pieces != seen_.pieces || s->flags != seen_.flags || s->balls != seen_.balls ||
      s->active != seen_.active || s->turns.size() != seen_.turns.size())
    return std::nullopt;
  for (std::size_t i = 0; i < s->turns.size(); ++i)
    if (std::fabs(s->turns[i] - seen_.turns[i]) > kSameTurn) return std::nullopt;
  Decision d = decision_;
  // Holding 40 steps of a horizon of 35 becomes 30 of 25 after 10 steps.
  d.holdSafe = std::max(0, d.holdSafe - steps);
  d.horizon = std::max(0, d.horizon - steps);
  return d;
}

}  // namespace rf::autoplay
