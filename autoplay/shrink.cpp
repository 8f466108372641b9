/*
 * Turns a piece's size into its place on the quarter-circle shrink. Learning divides age by that
 * place to estimate the full duration. The curve's constructor combines it with the learnt values
 * for later queries.
 */
#include "autoplay/shrink.h"

#include <algorithm>
#include <cmath>

namespace rf::autoplay {

void ShrinkModel::LearnShrink(const Track& t, float s, double age) {
  double span = t.s0 - kShrinkTarget;
  if (!t.collapsing && t.s0 > 1.5f && age > 0.25 && span > 0.1) {
    double ee = (t.s0 - s) / span;
    if (ee > 0.05 && ee < 0.9) {
      // Inverts the quarter circle: 0.6 of the span lost gives u = 0.2, so age 0.8 s means 4 s in
      // full.
      double u = 1.0 - std::sqrt(1.0 - ee * ee);
      double d = age / u;
      ++shrinkSamples;
      // A plain mean at first, so sample one replaces the default; later, old samples fade.
      double w8 = shrinkSamples < 10 ? 1.0 / shrinkSamples : 0.1;
      shrinkSeconds += (d - shrinkSeconds) * w8;
    }
  }
}

ShrinkCurve::ShrinkCurve(const ShrinkModel& m, double now, const Track& t, float sNow) : sNow_(sNow) {
  if (t.still >= 6) return;  // at rest
  if (t.collapsing) {
    kind_ = Kind::Going;
    left_ = std::max(1e-3, t.collapseEnd - now);
    return;
  }
  span_ = t.s0 - kShrinkTarget;
  collapse_ = m.collapseScale;
  if (span_ < 1e-3 || sNow <= collapse_) {
    // Already at the suck-in size: it goes within the suck-in time.
    kind_ = Kind::Going;
    // The suck-in is linear: half the collapse scale leaves 0.1 s. The floor keeps At's divisor
    // above zero.
    left_ = std::max(kCollapseTime * sNow / std::max(collapse_, 1e-3), 1e-3);
    return;
  }
  kind_ = Kind::Slow;
  s0_ = t.s0;
  seconds_ = m.shrinkSeconds;
  const double e = std::clamp((t.s0 - sNow) / span_, 0.0, 1.0);
  u_ = 1.0 - std::sqrt(std::max(0.0, 1.0 - e * e));
  const double ec = std::clamp((t.s0 - collapse_) / span_, 0.0, 1.0);
  uc_ = 1.0 - std::sqrt(std::max(0.0, 1.0 - ec * ec));
}

double ShrinkCurve::GoneIn() const {
  if (kind_ == Kind::Still) return 1e9;
  if (kind_ == Kind::Going) return left_;
  return (uc_ - u_) * seconds_ + kCollapseTime;
}

}  // namespace rf::autoplay
