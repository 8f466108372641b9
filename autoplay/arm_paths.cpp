#include "autoplay/arm_paths.h"

#include <cmath>
#include <utility>

namespace rf::autoplay {

const std::vector<Polar>& ArmPaths::Path(std::size_t i, const ArmTrack& a, int steps) {
  Kept& k = kept_[i];
  const bool repeats = SlideRepeats(a);
  const double t = a.history.empty() ? 0.0 : a.history.back().t;
  if (repeats && k.repeats && k.turn == a.turns.back() && k.prevTurn == a.turns[a.turns.size() - 2] &&
      static_cast<int>(k.path.size()) == steps) {
    const long shift = std::lround((t - k.t) / kStep);
    if (shift >= 1 && shift < steps && std::fabs(t - k.t - static_cast<double>(shift) * kStep) < 1e-6) {
      const int s = static_cast<int>(shift);
      k.path.erase(k.path.begin(), k.path.begin() + s);
      AppendArmPath(a, steps, steps - s, k.path);
      k.t = t;
      return k.path;
    }
  }
  // Worked out afresh, in the room the last path had.
  k.repeats = repeats;
  k.path.clear();
  AppendArmPath(a, steps, 0, k.path);
  if (repeats) {
    k.t = t;
    k.turn = a.turns.back();
    k.prevTurn = a.turns[a.turns.size() - 2];
  }
  return k.path;
}

std::vector<Polar> ArmPaths::Of(std::size_t i, const ArmTrack& a, int steps) {
  const std::vector<Polar>& path = Path(i, a, steps);
  // A path that does not carry over is handed over whole, not copied.
  if (!kept_[i].repeats) return std::move(kept_[i].path);
  return path;
}

}  // namespace rf::autoplay
