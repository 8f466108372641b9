// The route search's word-wide masks hold the same cells as the bitsets
// they are copied from, and turn them the same way.
#include "autoplay/cell_words.h"

#include <gtest/gtest.h>

#include <vector>

#include "autoplay/arc_mask.h"

namespace {

using namespace rf::autoplay;

// Copies each mask into words and compares every reading and turn of the copy with the same
// operation on the bitset. The rows put runs of cells where a word-wise version could slip: over
// the joins between words and over the circle's end.
TEST(CellWords, HoldAndTurnTheCellsOfTheirMask) {
  struct Row {
    const char* what;
    Mask mask;
  } rows[] = {
      {"none", Mask{}},
      {"all", ~Mask{}},
      {"the first cell", Cells(0, 1)},
      {"the last cell", Cells(kBins - 1, 1)},
      {"across the first word's end", Cells(60, 8)},
      {"across the second word's end", Cells(125, 6)},
      {"round the circle's end", Cells(kBins - 3, 7)},
      {"all but one", ~Cells(100, 1)},
  };
  for (const Row& r : rows) {
    const CellWords w = CellWords::Of(r.mask);
    EXPECT_EQ(w.ToMask(), r.mask) << r.what;
    EXPECT_EQ(w.None(), r.mask.none()) << r.what;
    for (int c = 0; c < kBins; ++c)
      EXPECT_EQ(w.Test(c), r.mask.test(static_cast<std::size_t>(c))) << r.what << c;
    // Cells 179 and 0 are neighbours on the circle but lie in different words, so a turn has to
    // carry between the last word and the first.
    EXPECT_EQ(RotL(w).ToMask(), RotL(r.mask)) << r.what;
    EXPECT_EQ(RotR(w).ToMask(), RotR(r.mask)) << r.what;
    EXPECT_EQ((~w).ToMask(), ~r.mask) << r.what;
    // Filled one cell at a time, this must equal the copy made from the whole mask at once.
    CellWords set;
    for (int c = 0; c < kBins; ++c)
      if (r.mask.test(static_cast<std::size_t>(c))) set.Set(c);
    EXPECT_EQ(set, w) << r.what;
  }
  EXPECT_EQ(CellWords::All().ToMask(), ~Mask{});
}

}  // namespace
