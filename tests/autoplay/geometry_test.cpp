// Polar shapes as the player reads them off the field: directions wrapped
// into one turn, and a polygon's nearest and furthest reach and its arc.
#include "autoplay/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace rf::autoplay;

TEST(Geometry, Wrap180KeepsOneTurnWithTheHalfTurnAtItsTop) {
  struct Row {
    float in, out;
  } rows[] = {{0, 0},       {179.5f, 179.5f}, {-179.5f, -179.5f}, {180, 180},  {-180, 180},
              {181, -179},  {-181, 179},      {360, 0},           {540, 180},  {-540, 180},
              {719, -1},    {-719, 1}};
  for (const Row& r : rows) EXPECT_EQ(Wrap180(r.in), r.out) << r.in;
}

TEST(Geometry, PolygonReachAndArc) {
  // The nearest point of this square lies on the edge that closes it, from
  // the last corner back to the first.
  const Polar side = OfPolygon({{1, -1}, {3, -1}, {3, 1}, {1, 1}});
  ASSERT_TRUE(side.valid);
  EXPECT_FLOAT_EQ(side.r0, 1.0f);
  EXPECT_FLOAT_EQ(side.r1, std::sqrt(10.0f));
  EXPECT_NEAR(side.a0, 45.0f, 1e-4f);
  EXPECT_NEAR(side.a1, 135.0f, 1e-4f);
  EXPECT_FALSE(side.Full());

  // Round the centre: all round, from the centre out.
  const Polar round = OfPolygon({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
  ASSERT_TRUE(round.valid);
  EXPECT_EQ(round.r0, 0.0f);
  EXPECT_TRUE(round.Full());

  EXPECT_FALSE(OfPolygon({{1, 1}, {2, 2}}).valid);
}

}  // namespace
