// The catalogue against its level table, six reference grids, and the
// rules its data keeps.
#include "levels/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "levels/start_modifiers.h"
#include "levels/way_through.h"

namespace rf {
namespace {

// Writes one digit per arm, arm 0 first, so {true, false, true, false} becomes "1010". The table's
// arms and breakers columns use this form.
std::string Flags(const std::array<bool, kArms>& flags) {
  std::string s;
  for (bool f : flags) s += f ? '1' : '0';
  return s;
}

// A missing list and an empty list both give "", so the table cannot tell them apart.
// RulesTheTableDoesNotShow checks that difference.
std::string ModifierNames(const Level& level) {
  std::string s;
  if (!level.onStart) return s;
  for (const StartModifier& m : *level.onStart) {
    if (!s.empty()) s += " + ";
    s += m.name;
  }
  return s;
}

// "w 25, p 18": cells per letter, in code order.
std::string PieceSummary(const Level& level) {
  // The braces zero the counters before counting. Each code is used directly as an array index, so
  // a pattern may hold only codes from 0 to kCount - 1. Empty cells are counted under code 0, but
  // the loop below starts at 1 and leaves them out.
  std::array<int, piece::kCount> n{};
  for (const Level::Row& row : level.pattern)
    for (PieceCode code : row) ++n[static_cast<std::size_t>(code)];
  std::string s;
  for (PieceCode code = 1; code < piece::kCount; ++code) {
    const int k = n[static_cast<std::size_t>(code)];
    if (k == 0) continue;
    if (!s.empty()) s += ", ";
    s += PieceLetter(code);
    s += ' ' + std::to_string(k);
  }
  return s;
}

// Expected values for one level, in the text forms that Flags, ModifierNames and PieceSummary
// produce. A change to the output of one of those helpers means rewriting the matching column.
struct TableRow {
  int index;
  float speed;
  const char* arms;
  float turn;
  const char* modifiers;  // joined with " + ", "" for none
  float delayBase;
  const char* breakers;
  int waves;
  int count;
  const char* pieces;
};

// Waves and count differ where a wave has no ordinary piece or holds enemies. Level 17 has 21
// waves and a count of 17, because four waves are pauses. Level 82 has 5 waves and a count of 7:
// three waves with segments give 3, and its four enemies add 4.
constexpr TableRow kTable[] = {
    {0, 0.25f, "1000", 0, "", 0.6f, "0000", 6, 6, "w 18"},
    {1, 0.45f, "1000", 0, "", 0.6f, "0000", 11, 11, "w 55"},
    {2, 0.45f, "1000", 0, "", 0.6f, "0000", 10, 10, "w 41"},
    {3, 0.6f, "1010", 0, "", 0.6f, "0000", 20, 20, "c 37"},
    {4, 0.45f, "1010", 0, "", 0.6f, "0000", 13, 13, "w 52"},
    {5, 0.45f, "1010", 0, "", 0.6f, "0000", 13, 13, "w 19"},
    {6, 0.45f, "1100", 0, "", 0.6f, "0000", 9, 9, "w 17"},
    {7, 0.45f, "1000", 100, "", 0.6f, "0000", 8, 8, "w 24"},
    {8, 0.45f, "1000", -100, "", 0.6f, "0000", 8, 8, "w 24"},
    {9, 0.45f, "1010", 100, "", 0.6f, "0000", 13, 13, "w 19"},
    {10, 0.6f, "1000", 0, "", 0.6f, "0000", 21, 21, "c 65"},
    {11, 0.6f, "1000", 0, "", 0.6f, "0000", 16, 16, "e 63"},
    {12, 0.6f, "1000", 0, "", 0.6f, "0000", 10, 10, "e 50"},
    {13, 0.6f, "1000", 0, "", 0.6f, "0000", 8, 8, "e 36"},
    {14, 0.6f, "1000", 0, "", 0.6f, "0000", 14, 14, "e 84"},
    {15, 0.6f, "1000", 0, "", 0.6f, "0000", 8, 8, "e 40"},
    {16, 0.6f, "1010", 0, "", 0.6f, "0000", 13, 13, "e 19"},
    {17, 0.8f, "1000", 0, "", 0.6f, "0000", 21, 17, "p 46"},
    {18, 0.8f, "1000", 0, "", 0.6f, "0000", 15, 14, "w 25, p 18"},
    {19, 0.8f, "1010", 0, "", 0.6f, "0000", 10, 10, "p 20"},
    {20, 0.45f, "1000", 30, "", 0.6f, "0000", 11, 11, "c 66"},
    {21, 0.6f, "1000", 0, "MakeLong", 0.6f, "0000", 9, 5, "p 22"},
    {22, 0.6f, "1000", 0, "MakeLong", 0.6f, "0000", 11, 11, "w 22"},
    {23, 0.6f, "1000", 0, "MakeLonger", 0.6f, "0000", 13, 13, "w 13"},
    {24, 0.6f, "1010", 0, "MakeLong", 0.6f, "0000", 16, 16, "c 27"},
    {25, 0.6f, "1010", 0, "MakeLong", 0.6f, "0000", 16, 16, "c 64"},
    {26, 0.45f, "1000", 30, "MakeLong", 0.6f, "0000", 8, 8, "c 24"},
    {27, 0.45f, "1010", 30, "MakeLong", 0.6f, "0000", 8, 8, "c 16"},
    {28, 0.45f, "1000", 0, "OffsetLong", 0.6f, "0000", 8, 8, "w 24"},
    {29, 0.45f, "1000", 0, "OffsetLong", 0.6f, "0000", 8, 8, "w 40"},
    {30, 0.2f, "1010", 0, "OffsetLong", 0.6f, "0000", 7, 7, "w 14"},
    {31, 0.45f, "1010", 30, "", 0.6f, "0000", 11, 11, "c 66"},
    {32, 0.45f, "1000", 0, "MoveInOut", 0.6f, "0000", 13, 13, "w 19"},
    {33, 0.45f, "1010", 0, "MoveInOut", 0.6f, "0000", 13, 13, "w 19"},
    {34, 0.45f, "1000", 0, "MoveInOut", 0.6f, "0000", 11, 11, "c 44"},
    {35, 0.45f, "1000", 0, "EnableCannon", 0.6f, "0000", 12, 12, "w 70"},
    {36, 0.45f, "1000", 30, "EnableCannon", 0.6f, "0000", 17, 17, "w 60"},
    {37, 0.45f, "1010", -30, "EnableCannon", 0.6f, "0000", 17, 17, "w 60"},
    {38, 0.45f, "1110", 30, "EnableCannon", 0.6f, "0000", 12, 12, "w 40"},
    {39, 0.2f, "1000", 0, "", 0.6f, "0010", 11, 11, "w 53"},
    {40, 0.2f, "1000", 30, "", 0.6f, "0010", 14, 14, "w 91"},
    {41, 0.2f, "1000", 30, "", 0.45f, "1000", 11, 11, "w 88"},
    {42, 0.45f, "0101", 0, "", 0.45f, "1010", 11, 11, "w 88"},
    {43, 0.45f, "1000", 0, "", 0.3f, "0000", 16, 16, "w 32"},
    {44, 0.45f, "1000", 0, "", 0.3f, "0000", 17, 17, "w 51"},
    {45, 0.45f, "1000", 0, "", 0.3f, "0000", 16, 16, "w 32"},
    {46, 0.45f, "1000", 0, "", 0.3f, "0000", 14, 14, "w 56"},
    {47, 0.45f, "1000", 0, "", 0.06f, "0000", 28, 28, "w 84"},
    {48, 0.45f, "1000", 0, "", 0.06f, "0000", 36, 36, "w 108"},
    {49, 0.45f, "1000", 0, "", 0.06f, "0000", 35, 21, "w 126"},
    {50, 0.45f, "1000", 0, "", 0.6f, "0000", 8, 5, "p 7, s 2"},
    {51, 0.45f, "1000", 0, "", 0.6f, "0000", 17, 16, "p 16, s 3"},
    {52, 0.45f, "1010", 0, "", 0.6f, "0000", 21, 21, "p 30, s 3"},
    {53, 0.45f, "1101", 0, "", 0.6f, "0000", 14, 14, "w 1, p 19, s 3"},
    {54, 0.45f, "1000", 0, "", 0.6f, "0000", 18, 18, "w 54, s 8"},
    {55, 0.45f, "1000", 0, "MoveLeftRight", 0.6f, "0000", 13, 13, "w 19"},
    {56, 0.45f, "1000", 0, "MoveLeftRightOffset", 0.6f, "0000", 13, 13, "w 19"},
    {57, 0.45f, "1010", 0, "MoveLeftRightOffset", 0.6f, "0000", 13, 13, "w 19"},
    {58, 0.45f, "1000", 0, "MoveDiagonal", 0.6f, "0000", 13, 13, "p 19"},
    {59, 0.45f, "1010", 0, "MoveDiagonal", 0.6f, "0000", 13, 13, "w 19"},
    {60, 0.2f, "1111", 0, "MoveDiagonal", 0.6f, "0000", 13, 13, "p 19"},
    {61, 0.2f, "1000", 0, "MoveLeftRight + EnableCannon", 0.6f, "0000", 18, 18, "w 61"},
    {62, 0.45f, "1000", 0, "", 0.6f, "0000", 13, 13, "c 26, s 4"},
    {63, 0.2f, "1000", 30, "MoveInOutLittle", 0.6f, "0010", 14, 14, "w 91"},
    {64, 0.2f, "1000", 30, "MoveInOutLittle", 0.45f, "1000", 11, 11, "w 88"},
    {65, 0.2f, "1000", 30, "MoveLeftRight", 0.6f, "0010", 14, 14, "w 91"},
    {66, 0.2f, "1000", 30, "MoveLeftRight", 0.45f, "1000", 11, 11, "w 88"},
    {67, 0.45f, "1010", 0, "MoveDiagonal", 0.6f, "0000", 13, 13, "c 26"},
    {68, 0.45f, "1010", 0, "MoveDiagonal", 0.6f, "0000", 13, 13, "c 26, s 4"},
    {69, 0.6f, "1000", 0, "", 0.6f, "0000", 13, 13, "e 19, s 4"},
    {70, 0.45f, "1000", 100, "", 0.6f, "0000", 9, 5, "p 30"},
    {71, 0.45f, "1010", 100, "", 0.6f, "0000", 9, 5, "p 20"},
    {72, 0.2f, "1010", 0, "", 0.6f, "0000", 10, 9, "p 9, s 4"},
    {73, 0.45f, "1000", 0, "EnableCannon", 0.6f, "0000", 12, 12, "w 33, u 24"},
    {74, 0.45f, "1000", 0, "EnableCannon", 0.6f, "0000", 12, 12, "w 23, u 34"},
    {75, 0.45f, "1000", 0, "EnableCannon", 0.6f, "0000", 19, 15, "w 10, p 40, u 30"},
    {76, 0.2f, "1000", 30, "EnableCannon", 0.6f, "0000", 12, 12, "w 33, u 24"},
    {77, 0.2f, "1000", 0, "", 0.6f, "0010", 14, 14, "w 45, u 12"},
    {78, 0.2f, "1000", 0, "", 0.6f, "0010", 14, 14, "w 32, u 25"},
    {79, 0.2f, "1000", 30, "", 0.6f, "0010", 8, 8, "w 32, u 32"},
    {80, 0.45f, "1000", 0, "EnableCannon", 0.6f, "0000", 4, 2, "w 2, a 1"},
    {81, 0.45f, "1000", 0, "EnableCannon", 0.6f, "0000", 20, 20, "w 66, a 3"},
    {82, 0.45f, "1000", 0, "EnableCannon", 0.6f, "0000", 5, 7, "w 6, a 4"},
    {83, 0.45f, "1000", 0, "MakeWide", 0.6f, "0000", 9, 5, "p 22"},
    {84, 0.45f, "1000", 0, "MakeWide", 0.6f, "0000", 11, 11, "w 22"},
    {85, 0.6f, "1000", 0, "MakeWide", 0.6f, "0000", 13, 13, "w 13"},
    {86, 0.45f, "1000", 0, "MakeWide + OffsetLong", 0.6f, "0000", 11, 11, "w 22"},
    {87, 0.45f, "1000", 100, "MakeWide + OffsetLong", 0.6f, "0000", 11, 11, "w 22"},
    {88, 0.45f, "1000", 0, "MakeWide + MoveInOut", 0.6f, "0000", 13, 13, "w 19"},
    {89, 0.45f, "1010", 0, "MakeWide + MoveInOut", 0.6f, "0000", 13, 13, "w 19"},
    {90, 0.45f, "1000", 0, "EnableCannon + MoveLeftRight", 0.6f, "0000", 9, 10, "w 24, a 3"},
    {91, 0.45f, "1000", 0, "", 0.6f, "0000", 9, 7, "m 24"},
    {92, 0.45f, "1000", 0, "", 0.6f, "0000", 15, 15, "m 60"},
    {93, 0.45f, "1000", 100, "", 0.6f, "0000", 6, 6, "m 24"},
    {94, 0.45f, "1000", 0, "", 0.6f, "0000", 15, 15, "w 14, m 46"},
    {95, 0.45f, "1000", 0, "EnableCannon + MoveLeftRight", 0.6f, "0000", 10, 10, "w 30, m 30"},
    {96, 0.2f, "1000", 0, "", 0.3f, "0010", 14, 14, "w 32, u 25"},
    {97, 0.2f, "1000", 0, "", 0.3f, "0010", 14, 14, "w 23, u 25, m 21"},
    {98, 0.45f, "1010", 0, "EnableCannon + MoveLeftRight", 0.6f, "0000", 12, 12, "w 48"},
    {99, 0.45f, "1010", 0, "EnableCannon + MoveLeftRight", 0.6f, "0000", 16, 16, "w 50, a 3"},
};

TEST(Catalogue, MatchesTheLevelTable) {
  const std::vector<Level>& levels = Levels();
  // Fatal on purpose: the loop indexes the catalogue by the table's index, so a shorter catalogue
  // would be read past its end.
  ASSERT_EQ(levels.size(), std::size(kTable));
  for (const TableRow& want : kTable) {
    SCOPED_TRACE("level " + std::to_string(want.index));
    const Level& level = levels[static_cast<std::size_t>(want.index)];
    // Floats are compared exactly, with no tolerance. It works while the table's literal rounds to
    // the very float the level holds, so a speed worked out by arithmetic could fail here even
    // when it prints the same.
    EXPECT_EQ(level.speed, want.speed);
    EXPECT_EQ(Flags(level.players), want.arms);
    EXPECT_EQ(level.rotating, want.turn);
    EXPECT_EQ(ModifierNames(level), want.modifiers);
    EXPECT_EQ(level.spawnWallDelayBase, want.delayBase);
    EXPECT_EQ(Flags(level.breakers), want.breakers);
    EXPECT_EQ(level.Waves(), want.waves);
    EXPECT_EQ(LevelCount(level), want.count);
    EXPECT_EQ(PieceSummary(level), want.pieces);
  }
}

// The views do not own their text. They point at string literals, which live as long as the
// program, so rows must not be filled from temporary strings.
struct FullGrid {
  int index;
  std::vector<std::string_view> rows;
};

TEST(Catalogue, TheSixReferenceGridsCellByCell) {
  const std::string_view ring = "wwwwwwww";
  // Level 48: nine shapes, each four waves deep.
  std::vector<std::string_view> thick;
  // Each shape is appended four times in a row, giving 9 x 4 = 36 rows. With three segments in
  // each, that makes 108, matching "w 108" in the table's row for level 48.
  for (std::string_view shape : {".....www", "ww.....w", ".www....", "ww.....w", ".....www", "...www..",
                                 ".....www", "ww.....w", ".www...."})
    thick.insert(thick.end(), 4, shape);

  const std::vector<FullGrid> grids = {
      {0, {"...www..", ".....www", "w.....ww", "ww.....w", ".www....", "...www.."}},
      {7, {".....www", "ww.....w", ".www....", "...www..", ".....www", "w.....ww", "ww.....w", ".www...."}},
      {42, std::vector<std::string_view>(11, ring)},
      {61,
       {".w......", "...w....", ring, ".w......", ".....w..", ring, ".......w", ".w......", ring, ".w......",
        ".......w", ring, ".......w", ".w......", ring, "...w..w.", ".w......", ring}},
      {48, thick},
      {99,
       {".ww..a..", "...a....", "......a.", "........", "ww..ww..", "..ww..ww", "ww..ww..", "..ww..ww",
        "ww..ww..", "..ww..ww", "ww..ww..", "..ww..ww", "ww..ww..", "..ww..ww", "ww..ww..", "..ww..ww"}},
  };
  for (const FullGrid& grid : grids) {
    SCOPED_TRACE("level " + std::to_string(grid.index));
    const Level& level = Levels()[static_cast<std::size_t>(grid.index)];
    // The row loop indexes the pattern by the expected grid's size, so the sizes must agree first.
    // A mismatch ends the whole test, and the grids after it are not compared.
    ASSERT_EQ(level.pattern.size(), grid.rows.size());
    for (std::size_t r = 0; r < grid.rows.size(); ++r)
      EXPECT_EQ(RowText(level.pattern[r]), grid.rows[r]) << "wave " << r;
  }
}

TEST(Catalogue, RulesTheTableDoesNotShow) {
  // Levels whose modifier list is absent, not merely empty. Level 39 is left out although its
  // table entry is "" too, because it carries an empty list.
  const std::set<int> nullModifiers = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                       12, 13, 14, 15, 16, 17, 18, 19, 20, 31, 62, 69};
  // Levels with at least one wave of nothing but empty cells. Such a wave adds to Waves() but not
  // to LevelCount.
  const std::set<int> withPauses = {17, 18, 21, 49, 50, 70, 71, 72, 75, 80, 81, 83, 91, 99};
  // Codes the catalogue may contain. The letters b, l and t are valid in a row but appear in no
  // level, so using one in a new level means adding it here.
  const std::set<PieceCode> used = {piece::none, piece::w, piece::e, piece::c, piece::p,
                                    piece::s,    piece::u, piece::a, piece::m};
  const std::vector<Level>& levels = Levels();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    const Level& level = levels[i];
    const int index = static_cast<int>(i);
    // Compares two booleans, so it fails both ways: when a listed level gains a list and when an
    // unlisted one loses its own. The pause check at the end of the loop works the same way.
    EXPECT_EQ(!level.onStart.has_value(), nullModifiers.count(index) == 1);
    int pauses = 0;
    for (const Level::Row& row : level.pattern) {
      if (std::all_of(row.begin(), row.end(), [](PieceCode c) { return c == piece::none; })) ++pauses;
      for (PieceCode code : row) EXPECT_EQ(used.count(code), 1u) << "code " << code;
    }
    EXPECT_EQ(pauses > 0, withPauses.count(index) == 1);
  }
}

// Getting here at all means every grid row parsed: a bad row stops the build of
// the catalogue with its text.
TEST(Catalogue, SizeAndScoreTotals) {
  EXPECT_EQ(Levels().size(), 100u);
  EXPECT_EQ(GetLastLevelIndex(), 99);
  EXPECT_EQ(GetMaxTotalScore(), 6252);
  // Built once: the same object every time.
  EXPECT_EQ(&Levels(), &Levels());
}

// A breaker on any arm slot is enough, whether or not that slot is an active arm: level 42 has
// arms "0101" and breakers "1010". One test below uses this to skip levels, the other to demand
// that a blocked wave belongs to such a level.
bool OpenedByCannonOrBreaker(const Level& level) {
  return HasModifier(level, modifiers::EnableCannon) ||
         std::any_of(level.breakers.begin(), level.breakers.end(), [](bool b) { return b; });
}

// The list is tested before it is dereferenced, so a level without one gives false, as does an
// empty list. One sliding modifier among several is enough.
bool Slides(const Level& level) {
  return level.onStart && std::any_of(level.onStart->begin(), level.onStart->end(),
                                      [](const StartModifier& m) { return modifiers::Slides(m); });
}

// True when the two lists have a turn in common. An empty list shares nothing, so a wave with no
// clear turn fails this check as well as the one for an empty result.
bool ShareTurn(const std::vector<int>& a, const std::vector<int>& b) {
  return std::any_of(a.begin(), a.end(), [&](int k) { return std::find(b.begin(), b.end(), k) != b.end(); });
}

// Tries each pair and keeps the shortest distance. If either list is empty the loops never run and
// kSectors comes back, which is not a real distance, so callers have to rule out empty lists
// first.
int SmallestTurn(const std::vector<int>& from, const std::vector<int>& to) {
  int best = kSectors;
  for (int a : from)
    for (int b : to) best = std::min(best, TurnDistance(a, b));
  return best;
}

// Every wave of a level whose arms stand still and cannot shoot leaves a turn of
// the field that clears all active arms; walls 0.06 apart keep one such turn
// free all through; waves at the very close delay never need more than three
// sectors (135 degrees) of turning from one to the next.
TEST(Catalogue, EveryWaveLeavesTheArmsAWayThrough) {
  const std::vector<Level>& levels = Levels();
  int checked = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const Level& level = levels[i];
    // Levels that can shoot or break a wall open may contain full rings, and sliding arms do not
    // stay where they start, so the standing-still rule is not applied to either kind.
    // BlockedWavesCanBeOpened covers the blocked waves.
    if (OpenedByCannonOrBreaker(level) || Slides(level)) continue;
    ++checked;
    SCOPED_TRACE("level " + std::to_string(i));
    for (int r = 0; r < level.Waves(); ++r) {
      EXPECT_FALSE(ClearTurns(level, r).empty()) << "wave " << r;
      // The checks below compare a wave with the one before it, and wave 0 has none.
      if (r == 0) continue;
      const auto before = ClearTurns(level, r - 1);
      const auto now = ClearTurns(level, r);
      // Compares neighbouring waves, not the level as a whole. Clear turns {0,1}, {1,2} and {2,3}
      // would pass, since each pair shares a turn, though no single turn is in all three. The
      // exact float comparison relies on the level being given this same constant.
      if (level.spawnWallDelayBase == connectedWalls) {
        EXPECT_TRUE(ShareTurn(before, now)) << "waves " << r - 1 << " and " << r;
      }
      // Without the two emptiness tests SmallestTurn would return kSectors and report a second,
      // misleading failure for a wave already reported above as having no clear turn.
      if (level.spawnWallDelayBase == veryCloseWalls && !before.empty() && !now.empty()) {
        EXPECT_LE(SmallestTurn(before, now), 3) << "waves " << r - 1 << " and " << r;
      }
    }
  }
  // Guards against passing by checking nothing: if the skip condition grew too wide, the loop
  // would run through few levels and still find no fault. At least 51 levels must get past it.
  EXPECT_GT(checked, 50);
}

// A wave with no clear turn (a full ring, unbreakable segments) must be one that
// a breaker or a cannon can open: some turn puts no unbreakable segment in front
// of any arm, and on a cannon level without breakers the wave before holds a
// piece whose suck-in fires the shot.
TEST(Catalogue, BlockedWavesCanBeOpened) {
  const std::vector<Level>& levels = Levels();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const Level& level = levels[i];
    // Kept apart from OpenedByCannonOrBreaker because the rule about the previous wave applies
    // only where the cannon is the sole way through.
    const bool breakers = std::any_of(level.breakers.begin(), level.breakers.end(), [](bool b) { return b; });
    SCOPED_TRACE("level " + std::to_string(i));
    for (int r = 0; r < level.Waves(); ++r) {
      // A wave with a clear turn needs no opening, so the checks below run for blocked waves
      // alone.
      if (!ClearTurns(level, r).empty()) continue;
      EXPECT_TRUE(OpenedByCannonOrBreaker(level)) << "wave " << r;
      EXPECT_FALSE(OpenTurns(level, r).empty()) << "wave " << r;
      if (!breakers) {
        // The shot has to come from a piece in an earlier wave, so a blocked first wave on a
        // cannon level fails outright. The continue also keeps r - 1 from becoming a negative
        // index.
        if (r == 0) {
          ADD_FAILURE() << "wave 0: nothing has fired before it";
          continue;
        }
        // Empty cells, s and a do not count as pieces that fire the shot. In level 61 the ring at
        // wave 2 follows "...w....", whose w satisfies this; "...a...." or "ss......" in its place
        // would not. One fitting piece anywhere in the row is enough.
        const Level::Row& before = level.pattern[static_cast<std::size_t>(r - 1)];
        EXPECT_TRUE(
            std::any_of(before.begin(), before.end(),
                        [](PieceCode c) { return c != piece::none && c != piece::s && c != piece::a; }))
            << "wave " << r;
      }
    }
  }
}

}  // namespace
}  // namespace rf
