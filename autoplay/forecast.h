#pragma once
// Where things will be over the coming physics steps, if the field holds
// where it stands: the arms (turning or sliding), the cannon balls they fire,
// and the step at which each piece will be broken.
#include <algorithm>
#include <vector>

#include "autoplay/geometry.h"
#include "autoplay/perception.h"

namespace rf::autoplay {

inline constexpr double kStep = 1.0 / 60.0;  // one physics step
inline constexpr int kMaxHorizon = 300;      // steps looked ahead at most

// An arm's shape at each of the coming steps from `first` to `steps` - 1,
// counted from the last look.
std::vector<Polar> ArmPath(const ArmTrack& a, int steps, int first = 0);
// As ArmPath, added to the end of `path`.
void AppendArmPath(const ArmTrack& a, int steps, int first, std::vector<Polar>& path);
// Whether the arm slides back and forth in a rhythm that its path follows
// all the way: the path is then the same from look to look, only shifted.
bool SlideRepeats(const ArmTrack& a);
// The middle of an arm `ahead` seconds after the last look.
eng::Vec2 CentreAt(const ArmTrack& a, double ahead);
// Where a cannon ball fired `fireAhead` seconds from now is once it has flown
// `flown` units: it leaves the arm's end and flies straight the way the arm
// points, which for a sideways-shifted arm is not away from the centre.
eng::Vec2 ShotAt(const ArmTrack& a, double fireAhead, float flown);

// The first step from `first` to `last` at which `test` holds, for a test
// that holds from some step on (a piece only shrinks), found by halving;
// last + 1 for none.
template <typename Test>
int FirstStepFrom(int first, int last, Test test) {
  int lo = first, hi = last + 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (test(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// A piece's size `when` seconds ahead, as a share of its size now.
inline float SizeFactor(const Piece& p, double when) {
  return p.scale > 1e-6f ? p.size.At(std::max(0.0, when)) / p.scale : 0.0f;
}

// The step at which each piece will be broken (by a breaker it shrinks into,
// or by a cannon ball fired at a suck-in) if the field holds at `theta`;
// a full ring then has a hole where the arm will meet it. Never is INT_MAX.
// Adds the steps at which the cannons will fire to `fires`, in order.
std::vector<int> PredictBreaks(const Perception& seen, const Sight& sight, float theta, std::vector<int>& fires);

}  // namespace rf::autoplay
