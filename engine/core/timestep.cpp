/*
 * Splits frame time into whole steps and a remainder: 0.05 seconds at step 0.02 gives 2 steps and
 * carries 0.01.
 */
#include "engine/core/timestep.h"

namespace eng {

FixedSteps PlanFixedSteps(double accumulator, float scaledFrameTime, float step, int maxSteps) {
  FixedSteps out;
  out.accumulator = accumulator + scaledFrameTime;
  const double whole = step;
  while (out.accumulator + 1e-9 >= whole && out.steps < maxSteps) {
    out.accumulator -= whole;
    ++out.steps;
  }
  if (out.accumulator > whole) out.accumulator = whole;
  // The 1e-9 tolerance can leave a tiny negative remainder.
  if (out.accumulator < 0) out.accumulator = 0;
  return out;
}

}  // namespace eng
