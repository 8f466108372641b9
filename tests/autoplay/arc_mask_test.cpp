// The cells of the field's turn and the polar shapes the player reads the
// field in: pure pieces of the built-in player, checked against tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "autoplay/arc_mask.h"
#include "autoplay/geometry.h"

namespace {

using namespace rf::autoplay;

std::vector<int> Cleared(const Mask& m) {
  std::vector<int> out;
  for (int b = 0; b < kBins; ++b)
    if (!m.test(static_cast<std::size_t>(b))) out.push_back(b);
  return out;
}

TEST(ArcMask, CellsWrapRound) {
  struct Row {
    int bin, wrapped;
  } rows[] = {{0, 0}, {179, 179}, {180, 0}, {-1, 179}, {-181, 179}, {361, 1}};
  for (const Row& r : rows) EXPECT_EQ(WrapBin(r.bin), r.wrapped) << r.bin;
  EXPECT_EQ(BinOf(0.9f), 0);
  EXPECT_EQ(BinOf(1.1f), 1);
  EXPECT_EQ(BinOf(-2.0f), 179);
  EXPECT_EQ(BinOf(360.0f), 0);
  EXPECT_EQ(BinDistance(1, 179), 2);
  EXPECT_EQ(BinDistance(0, 90), 90);
  EXPECT_FLOAT_EQ(BinAngle(45), 90.0f);
}

TEST(ArcMask, ClearArcClearsEveryCellItMeets) {
  struct Row {
    float lo, hi;
    std::vector<int> cleared;
  } rows[] = {
      {0.0f, 0.0f, {0}},              // a point: its own cell
      {0.0f, 2.0f, {0, 1}},           // up to the next cell's centre
      {0.5f, 1.5f, {0, 1}},           // meets the cells either side of 1 degree
      {-2.0f, 2.0f, {0, 1, 179}},     // across zero
      {357.0f, 363.0f, {0, 1, 179}},  // the same, a turn on
      {-358.0f, -356.0f, {1, 2}},     // a turn back
      {350.0f, 370.0f, {0, 1, 2, 3, 4, 5, 175, 176, 177, 178, 179}},
  };
  for (const Row& r : rows) {
    Mask m;
    m.set();
    ClearArc(m, r.lo, r.hi);
    EXPECT_EQ(Cleared(m), r.cleared) << r.lo << " to " << r.hi;
  }
  Mask all;
  all.set();
  ClearArc(all, 0.0f, 360.0f - kBinDeg);
  EXPECT_TRUE(all.none());
  // Arcs of every length, either side of the turn's end, as cell by cell.
  for (float lo : {-200.0f, -1.3f, 3.0f, 181.0f, 359.0f}) {
    for (float len = 0.0f; len < 360.0f; len += 7.3f) {
      Mask m;
      m.set();
      ClearArc(m, lo, lo + len);
      Mask cellByCell;
      cellByCell.set();
      const int a = static_cast<int>(std::floor((lo + kBinDeg * 0.5f) / kBinDeg));
      const int b = static_cast<int>(std::ceil((lo + len - kBinDeg * 0.5f) / kBinDeg));
      if (len < 360.0f - kBinDeg)
        for (int i = a; i <= b; ++i) cellByCell.reset(static_cast<std::size_t>(WrapBin(i)));
      else
        cellByCell.reset();
      EXPECT_EQ(m, cellByCell) << lo << " to " << lo + len;
    }
  }
}

TEST(ArcMask, RotationsTurnByOneCellAndWrap) {
  Mask m;
  m.set(0);
  m.set(179);
  EXPECT_TRUE(RotL(m).test(1) && RotL(m).test(0) && RotL(m).count() == 2);
  EXPECT_TRUE(RotR(m).test(178) && RotR(m).test(179) && RotR(m).count() == 2);
}

TEST(ArcMask, WindowKeepsOnlyTheCellsNearItsCentre) {
  Mask w = Window(90.0f, 4.0f);  // the cells wholly within 86 to 94 degrees
  std::vector<int> kept;
  for (int b = 0; b < kBins; ++b)
    if (w.test(static_cast<std::size_t>(b))) kept.push_back(b);
  EXPECT_EQ(kept, (std::vector<int>{44, 45, 46}));
}

TEST(Polar, ShapesSeenFromTheCentre) {
  // A unit circle three units out along +x: 90 degrees, give or take asin(1/3).
  Polar c = OfCircle({3, 0}, 1);
  EXPECT_FLOAT_EQ(c.r0, 2);
  EXPECT_FLOAT_EQ(c.r1, 4);
  EXPECT_NEAR(MidOf(c), 90.0f, 1e-4f);
  EXPECT_NEAR(c.a1 - c.a0, 2 * 19.4712f, 1e-3f);
  // Around the centre: all round.
  EXPECT_TRUE(OfCircle({0.5f, 0}, 1).Full());
  EXPECT_TRUE(OfPolygon({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}).Full());
  // A square ahead along +z, from 45 degrees left to 45 right.
  Polar sq = OfPolygon({{-1, 1}, {1, 1}, {1, 3}, {-1, 3}});
  EXPECT_NEAR(sq.a0, -45.0f, 1e-4f);
  EXPECT_NEAR(sq.a1, 45.0f, 1e-4f);
  EXPECT_FLOAT_EQ(sq.r0, 1);
  // Merged across the back (+-180): the short way round.
  Polar a = OfCircle({-0.1f, -5}, 1), b = OfCircle({0.1f, -5}, 1);
  Merge(a, b);
  EXPECT_LT(a.a1 - a.a0, 30.0f);
  EXPECT_NEAR(Wrap180(MidOf(a)), 180.0f, 1e-3f);
}

}  // namespace
