#include "autoplay/shrink.h"

#include <algorithm>
#include <cmath>

namespace rf::autoplay {

void ShrinkModel::LearnShrink(const Track& t, float s, double age) {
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
}

float ScaleAt(const ShrinkModel& m, double now, const Track& t, float sNow, double ahead) {
  if (ahead <= 0) return sNow;
  if (t.still >= 6) return sNow;  // at rest
  if (t.collapsing) {
    double left = std::max(1e-3, t.collapseEnd - now);
    return static_cast<float>(sNow * std::max(0.0, 1.0 - ahead / left));
  }
  double span = t.s0 - kShrinkTarget;
  double collapse = m.collapseScale;
  if (span < 1e-3 || sNow <= collapse) {
    // Already at the suck-in size: it goes within the suck-in time.
    double left = kCollapseTime * sNow / std::max(collapse, 1e-3);
    return static_cast<float>(sNow * std::max(0.0, 1.0 - ahead / std::max(left, 1e-3)));
  }
  // The slow shrink follows a quarter circle from s0 toward kShrinkTarget.
  double e = std::clamp((t.s0 - sNow) / span, 0.0, 1.0);
  double u = 1.0 - std::sqrt(std::max(0.0, 1.0 - e * e));
  double ec = std::clamp((t.s0 - collapse) / span, 0.0, 1.0);
  double uc = 1.0 - std::sqrt(std::max(0.0, 1.0 - ec * ec));
  double ut = u + ahead / m.shrinkSeconds;
  if (ut < uc) {
    double ee = ut >= 1 ? 1.0 : std::sqrt(std::max(0.0, 1.0 - (1.0 - ut) * (1.0 - ut)));
    return static_cast<float>(t.s0 - span * ee);
  }
  double tc = (uc - u) * m.shrinkSeconds;
  return static_cast<float>(collapse * std::max(0.0, 1.0 - (ahead - tc) / kCollapseTime));
}

}  // namespace rf::autoplay
