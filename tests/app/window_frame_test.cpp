// The frame time a window's loop hands the game.
#include <gtest/gtest.h>

#include "app/window_frame.h"

namespace {

TEST(FrameDelta, NearThePeriodIsOnePeriodAndAStallIsCapped) {
  constexpr double p = 1.0 / 60;
  struct Case {
    double measured, want;
  };
  for (auto c : {Case{p, p}, Case{p * 1.2, p}, Case{p * 0.8, p}, Case{p * 1.3, p * 1.3}, Case{p * 0.7, p * 0.7},
                 Case{0.1, 0.1}, Case{2.5, 0.1}, Case{0, 0}})
    EXPECT_DOUBLE_EQ(rf::app::FrameDelta(c.measured, p), c.want) << c.measured;
}

}  // namespace
