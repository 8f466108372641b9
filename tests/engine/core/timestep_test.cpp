/*
 * Runs a table of cases through eng::PlanFixedSteps, checking how old remainder plus frame time
 * splits into whole steps and a new remainder.
 */
#include "engine/core/timestep.h"

#include <gtest/gtest.h>

namespace {

constexpr float kStep = 1.0f / 60.0f;

TEST(PlanFixedSteps, TakesWholeStepsAndKeepsTheRemainderWithinOneStep) {
  struct Case {
    const char* name;
    double accumulator;
    float frameTime;  // already scaled
    int maxSteps;
    int steps;
    double left;
  };
  // Taken from the float so that the exact upper bound below holds: 1.0 / 60 in double is about
  // 9e-10 smaller, and a kept full step could exceed it.
  const double step = kStep;
  const Case cases[] = {
      {"a frame of one step", 0, kStep, 4, 1, 0},
      {"a 30 Hz frame takes two", 0, 2 * kStep, 4, 2, 0},
      {"half a step waits", 0, kStep / 2, 4, 0, step / 2},
      {"two halves make one", step / 2, kStep / 2, 4, 1, 0},
      {"paused time runs nothing and keeps the remainder", step / 3, 0, 4, 0, step / 3},
      {"a hair short still counts", step - 5e-10, 0, 4, 1, 0},
      {"a stall stops at the cap and keeps one step", 0, 10 * kStep, 4, 4, step},
      {"no steps allowed keeps one step", 0, 3 * kStep, 0, 0, step},
  };
  for (const Case& c : cases) {
    eng::FixedSteps got = eng::PlanFixedSteps(c.accumulator, c.frameTime, kStep, c.maxSteps);
    EXPECT_EQ(got.steps, c.steps) << c.name;
    EXPECT_NEAR(got.accumulator, c.left, 1e-9) << c.name;
    // The tolerance above would accept -5e-10, which is what the hair-short case leaves after
    // subtracting a step.
    EXPECT_GE(got.accumulator, 0) << c.name;
    EXPECT_LE(got.accumulator, step) << c.name;
  }
}

}  // namespace
