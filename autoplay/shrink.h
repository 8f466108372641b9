#pragma once
// How pieces shrink as the field draws them in, the way a player learns it in
// the first seconds: pieces shrink toward about 0.3 of the size they are drawn
// at and are sucked in, within 0.2 s, once they are about a quarter of their
// size at the rim. This holds one piece's size as followed from frame to
// frame, what has been learnt from all of them, and the size a piece will
// have some time ahead.
#include <algorithm>
#include <cmath>

namespace rf::autoplay {

inline constexpr float kShrinkTarget = 0.3f;
inline constexpr float kDefaultCollapse = 0.53f;
inline constexpr double kCollapseTime = 0.2;
inline constexpr double kDefaultShrinkSeconds = 4.0;

// A piece as followed from frame to frame.
struct Track {
  double firstSeen = 0;
  float s0 = 0;  // its scale when first seen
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

// What has been learnt of the shrink from the pieces seen so far.
struct ShrinkModel {
  double shrinkSeconds = kDefaultShrinkSeconds;  // the slow draw from the rim to the centre
  int shrinkSamples = 0;
  float collapseScale = kDefaultCollapse;  // the scale at which pieces are sucked in

  // Learns how long the slow shrink takes from a piece drawn at the rim, now
  // at scale `s`, `age` seconds after it was first seen.
  void LearnShrink(const Track& t, float s, double age);
  // A piece was seen being sucked in from `lastScale`.
  void LearnCollapse(float lastScale) { collapseScale = 0.8f * collapseScale + 0.2f * lastScale; }
};

// One piece's size over the time ahead, from what is known of it now: the
// plan asks for it at hundreds of times a frame, so what does not depend on
// the time ahead is worked out once.
class ShrinkCurve {
 public:
  ShrinkCurve() = default;
  // A piece of scale `sNow` at time `now`.
  ShrinkCurve(const ShrinkModel& m, double now, const Track& t, float sNow);
  // Its scale `ahead` seconds later. Asked for millions of times a level,
  // so it is here to be inlined.
  float At(double ahead) const {
    if (ahead <= 0 || kind_ == Kind::Still) return sNow_;
    if (kind_ == Kind::Going) return static_cast<float>(sNow_ * std::max(0.0, 1.0 - ahead / left_));
    // The slow shrink follows a quarter circle from s0 toward kShrinkTarget.
    const double ut = u_ + ahead / seconds_;
    if (ut < uc_) {
      const double ee = ut >= 1 ? 1.0 : std::sqrt(std::max(0.0, 1.0 - (1.0 - ut) * (1.0 - ut)));
      return static_cast<float>(s0_ - span_ * ee);
    }
    const double tc = (uc_ - u_) * seconds_;
    return static_cast<float>(collapse_ * std::max(0.0, 1.0 - (ahead - tc) / kCollapseTime));
  }
  // The seconds until it is gone; a large figure for never.
  double GoneIn() const;
  bool operator==(const ShrinkCurve&) const = default;

 private:
  enum class Kind { Still, Going, Slow };
  Kind kind_ = Kind::Still;
  float sNow_ = 0;
  double left_ = 1;  // Going: the seconds until it is gone
  // Slow: the quarter circle from s0 toward kShrinkTarget, and the suck-in.
  double s0_ = 0, span_ = 1, u_ = 0, uc_ = 0, seconds_ = kDefaultShrinkSeconds, collapse_ = kDefaultCollapse;
};

// The scale of a piece of scale `sNow` at time `now`, `ahead` seconds later.
inline float ScaleAt(const ShrinkModel& m, double now, const Track& t, float sNow, double ahead) {
  return ShrinkCurve(m, now, t, sNow).At(ahead);
}

}  // namespace rf::autoplay
