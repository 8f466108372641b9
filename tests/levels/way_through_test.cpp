// Field turns that let a wave pass the arms.
#include "levels/way_through.h"

#include <gtest/gtest.h>

#include <vector>

namespace rf {
namespace {

Level OneRow(const char* text, std::array<bool, kArms> arms) {
  return Level{.players = arms, .pattern = {ParseRow(text).value()}};
}

TEST(WayThrough, ClearTurnsFollowTheArmGeometry) {
  struct Case {
    const char* row;
    std::array<bool, kArms> arms;
    std::vector<int> clear;
  };
  const std::vector<Case> cases = {
      // Arm 0 faces column -k: the block at 3..5 is dodged unless turned by 3, 4 or 5.
      {"...www..", {true, false, false, false}, {0, 1, 2, 6, 7}},
      // Arms 0 and 2 need an opposite pair of free columns.
      {"ww..ww..", {true, false, true, false}, {1, 2, 5, 6}},
      {"wwww....", {true, false, true, false}, {}},
      // Arm 1 stands at column 2 - k, arm 3 at 6 - k.
      {".w......", {false, true, false, false}, {0, 2, 3, 4, 5, 6, 7}},
      {"w.w.w.w.", {true, true, true, true}, {1, 3, 5, 7}},
      {"wwwwwwww", {true, false, false, false}, {}},
      // An enemy stays out on the ring; unbreakable and kill-ball rings block.
      {"a.......", {true, false, false, false}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"us......", {true, false, false, false}, {1, 2, 3, 4, 5, 6}},
      // No arm at all: nothing to hit.
      {"wwwwwwww", {false, false, false, false}, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(ClearTurns(OneRow(c.row, c.arms), 0), c.clear) << c.row;
}

TEST(WayThrough, OpenTurnsAvoidOnlyUnbreakableSegments) {
  EXPECT_EQ(OpenTurns(OneRow("uuuwuuuw", {true, false, false, false}), 0), (std::vector<int>{1, 5}));
  EXPECT_EQ(OpenTurns(OneRow("uuuwuuuw", {true, false, true, false}), 0), (std::vector<int>{1, 5}));
  EXPECT_TRUE(OpenTurns(OneRow("uuuuuuuu", {true, false, false, false}), 0).empty());
  EXPECT_EQ(OpenTurns(OneRow("wwwwwwww", {true, false, false, false}), 0).size(), 8u);
}

TEST(WayThrough, RowsOutsideTheGridHaveNoTurns) {
  const Level level = OneRow("w.......", {true, false, false, false});
  EXPECT_TRUE(ClearTurns(level, -1).empty());
  EXPECT_TRUE(ClearTurns(level, 1).empty());
  EXPECT_TRUE(OpenTurns(level, 1).empty());
}

TEST(WayThrough, ColumnsAndDistances) {
  EXPECT_EQ(ColumnAtArm(0, 0), 0);
  EXPECT_EQ(ColumnAtArm(0, 1), 7);
  EXPECT_EQ(ColumnAtArm(3, 0), 6);
  EXPECT_EQ(ColumnAtArm(2, 5), 7);
  EXPECT_EQ(ColumnAtArm(1, -3), 5);
  EXPECT_EQ(TurnDistance(0, 4), 4);
  EXPECT_EQ(TurnDistance(1, 7), 2);
  EXPECT_EQ(TurnDistance(7, 1), 2);
  EXPECT_EQ(TurnDistance(3, 3), 0);
}

}  // namespace
}  // namespace rf
