#pragma once
// How pieces shrink as the field draws them in, the way a player learns it in
// the first seconds: pieces shrink toward about 0.3 of the size they are drawn
// at and are sucked in, within 0.2 s, once they are about a quarter of their
// size at the rim. This holds one piece's size as followed from frame to
// frame, what has been learnt from all of them, and the size a piece will
// have some time ahead.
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

// The scale of a piece of scale `sNow` at time `now`, `ahead` seconds later.
float ScaleAt(const ShrinkModel& m, double now, const Track& t, float sNow, double ahead);

}  // namespace rf::autoplay
