/*
 * Turns one look at the field into the turn for the coming frame: forecast, ring cut, free cells
 * and route run in that order, passing one forecast along.
 */
#include "autoplay/planner.h"

#include <algorithm>
#include <optional>

#include "autoplay/aim.h"
#include "autoplay/arc_mask.h"
#include "autoplay/free_cells.h"

namespace rf::autoplay {

Decision Decide(const Perception& seen, Sight& sight, float theta1, bool fingerDown, float maxTurnSpeed,
                FreeCellsMemo* memo, ArmPaths* paths, RouteMemo* route) {
  const int startBin = BinOf(theta1);
  KeepSoonestBalls(sight.balls);
  if (!WorthForecasting(sight)) {
    // No cells are marked this frame, so those in the memo must not be carried into the next.
    if (memo) memo->valid = false;
    return {};
  }
  Forecast fc = ForecastField(seen, sight, theta1, paths);
  const std::optional<RingCut> cut = ChooseRingCut(seen, sight, fc, theta1, startBin, maxTurnSpeed);
  if (cut) ExpectCut(*cut, sight, fc);
  MarkFreeCells(seen, sight, fc, memo);
  if (cut) HoldForCut(*cut, fc);
  // The plan looks one step past its horizon, and what it has seen ends at
  // kMaxHorizon + 1.
  fc.horizon = std::min(fc.horizon, kMaxHorizon);
  return PlanTurn(seen, sight, fc, theta1, startBin, fingerDown, maxTurnSpeed, route);
}

}  // namespace rf::autoplay
