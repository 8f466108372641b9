// The level record: field defaults, piece letters, row text and the level
// count; the start modifiers' table.
#include "levels/level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "levels/catalogue.h"
#include "levels/start_modifiers.h"

namespace rf {
namespace {

// A text that does not parse is reported and replaced by an empty row. The test then carries on,
// and the rows after it keep their positions.
std::vector<Level::Row> Rows(std::initializer_list<const char*> texts) {
  std::vector<Level::Row> rows;
  for (const char* text : texts) {
    auto row = ParseRow(text);
    EXPECT_TRUE(row.has_value()) << text;
    rows.push_back(row.value_or(Level::Row{}));
  }
  return rows;
}

TEST(Level, FieldsLeftOutKeepTheirDefaults) {
  // Fields not named in the braces take the defaults written in Level. Those that are named must
  // follow the order of declaration, which is why pattern comes last in each of these records.
  const Level one{.pattern = Rows({"www....."})};
  EXPECT_EQ(one.speed, 0.45f);
  EXPECT_EQ(one.players, (std::array<bool, kArms>{true, false, false, false}));
  EXPECT_EQ(one.rotating, 0.0f);
  EXPECT_FALSE(one.onStart.has_value());
  EXPECT_EQ(one.spawnWallDelayBase, 0.6f);
  EXPECT_EQ(one.breakers, (std::array<bool, kArms>{false, false, false, false}));
  EXPECT_EQ(one.Waves(), 1);

  const Level turning{.speed = speedFast,
                      .players = {false, true, false, true},
                      .rotating = -speedRotatingSlow,
                      .pattern = Rows({"w......."})};
  EXPECT_EQ(turning.speed, 0.8f);
  EXPECT_EQ(turning.players, (std::array<bool, kArms>{false, true, false, true}));
  EXPECT_EQ(turning.rotating, -30.0f);
  EXPECT_FALSE(turning.onStart.has_value());
  EXPECT_EQ(turning.spawnWallDelayBase, defaultSpawnWallDelayBase);

  // An explicit empty list stays a list: it is not the same record as no list.
  const Level listed{.onStart = std::vector<StartModifier>{},
                     .spawnWallDelayBase = connectedWalls,
                     .pattern = Rows({"w......."})};
  // Has to be fatal, since the next line dereferences the list.
  ASSERT_TRUE(listed.onStart.has_value());
  EXPECT_TRUE(listed.onStart->empty());
  EXPECT_EQ(listed.spawnWallDelayBase, 0.06f);
  EXPECT_EQ(listed.breakers, (std::array<bool, kArms>{false, false, false, false}));

  const Level full{.speed = speedSlow,
                   .players = {true, false, false, false},
                   .rotating = speedRotatingNormal,
                   .onStart = std::vector<StartModifier>{modifiers::MakeWide, modifiers::OffsetLong},
                   .spawnWallDelayBase = closeWalls,
                   .breakers = {true, false, true, false},
                   .pattern = Rows({"wwwwwwww", "........"})};
  EXPECT_EQ(full.rotating, 100.0f);
  ASSERT_EQ(full.onStart->size(), 2u);
  EXPECT_EQ((*full.onStart)[1].name, "OffsetLong");
  EXPECT_EQ(full.spawnWallDelayBase, 0.45f);
  EXPECT_EQ(full.breakers, (std::array<bool, kArms>{true, false, true, false}));
  // The second row is all empty cells and still counts as a wave.
  EXPECT_EQ(full.Waves(), 2);
}

TEST(Level, LettersAndCodesRoundTrip) {
  // A letter's position is its code: '.' is 0, 'w' is 1 and 'm' is 11. A new piece code needs its
  // letter at the same place in this string.
  const std::string letters = ".wbltecpsuam";
  for (PieceCode code = 0; code < piece::kCount; ++code) {
    const char letter = letters[static_cast<std::size_t>(code)];
    EXPECT_EQ(PieceLetter(code), letter);
    EXPECT_EQ(PieceFromLetter(letter), code);
  }
  EXPECT_EQ(PieceLetter(-1), '?');
  EXPECT_EQ(PieceLetter(piece::kCount), '?');
  // Letters are case-sensitive, and a space is not a piece here even though ParseRow skips spaces
  // between letters.
  for (char bad : {'x', 'W', ' ', '0', '\0'}) EXPECT_FALSE(PieceFromLetter(bad).has_value());
}

TEST(Level, ParseRowReadsEightLetters) {
  const Level::Row blockOfThree{0, 0, 0, piece::w, piece::w, piece::w, 0, 0};
  EXPECT_EQ(ParseRow("...www.."), blockOfThree);
  EXPECT_EQ(ParseRow(". . . w w w . ."), blockOfThree);
  EXPECT_EQ(RowText(blockOfThree), "...www..");
  EXPECT_EQ(ParseRow("s.u.a.m."), (Level::Row{piece::s, 0, piece::u, 0, piece::a, 0, piece::m, 0}));
  // In order: no text, seven letters, nine letters, an unknown letter, capitals, and a tab. The
  // last has eight characters, but a tab is neither skipped like a space nor read as an empty
  // cell.
  for (const char* bad : {"", "...www.", "...www...", "...xww..", "...WWW..", "...www.\t"})
    EXPECT_FALSE(ParseRow(bad).has_value()) << '"' << bad << '"';
}

TEST(Level, CountIsOnePerWaveOfOrdinaryPiecesPlusOnePerEnemy) {
  struct Case {
    const char* what;
    std::vector<Level::Row> rows;
    int count;
  };
  // The first case adds 1 for the wave with segments, 1 for the lone enemy and 0 for the kill-ball
  // rings, making 2. In the third, the two segments share a single point and the two enemies add
  // one each, making 3.
  const std::vector<Case> cases = {
      {"three segments, a lone enemy, two kill-ball rings", Rows({"www.....", "...a....", "ss......"}), 2},
      {"a pause counts nothing", Rows({"........", "w......."}), 1},
      {"an enemy beside segments counts on its own", Rows({"ww..a..a"}), 3},
      {"a kill-ball ring beside a segment", Rows({"s...w..."}), 1},
      {"no rows", {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelCount(Level{.pattern = c.rows}), c.count) << c.what;

  struct Catalogued {
    int index;
    int waves;
    int pauses;
    int count;
  };
  // Level 80 has one wave that is not a pause; its segments give 1 and its enemy 1, making 2.
  // Level 49 has no enemies, so its count is the waves less the pauses: 35 - 14 = 21.
  for (const Catalogued& c :
       std::vector<Catalogued>{{0, 6, 0, 6}, {80, 4, 3, 2}, {82, 5, 0, 7}, {49, 35, 14, 21}}) {
    const Level& level = Levels()[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(level.Waves(), c.waves) << "level " << c.index;
    // A value-initialised row is all zeros, and zero is the code of an empty cell, so this counts
    // the pauses.
    EXPECT_EQ(std::count(level.pattern.begin(), level.pattern.end(), Level::Row{}), c.pauses)
        << "level " << c.index;
    EXPECT_EQ(LevelCount(level), c.count) << "level " << c.index;
  }
}

TEST(StartModifiers, EachIsNamedAfterItselfAndDoesSomethingOfItsOwn) {
  std::vector<std::string_view> names;
  for (const StartModifier& m : modifiers::kAll) names.push_back(m.name);
  const std::vector<std::string_view> expected = {
      "EnableCannon",        "MakeLongShort", "MakeLong",       "MakeLonger",      "MakeWide",
      "OffsetLong",          "OffsetLongTop", "MoveInOut",      "MoveInOutLittle", "MoveLeftRight",
      "MoveLeftRightOffset", "MoveDiagonal",  "MoveInOutRotate"};
  // Order matters as well as content, so a new modifier must be added at the same position in both
  // lists.
  EXPECT_EQ(names, expected);
  // Two names for the same numbers would be a slip in the table.
  for (std::size_t i = 0; i < modifiers::kAll.size(); ++i)
    for (std::size_t j = i + 1; j < modifiers::kAll.size(); ++j) {
      // Works on copies with their names blanked, so the comparison sees only the remaining
      // fields. Starting j at i + 1 takes each pair once and never compares an entry with itself.
      StartModifier a = modifiers::kAll[i], b = modifiers::kAll[j];
      a.name = b.name = {};
      EXPECT_NE(a, b) << names[i] << " and " << names[j] << " do the same";
    }

  int sliding = 0;
  for (const StartModifier& m : modifiers::kAll) sliding += modifiers::Slides(m) ? 1 : 0;
  // A fixed total, so adding a modifier that slides means raising this number.
  EXPECT_EQ(sliding, 6);
  EXPECT_FALSE(modifiers::Slides(modifiers::OffsetLong));
  EXPECT_TRUE(modifiers::Slides(modifiers::MoveDiagonal));
}

TEST(StartModifiers, HasModifierLooksThroughTheList) {
  const std::vector<Level>& levels = Levels();
  // Level 61 lists MoveLeftRight first and EnableCannon second, so these two lines show that a
  // modifier is found at either position.
  EXPECT_TRUE(HasModifier(levels[61], modifiers::EnableCannon));
  EXPECT_TRUE(HasModifier(levels[61], modifiers::MoveLeftRight));
  EXPECT_FALSE(HasModifier(levels[61], modifiers::MoveDiagonal));
  EXPECT_FALSE(HasModifier(levels[0], modifiers::EnableCannon));   // no list at all
  EXPECT_FALSE(HasModifier(levels[39], modifiers::EnableCannon));  // an empty list
}

}  // namespace
}  // namespace rf
