#pragma once
// The arms' paths carried from frame to frame. A turning arm's path is cheap
// to work out afresh; a sliding arm's, once its rhythm is known, is the same
// path a frame later shifted by the steps gone by, with only the steps newly
// in view worked out.
#include <array>
#include <vector>

#include "autoplay/forecast.h"
#include "autoplay/perception.h"

namespace rf::autoplay {

class ArmPaths {
 public:
  // Arm `i`'s shape at each of the coming `steps` steps, from the last look on.
  std::vector<Polar> Of(std::size_t i, const ArmTrack& a, int steps);
  // As Of, but kept here: good until the next call for arm `i` or Forget.
  const std::vector<Polar>& Path(std::size_t i, const ArmTrack& a, int steps);
  void Forget() { kept_ = {}; }

 private:
  struct Kept {
    bool repeats = false;  // a path that only shifts from look to look
    double t = 0;          // of the look it was worked out at
    double turn = 0, prevTurn = 0;
    std::vector<Polar> path;
  };
  std::array<Kept, kArms> kept_{};
};

}  // namespace rf::autoplay
