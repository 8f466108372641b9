#pragma once
// The fixed-step physics clock: a frame's scaled time goes into an accumulator,
// and whole physics steps are taken out of it.

namespace eng {

struct FixedSteps {
  int steps = 0;            // physics steps this frame runs
  double accumulator = 0;   // what is carried into the next frame, within [0, step]
};

// At most maxSteps steps run; the remainder is then capped at one step, so a
// stalled frame does not leave a debt that later frames try to catch up on.
// A remainder a hair short of a step still counts as one, so that rounding in
// the summed frame times does not drop a step.
FixedSteps PlanFixedSteps(double accumulator, float scaledFrameTime, float step, int maxSteps);

}  // namespace eng
