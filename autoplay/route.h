#pragma once
// Planning the turn: the way through the free cells of the forecast, from
// the safest plan (wide margins, half speed) to the boldest, and from it the
// drag for the coming frame.
#include <algorithm>
#include <memory>

#include "autoplay/arc_mask.h"
#include "autoplay/forecast.h"
#include "autoplay/free_cells.h"
#include "autoplay/perception.h"

namespace rf::autoplay {

inline constexpr float kPlanSpeedShare = 0.85f;  // plans leave some of the top speed spare

// The cells the field may turn in one step at `share` of the top speed.
inline int CellsPerStep(float maxTurnSpeed, float share) {
  return std::max(1, static_cast<int>(maxTurnSpeed * share * kStep / kBinDeg));
}

struct Decision {
  float delta = 0;          // the field turn to ask for now, degrees
  bool needFinger = false;  // a turn is coming: have the finger down
  int holdSafe = 0;         // steps for which standing still is safe
  int horizon = 0;          // steps the plan looks ahead
};

// What a plan keeps for the next one: the way it found at each margin and
// speed (which the next plan takes over where it would only find the same
// again) and its search space. A plan without one searches afresh, with the
// same result.
class RouteMemo {
 public:
  RouteMemo();
  ~RouteMemo();
  RouteMemo(const RouteMemo&) = delete;
  RouteMemo& operator=(const RouteMemo&) = delete;
  // The next plan searches afresh.
  void Forget();

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// The field stands at `theta1` (cell `startBin`) in the coming step.
Decision PlanTurn(const Perception& seen, const Sight& sight, const Forecast& fc, float theta1, int startBin,
                  bool fingerDown, float maxTurnSpeed, RouteMemo* memo = nullptr);

}  // namespace rf::autoplay
