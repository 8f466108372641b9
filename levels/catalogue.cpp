#include "levels/catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string_view>

#include "levels/start_modifiers.h"

namespace rf {

namespace {

using namespace modifiers;

constexpr std::array<bool, kArms> kArms01{true, true, false, false};
constexpr std::array<bool, kArms> kArms02{true, false, true, false};
constexpr std::array<bool, kArms> kArms012{true, true, true, false};
constexpr std::array<bool, kArms> kArms013{true, true, false, true};
constexpr std::array<bool, kArms> kArms13{false, true, false, true};
constexpr std::array<bool, kArms> kAllArms{true, true, true, true};

constexpr std::array<bool, kArms> kBreaker0{true, false, false, false};
constexpr std::array<bool, kArms> kBreaker2{false, false, true, false};
constexpr std::array<bool, kArms> kBreakers02{true, false, true, false};

// The catalogue is fixed data: a row that does not read is a typing mistake
// here, so stop at once and name it.
std::vector<Level::Row> Grid(std::span<const std::string_view> rows) {
  std::vector<Level::Row> grid;
  grid.reserve(rows.size());
  for (std::string_view text : rows) {
    const auto row = ParseRow(text);
    if (!row) {
      std::fprintf(stderr, "level catalogue: bad grid row \"%.*s\"\n", static_cast<int>(text.size()),
                   text.data());
      std::abort();
    }
    grid.push_back(*row);
  }
  return grid;
}
std::vector<Level::Row> Grid(std::initializer_list<std::string_view> rows) {
  return Grid(std::span<const std::string_view>(rows.begin(), rows.size()));
}

// Full rings that a breaker opens, with single pieces between (level indices 40, 63, 65).
constexpr std::string_view kBreakerRingsA[] = {
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    "...w....",
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    "w.......",
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    ".....w..",
    "wwwwwwww",
    "wwwwwwww",
};

// Full rings at the close-walls delay (level indices 41, 64, 66).
constexpr std::string_view kBreakerRingsB[] = {
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
    "wwwwwwww",
};

// Single pieces scattered one or two to a wave (level indices 5 and 56).
constexpr std::string_view kSinglesA[] = {
    "w.......",
    "....w...",
    "w...w...",
    "..w.....",
    "......w.",
    "..w...w.",
    ".w......",
    ".w...w..",
    "...w...w",
    "w.......",
    "w...w...",
    ".....w..",
    "...w...w",
};

// Single pieces scattered one or two to a wave (level indices 9 and 57).
constexpr std::string_view kSinglesB[] = {
    "..w.....",
    "w.w.....",
    "......w.",
    "....w.w.",
    ".w......",
    ".w.w....",
    ".....w..",
    ".....w.w",
    "w.......",
    "..w.w...",
    "...w....",
    ".w.....w",
    "....w...",
};

// Single pieces scattered one or two to a wave (level indices 55 and 89).
constexpr std::string_view kSinglesC[] = {
    "....w...",
    ".w...w..",
    ".......w",
    "..w...w.",
    "w.......",
    "...w...w",
    ".....w..",
    "w...w...",
    "..w.....",
    ".w...w..",
    "......w.",
    "w.w.....",
    "...w....",
};

// An explicit modifier list; an empty one is "none" but, unlike a missing
// list, says so on purpose.
std::vector<StartModifier> Mods(std::initializer_list<StartModifier> list = {}) {
  return std::vector<StartModifier>(list);
}

// One record per level, naming only what differs from the defaults (normal
// speed, arm 0 alone, no turn, no modifier list, the default delay, no
// breakers). Grids are written one wave per line, one letter per sector 0..7
// ('.' = empty).
std::vector<Level> BuildLevels() {
  std::vector<Level> levels;
  levels.reserve(100);
  // clang-format off

  // The tutorial: a block of three creeps round the ring.
  levels.push_back({.speed = speedTutorial, .pattern = Grid({  // 0
      "...www..",
      ".....www",
      "w.....ww",
      "ww.....w",
      ".www....",
      "...www..",
  })});

  // One arm, plain rings: a gap of three that wanders, then pairs of gaps.
  levels.push_back({.pattern = Grid({  // 1
      "www...ww",
      "wwww...w",
      "wwwww...",
      ".wwwww..",
      "..wwwww.",
      "w...wwww",
      "ww...www",
      "...wwwww",
      "ww...www",
      "wwww...w",
      "w...wwww",
  })});
  levels.push_back({.pattern = Grid({  // 2
      "ww..ww..",
      "..ww..ww",
      "ww..ww..",
      ".ww..ww.",
      "w..ww..w",
      "wwww....",
      "....wwww",
      "ww....ww",
      "..wwww..",
      "wwww.w..",
  })});

  // Two arms opposite each other: balls, then two-and-two rings; level 6 has two
  // arms a quarter turn apart, so a free pair two sectors apart is needed.
  levels.push_back({.speed = speedEdgyLevels, .players = kArms02, .pattern = Grid({  // 3
      "c...c...",
      ".c...c..",
      "..c...c.",
      "...c...c",
      "c.......",
      "cc......",
      "..cc....",
      "....cc..",
      "......cc",
      "....c...",
      "c.c.....",
      "..c.c...",
      "....c.c.",
      "c.....c.",
      ".c.c....",
      "...c.c..",
      ".....c.c",
      ".c.....c",
      "...c....",
      "c...c...",
  })});
  levels.push_back({.players = kArms02, .pattern = Grid({  // 4
      "ww..ww..",
      "..ww..ww",
      "ww..ww..",
      ".ww..ww.",
      "w..ww..w",
      ".ww..ww.",
      "ww..ww..",
      "..ww..ww",
      "www.w...",
      ".www.w..",
      "w...www.",
      "..www..w",
      "ww..ww..",
  })});
  levels.push_back({.players = kArms02, .pattern = Grid(kSinglesA)});  // 5
  levels.push_back({.players = kArms01, .pattern = Grid({  // 6
      "ww......",
      "..ww....",
      "....ww..",
      "......ww",
      "w...w...",
      ".w...w..",
      "ww......",
      "...ww...",
      "w.......",
  })});

  // Turning arms: the block runs with the arm (7) and against it (8).
  levels.push_back({.rotating = speedRotatingNormal, .pattern = Grid({  // 7
      ".....www",
      "ww.....w",
      ".www....",
      "...www..",
      ".....www",
      "w.....ww",
      "ww.....w",
      ".www....",
  })});
  levels.push_back({.rotating = -speedRotatingNormal, .pattern = Grid({  // 8
      ".www....",
      "ww.....w",
      ".....www",
      "...www..",
      ".www....",
      "www.....",
      "ww.....w",
      ".....www",
  })});
  levels.push_back({.players = kArms02, .rotating = speedRotatingNormal, .pattern = Grid(kSinglesB)});  // 9

  // Balls and edged shapes at the edgy speed; the gaps narrow to two sectors (14).
  levels.push_back({.speed = speedEdgyLevels, .pattern = Grid({  // 10
      "ccc.....",
      "...ccc..",
      "c.....cc",
      "..ccc...",
      ".....ccc",
      "c.c.c...",
      ".c.c.c..",
      "..c.c.c.",
      "c..c..c.",
      ".cc..c..",
      "cccc....",
      "....cccc",
      "cc.....c",
      "..ccc...",
      "c...c.c.",
      ".c.c...c",
      "ccc.....",
      "....ccc.",
      "c.c...c.",
      "...ccc..",
      ".cc....c",
  })});
  levels.push_back({.speed = speedEdgyLevels, .pattern = Grid({  // 11
      "eeee....",
      "..eeee..",
      "....eeee",
      "ee....ee",
      "e.e.e.e.",
      ".e.e.e.e",
      "ee..ee..",
      "..ee..ee",
      "eee....e",
      ".eeee...",
      "...eeee.",
      "e....eee",
      "ee.ee...",
      "...ee.ee",
      "e.ee..e.",
      "eee.....",
  })});
  levels.push_back({.speed = speedEdgyLevels, .pattern = Grid({  // 12
      "eeeee...",
      "..eeeee.",
      "ee...eee",
      "eeee...e",
      ".eeeee..",
      "e.eee.e.",
      "eee.e.e.",
      "...eeeee",
      "ee.ee.e.",
      "eeeee...",
  })});
  levels.push_back({.speed = speedEdgyLevels, .pattern = Grid({  // 13
      "eeee....",
      "..eeeee.",
      "e....eee",
      "eeee.e..",
      "...eeee.",
      "ee.e..ee",
      ".eeee...",
      "ee...eee",
  })});
  levels.push_back({.speed = speedEdgyLevels, .pattern = Grid({  // 14
      "eeeeee..",
      "..eeeeee",
      "ee..eeee",
      "eeee..ee",
      "eeeeee..",
      "e.eeee.e",
      "eee..eee",
      "e..eeeee",
      "eeeee..e",
      ".eeeeee.",
      "ee.eeee.",
      "eeee.ee.",
      ".eee.eee",
      "eeeeee..",
  })});
  levels.push_back({.speed = speedEdgyLevels, .pattern = Grid({  // 15
      "eee...ee",
      "eeeee...",
      "..eeeee.",
      "e.e.eee.",
      "ee..eee.",
      ".eeeee..",
      "eee.ee..",
      "e...eeee",
  })});
  levels.push_back({.speed = speedEdgyLevels, .players = kArms02, .pattern = Grid({  // 16
      "....e...",
      ".e...e..",
      ".......e",
      "..e...e.",
      "e.......",
      "...e...e",
      ".....e..",
      "e...e...",
      "..e.....",
      ".e...e..",
      "......e.",
      "e.e.....",
      "...e....",
  })});

  // Fast spiked shapes, with pause waves to breathe in 17 and 18.
  levels.push_back({.speed = speedFast, .pattern = Grid({  // 17
      "ppp.....",
      "...ppp..",
      "p.....pp",
      "..pp....",
      "........",
      "p...p...",
      "..ppp...",
      ".....ppp",
      "pp.....p",
      "........",
      ".ppp....",
      "....pp..",
      "ppp.....",
      "....ppp.",
      "........",
      "p.p.p...",
      "...pp...",
      ".p...p.p",
      "pp......",
      "........",
      "..ppp...",
  })});
  levels.push_back({.speed = speedFast, .pattern = Grid({  // 18
      "www.....",
      "...ppp..",
      "w.....ww",
      "..ppp...",
      ".....www",
      "ppp.....",
      "........",
      "..wwww..",
      "p.....pp",
      "...www..",
      "ww.....w",
      ".ppp....",
      "....www.",
      "pp.....p",
      "w..ww...",
  })});
  levels.push_back({.speed = speedFast, .players = kArms02, .pattern = Grid({  // 19
      "p...p...",
      ".pp.....",
      "...p...p",
      "....pp..",
      "..p...p.",
      "pp......",
      ".p...p..",
      "......pp",
      "p...p...",
      "..pp....",
  })});

  // A slowly turning arm among rings of six balls.
  levels.push_back({.rotating = speedRotatingSlow, .pattern = Grid({  // 20
      "cccccc..",
      "cc..cccc",
      "cccc..cc",
      "..cccccc",
      "ccccc..c",
      "c..ccccc",
      "ccc..ccc",
      ".cccccc.",
      "cccccc..",
      "cc.cc.cc",
      "ccc..ccc",
  })});

  // Longer arms: they meet a wave earlier, so gaps must be held longer.
  levels.push_back({.speed = speedEdgyLevels, .onStart = Mods({MakeLong}), .pattern = Grid({  // 21
      ".ppppp..",
      "........",
      "..pppp..",
      "........",
      "...ppppp",
      "........",
      ".pppp...",
      "........",
      "....pppp",
  })});
  levels.push_back({.speed = speedEdgyLevels, .onStart = Mods({MakeLong}), .pattern = Grid({  // 22
      "ww......",
      "....ww..",
      "..ww....",
      "......ww",
      "w...w...",
      ".ww.....",
      ".....ww.",
      "...ww...",
      "w......w",
      "..w...w.",
      "ww......",
  })});
  levels.push_back({.speed = speedEdgyLevels, .onStart = Mods({MakeLonger}), .pattern = Grid({  // 23
      ".w......",
      "....w...",
      "..w.....",
      ".....w..",
      "...w....",
      "......w.",
      ".......w",
      "..w.....",
      "....w...",
      ".w......",
      "......w.",
      "...w....",
      ".....w..",
  })});
  levels.push_back({.speed = speedEdgyLevels, .players = kArms02, .onStart = Mods({MakeLong}),  // 24
                    .pattern = Grid({
      "c.......",
      "c...c...",
      "..c...c.",
      ".c......",
      ".c...c..",
      "...c...c",
      "cc......",
      "....cc..",
      "..c.....",
      "..cc....",
      "......cc",
      "...c....",
      "c.c.....",
      "....c.c.",
      ".......c",
      "c...c...",
  })});
  levels.push_back({.speed = speedEdgyLevels, .players = kArms02, .onStart = Mods({MakeLong}),  // 25
                    .pattern = Grid({
      "cc..cc..",
      ".cc..cc.",
      "..cc..cc",
      "c..cc..c",
      "cc..cc..",
      "c.c.c.c.",
      ".c.c.c.c",
      "c.c.c.c.",
      "ccc.c...",
      "c...ccc.",
      ".ccc.c..",
      "..cc..cc",
      ".cc..cc.",
      "cc..cc..",
      "c..cc..c",
      "..cc..cc",
  })});
  levels.push_back({.rotating = speedRotatingSlow, .onStart = Mods({MakeLong}), .pattern = Grid({  // 26
      "ccc.....",
      "...ccc..",
      "c.....cc",
      "..c.c.c.",
      ".ccc....",
      "....ccc.",
      "cc.....c",
      "..ccc...",
  })});
  levels.push_back({.players = kArms02, .rotating = speedRotatingSlow, .onStart = Mods({MakeLong}),  // 27
                    .pattern = Grid({
      "c...c...",
      ".cc.....",
      "..c...c.",
      ".....cc.",
      "...c...c",
      "cc......",
      ".c...c..",
      "...cc...",
  })});

  // Arms moved outward.
  levels.push_back({.onStart = Mods({OffsetLong}), .pattern = Grid({  // 28
      ".www....",
      "...www..",
      ".....www",
      "..www...",
      "....www.",
      ".www....",
      "...www..",
      "..www...",
  })});
  levels.push_back({.onStart = Mods({OffsetLong}), .pattern = Grid({  // 29
      ".wwwww..",
      "..wwwww.",
      "...wwwww",
      ".ww.www.",
      ".www.ww.",
      "..wwwww.",
      ".wwwww..",
      "...wwwww",
  })});
  levels.push_back({.speed = speedSlow, .players = kArms02, .onStart = Mods({OffsetLong}),  // 30
                    .pattern = Grid({
      ".w.w....",
      "..w...w.",
      ".ww.....",
      "...w.w..",
      "......ww",
      ".w....w.",
      "..w..w..",
  })});

  // Two turning arms; the two gaps of every ring face each other.
  levels.push_back({.players = kArms02, .rotating = speedRotatingSlow, .pattern = Grid({  // 31
      "ccc.ccc.",
      ".ccc.ccc",
      "c.ccc.cc",
      "cc.ccc.c",
      "ccc.ccc.",
      "cc.ccc.c",
      "c.ccc.cc",
      ".ccc.ccc",
      "c.ccc.cc",
      "cc.ccc.c",
      "ccc.ccc.",
  })});

  // Arms sliding in and out.
  levels.push_back({.onStart = Mods({MoveInOut}), .pattern = Grid({  // 32
      ".w......",
      "....w...",
      ".w..w...",
      "..w.....",
      "......w.",
      "..w...w.",
      ".w......",
      ".w...w..",
      "...w...w",
      ".....w..",
      "..w.w...",
      ".....w..",
      "...w...w",
  })});
  levels.push_back({.players = kArms02, .onStart = Mods({MoveInOut}), .pattern = Grid({  // 33
      "..w.....",
      ".ww.....",
      "......w.",
      ".....ww.",
      ".w......",
      ".w.w....",
      ".....w..",
      ".....w.w",
      "...w....",
      "..w..w..",
      "...w....",
      ".w.....w",
      "......w.",
  })});
  levels.push_back({.onStart = Mods({MoveInOut}), .pattern = Grid({  // 34
      ".cccc...",
      "....cccc",
      ".cc..cc.",
      "..cc..cc",
      ".cccc...",
      "..cccc..",
      "...cccc.",
      ".c.c.c.c",
      ".cc...cc",
      "..cccc..",
      ".c.cc..c",
  })});

  // Cannons: a light wave is sucked in and fires the shot that opens the full
  // ring behind it.
  levels.push_back({.onStart = Mods({EnableCannon}), .pattern = Grid({  // 35
      "ww..ww..",
      "wwwwwwww",
      "..ww..ww",
      "wwwwwwww",
      "www.....",
      "wwwwwwww",
      "....www.",
      "wwwwwwww",
      "w..ww..w",
      "wwwwwwww",
      ".ww..ww.",
      "wwwwwwww",
  })});
  levels.push_back({.rotating = speedRotatingSlow, .onStart = Mods({EnableCannon}), .pattern = Grid({  // 36
      "w...w...",
      "..w.....",
      "wwwwwwww",
      ".ww.....",
      "....w...",
      "wwwwwwww",
      "......ww",
      "w...w...",
      "wwwwwwww",
      "...w....",
      ".w...w..",
      "wwwwwwww",
      "ww......",
      ".....w..",
      "wwwwwwww",
      "..w...w.",
      "w......w",
  })});
  levels.push_back({.players = kArms02, .rotating = -speedRotatingSlow, .onStart = Mods({EnableCannon}),
                    .pattern = Grid({  // 37
      "w...w...",
      "..w.....",
      "wwwwwwww",
      ".w...w..",
      "......w.",
      "wwwwwwww",
      "ww......",
      "w...w...",
      "wwwwwwww",
      "....w...",
      "...w...w",
      "wwwwwwww",
      ".....ww.",
      ".w......",
      "wwwwwwww",
      "...ww...",
      ".w.....w",
  })});
  levels.push_back({.players = kArms012, .rotating = speedRotatingSlow, .onStart = Mods({EnableCannon}),
                    .pattern = Grid({  // 38
      "w.......",
      ".......w",
      "wwwwwwww",
      ".....w..",
      "......w.",
      "wwwwwwww",
      ".......w",
      ".....w..",
      "wwwwwwww",
      ".....w..",
      "......w.",
      "wwwwwwww",
  })});

  // Breakers cut full rings further out; the cut is turned onto the arm. With
  // breaker 0 in line with arm 0 (41) the cut arrives by itself.
  levels.push_back({.speed = speedSlow, .onStart = Mods(), .breakers = kBreaker2, .pattern = Grid({  // 39
      "wwwwwwww",
      "w.......",
      "wwwwwwww",
      "....w...",
      "wwwwwwww",
      "..w.....",
      "wwwwwwww",
      "......w.",
      "wwwwwwww",
      ".w......",
      "wwwwwwww",
  })});
  levels.push_back({.speed = speedSlow, .rotating = speedRotatingSlow, .onStart = Mods(),  // 40
                    .breakers = kBreaker2, .pattern = Grid(kBreakerRingsA)});
  levels.push_back({.speed = speedSlow, .rotating = speedRotatingSlow, .onStart = Mods(),  // 41
                    .spawnWallDelayBase = closeWalls, .breakers = kBreaker0,
                    .pattern = Grid(kBreakerRingsB)});
  levels.push_back({.players = kArms13, .onStart = Mods(), .spawnWallDelayBase = closeWalls,  // 42
                    .breakers = kBreakers02, .pattern = Grid({
      "wwwwwwww",
      "wwwwwwww",
      "wwwwwwww",
      "wwwwwwww",
      "wwwwwwww",
      "wwwwwwww",
      "wwwwwwww",
      "wwwwwwww",
      "wwwwwwww",
      "wwwwwwww",
      "wwwwwwww",
  })});

  // Very close walls: each wave shares gaps with the next, so no turn of more than
  // three sectors is ever needed.
  levels.push_back({.onStart = Mods(), .spawnWallDelayBase = veryCloseWalls, .pattern = Grid({  // 43
      "ww......",
      "..ww....",
      "....ww..",
      "......ww",
      "ww......",
      ".ww.....",
      "...ww...",
      ".....ww.",
      "w......w",
      "..w...w.",
      "ww......",
      "....ww..",
      "..ww....",
      "......ww",
      "w...w...",
      ".ww.....",
  })});
  levels.push_back({.onStart = Mods(), .spawnWallDelayBase = veryCloseWalls, .pattern = Grid({  // 44
      "www.....",
      ".www....",
      "..www...",
      "...www..",
      "....www.",
      ".....www",
      "w.....ww",
      "ww.....w",
      "www.....",
      "..www...",
      "....www.",
      "w.....ww",
      "..www...",
      "w...w..w",
      ".www....",
      ".....www",
      "...www..",
  })});
  levels.push_back({.onStart = Mods(), .spawnWallDelayBase = veryCloseWalls, .pattern = Grid({  // 45
      "w...w...",
      ".w...w..",
      "..w...w.",
      "...w...w",
      "w...w...",
      "w.w.....",
      "..w.w...",
      "....w.w.",
      "w.....w.",
      "w...w...",
      "...w...w",
      "..w...w.",
      ".w...w..",
      "ww......",
      "....ww..",
      "w...w...",
  })});
  levels.push_back({.onStart = Mods(), .spawnWallDelayBase = veryCloseWalls, .pattern = Grid({  // 46
      "wwww....",
      ".wwww...",
      "..wwww..",
      "...wwww.",
      "....wwww",
      "w....www",
      "ww....ww",
      "www....w",
      "wwww....",
      "www....w",
      "ww....ww",
      "w....www",
      "....wwww",
      "...wwww.",
  })});

  // Connected walls: every shape repeated into a thick wall; each wall shares a
  // free sector with the next, so the arm can wait there.
  levels.push_back({.onStart = Mods(), .spawnWallDelayBase = connectedWalls, .pattern = Grid({  // 47
      "www.....",
      "www.....",
      "www.....",
      "www.....",
      "..www...",
      "..www...",
      "..www...",
      "..www...",
      "....www.",
      "....www.",
      "....www.",
      "....www.",
      "..www...",
      "..www...",
      "..www...",
      "..www...",
      "www.....",
      "www.....",
      "www.....",
      "www.....",
      "w.....ww",
      "w.....ww",
      "w.....ww",
      "w.....ww",
      "....www.",
      "....www.",
      "....www.",
      "....www.",
  })});
  levels.push_back({.onStart = Mods(), .spawnWallDelayBase = connectedWalls, .pattern = Grid({  // 48
      ".....www",
      ".....www",
      ".....www",
      ".....www",
      "ww.....w",
      "ww.....w",
      "ww.....w",
      "ww.....w",
      ".www....",
      ".www....",
      ".www....",
      ".www....",
      "ww.....w",
      "ww.....w",
      "ww.....w",
      "ww.....w",
      ".....www",
      ".....www",
      ".....www",
      ".....www",
      "...www..",
      "...www..",
      "...www..",
      "...www..",
      ".....www",
      ".....www",
      ".....www",
      ".....www",
      "ww.....w",
      "ww.....w",
      "ww.....w",
      "ww.....w",
      ".www....",
      ".www....",
      ".www....",
      ".www....",
  })});
  levels.push_back({.onStart = Mods(), .spawnWallDelayBase = connectedWalls, .pattern = Grid({  // 49
      "ww..wwww",
      "ww..wwww",
      "ww..wwww",
      "........",
      "........",
      "www..www",
      "www..www",
      "www..www",
      "........",
      "........",
      "wwww..ww",
      "wwww..ww",
      "wwww..ww",
      "........",
      "........",
      "www..www",
      "www..www",
      "www..www",
      "........",
      "........",
      "ww..wwww",
      "ww..wwww",
      "ww..wwww",
      "........",
      "........",
      "w..wwwww",
      "w..wwwww",
      "w..wwwww",
      "........",
      "........",
      "ww..wwww",
      "ww..wwww",
      "ww..wwww",
      "........",
      "........",
  })});

  // Kill-ball rings: a ring's ball is met only by the fifth wave after it, so
  // that wave carries a spare piece (or another kill-ball ring) on its arm's line.
  // 50 and 51: nothing comes at the arm before the second ring, which stands in
  // front of it and takes the first one's ball; only then do spikes need dodging.
  levels.push_back({.onStart = Mods(), .pattern = Grid({  // 50
      "....s...",
      ".p...p..",
      "...p....",
      "..p..p..",
      "........",
      "s.......",
      "p.......",
      ".......p",
  })});
  // Each row scores one spike, so no spike can be spared: the last ring fires as
  // the level ends.
  levels.push_back({.onStart = Mods(), .pattern = Grid({  // 51
      "..p...s.",
      ".....p..",
      ".p......",
      "...p....",
      ".......p",
      "s.......",
      "p.......",
      "....p...",
      ".......p",
      "...p....",
      "p.......",
      ".....p..",
      ".......p",
      "..p.....",
      "p.......",
      "......p.",
      ".s..p...",
  })});
  // The wave a ring's balls meet (the fifth after it) holds a spike on each
  // arm's line where the field stands, and one more that scores.
  levels.push_back({.players = kArms02, .onStart = Mods(), .pattern = Grid({  // 52
      "pp......",
      "....p...",
      "..s...p.",
      ".p...p..",
      "......p.",
      ".....p..",
      "..p.....",
      "...p.p.p",
      ".s.....p",
      "..p...p.",
      ".p......",
      ".....p..",
      "......p.",
      "p.p.p...",
      "..s.p...",
      "......p.",
      ".p......",
      ".....p..",
      "..p.....",
      ".p.p...p",
      "p.......",
  })});
  // The wave the three balls meet holds a piece on every arm's line where the
  // field stands, and one that scores; the last ring is one of them, never fired.
  levels.push_back({.players = kArms013, .onStart = Mods(), .pattern = Grid({  // 53
      ".p......",
      "...p....",
      "....s..p",
      "p..p....",
      "...p....",
      "....p...",
      "...p....",
      ".p.spp.p",
      ".p......",
      "....p...",
      "p.......",
      "...p....",
      ".s.p.w.p",
      "....p...",
  })});
  levels.push_back({.onStart = Mods(), .pattern = Grid({  // 54
      "www...s.",
      "...www..",
      "s....www",
      "..www...",
      ".....www",
      "www.s...",
      "....www.",
      "w.....ww",
      "..s.www.",
      ".www..s.",
      "ww.....w",
      "...www.s",
      "w.....ww",
      ".www....",
      "....www.",
      "s..www..",
      "ww.....w",
      ".s..www.",
  })});

  // Arms sliding sideways and diagonally.
  levels.push_back({.onStart = Mods({MoveLeftRight}), .pattern = Grid(kSinglesC)});  // 55
  levels.push_back({.onStart = Mods({MoveLeftRightOffset}), .pattern = Grid(kSinglesA)});  // 56
  levels.push_back({.players = kArms02, .onStart = Mods({MoveLeftRightOffset}),  // 57
                    .pattern = Grid(kSinglesB)});
  levels.push_back({.onStart = Mods({MoveDiagonal}), .pattern = Grid({  // 58
      "....p...",
      ".p...p..",
      ".......p",
      "..p...p.",
      "p.......",
      "...p...p",
      ".....p..",
      "p...p...",
      "..p.....",
      ".p...p..",
      "......p.",
      "p.p.....",
      "...p....",
  })});
  levels.push_back({.players = kArms02, .onStart = Mods({MoveDiagonal}), .pattern = Grid({  // 59
      ".w......",
      ".....w..",
      ".w...w..",
      "..w.....",
      "......w.",
      "..w...w.",
      ".w......",
      ".w...w..",
      "..w...w.",
      "......w.",
      "..w..w..",
      ".....w..",
      ".w....w.",
  })});
  levels.push_back({.speed = speedSlow, .players = kAllArms, .onStart = Mods({MoveDiagonal}),  // 60
                    .pattern = Grid({
      "p.......",
      "....p...",
      "p...p...",
      "..p.....",
      "......p.",
      "..p...p.",
      ".p......",
      ".p...p..",
      "...p...p",
      "p.......",
      "p...p...",
      ".....p..",
      "...p...p",
  })});
  levels.push_back({.speed = speedSlow, .onStart = Mods({MoveLeftRight, EnableCannon}),  // 61
                    .pattern = Grid({
      ".w......",
      "...w....",
      "wwwwwwww",
      ".w......",
      ".....w..",
      "wwwwwwww",
      ".......w",
      ".w......",
      "wwwwwwww",
      ".w......",
      ".......w",
      "wwwwwwww",
      ".......w",
      ".w......",
      "wwwwwwww",
      "...w..w.",
      ".w......",
      "wwwwwwww",
  })});

  // Kill balls among pairs of balls: two rings fire early and two more take their
  // balls on the arm's line (nothing makes the field turn before them).
  levels.push_back({.pattern = Grid({  // 62
      "..c.s.c.",
      ".c...c..",
      "...c..sc",
      "..c..c..",
      ".c....c.",
      "s..c.c..",
      "..cc....",
      "s.c...c.",
      "c...c...",
      "..c...c.",
      ".c..c...",
      "c.....c.",
      "...c.c..",
  })});

  // Breakers with sliding arms (the breaker grids of 40 and 41).
  levels.push_back({.speed = speedSlow, .rotating = speedRotatingSlow, .onStart = Mods({MoveInOutLittle}),
                    .breakers = kBreaker2, .pattern = Grid(kBreakerRingsA)});  // 63
  levels.push_back({.speed = speedSlow, .rotating = speedRotatingSlow, .onStart = Mods({MoveInOutLittle}),
                    .spawnWallDelayBase = closeWalls, .breakers = kBreaker0,
                    .pattern = Grid(kBreakerRingsB)});  // 64
  levels.push_back({.speed = speedSlow, .rotating = speedRotatingSlow, .onStart = Mods({MoveLeftRight}),
                    .breakers = kBreaker2, .pattern = Grid(kBreakerRingsA)});  // 65
  levels.push_back({.speed = speedSlow, .rotating = speedRotatingSlow, .onStart = Mods({MoveLeftRight}),
                    .spawnWallDelayBase = closeWalls, .breakers = kBreaker0,
                    .pattern = Grid(kBreakerRingsB)});  // 66

  // Diagonal slides with balls and kill balls.
  levels.push_back({.players = kArms02, .onStart = Mods({MoveDiagonal}), .pattern = Grid({  // 67
      "c...c...",
      ".c...c..",
      "..c...c.",
      "...c...c",
      "cc......",
      "....cc..",
      "..cc....",
      "......cc",
      "c.c.....",
      "....c.c.",
      ".c.....c",
      "...c.c..",
      "c...c...",
  })});
  // Each ring's balls cross the arms' tracks while the slide has the arms elsewhere;
  // the waves they fly through hold three pieces, so a row keeps one to score.
  levels.push_back({.players = kArms02, .onStart = Mods({MoveDiagonal}), .pattern = Grid({  // 68
      "c.......",
      "....c...",
      "..c...s.",
      ".c......",
      "s...c...",
      "......c.",
      "...c.c..",
      ".c...c.c",
      ".c..c..c",
      "..s.c.cc",
      "cs..c.c.",
      ".c.c...c",
      "c.c..c..",
  })});
  // Edged shapes and kill balls, laid out as 62; at this speed the ball is met
  // by the sixth wave after its ring (the fifth only grazes it).
  levels.push_back({.speed = speedEdgyLevels, .pattern = Grid({  // 69
      "..e...s.",
      "....e...",
      "...s..e.",
      ".e...e..",
      "..e....e",
      "...e.e..",
      "s...e...",
      ".e....e.",
      "s..e....",
      "e....e..",
      "..e.....",
      ".....e.e",
      "...e....",
  })});

  // Fast-turning arms through spiked rings with pauses; slow kill balls for two arms.
  levels.push_back({.rotating = speedRotatingNormal, .onStart = Mods(), .pattern = Grid({  // 70
      "pppppp..",
      "........",
      "..pppppp",
      "........",
      "pp..pppp",
      "........",
      "pppp..pp",
      "........",
      "ppp..ppp",
  })});
  levels.push_back({.players = kArms02, .rotating = speedRotatingNormal, .onStart = Mods(),  // 71
                    .pattern = Grid({
      "pp..pp..",
      "........",
      ".pp..pp.",
      "........",
      "..pp..pp",
      "........",
      "p..pp..p",
      "........",
      "pp..pp..",
  })});
  // Slow: the balls meet the third wave on, whose two rings stand on the arms' lines;
  // each row's one spike must score, so the last ring may only fire as the level ends.
  levels.push_back({.speed = speedSlow, .players = kArms02, .onStart = Mods(), .pattern = Grid({  // 72
      "..p.....",
      "......p.",
      "........",
      "ps......",
      ".....p..",
      "..p.....",
      "...s.p.s",
      ".......p",
      "p.......",
      "..s..p..",
  })});

  // Unbreakable segments: cannons (73-76) and breakers (77-79) open only the
  // plain ones.
  levels.push_back({.onStart = Mods({EnableCannon}), .pattern = Grid({  // 73
      "wwww....",
      "uuu.uuu.",
      "..wwww..",
      "....wwww",
      "uuu.uuu.",
      "ww..ww..",
      ".ww..ww.",
      "uuuwuuuw",
      "www.....",
      "..www...",
      "uuuwuuuw",
      "....www.",
  })});
  levels.push_back({.onStart = Mods({EnableCannon}), .pattern = Grid({  // 74
      "www.....",
      "uuuuwuuu",
      ".....www",
      "uuuuwuuu",
      "w.....ww",
      "uuuuwuuu",
      "ww......",
      "uuuuwuuu",
      "....ww..",
      "uuwuuuwu",
      ".ww.....",
      "w...w...",
  })});
  levels.push_back({.onStart = Mods({EnableCannon}), .pattern = Grid({  // 75
      "ppp.p...",
      "uuuwuuuw",
      "...ppp.p",
      "........",
      "p.ppp...",
      "uuuwuuuw",
      "pp....pp",
      "........",
      "pppp....",
      "uuuwuuuw",
      "p....ppp",
      "........",
      ".pppp...",
      "uuuwuuuw",
      "..pp..pp",
      "........",
      "ppp....p",
      "uuuwuuuw",
      "..ppp.p.",
  })});
  levels.push_back({.speed = speedSlow, .rotating = speedRotatingSlow, .onStart = Mods({EnableCannon}),  // 76
                    .pattern = Grid({
      "..wwww..",
      "uuu.uuu.",
      "wwww....",
      "w....www",
      "uuu.uuu.",
      ".ww..ww.",
      "ww..ww..",
      "uwuuuwuu",
      ".....www",
      "...www..",
      "uwuuuwuu",
      ".www....",
  })});
  levels.push_back({.speed = speedSlow, .onStart = Mods(), .breakers = kBreaker2, .pattern = Grid({  // 77
      "uuuwwwww",
      "ww......",
      "....ww..",
      "wwwwwwww",
      "..ww....",
      "wwwuuuww",
      "......ww",
      "w...w...",
      "wwwwwuuu",
      ".ww.....",
      "....ww..",
      "uwwwwwuu",
      "..w...w.",
      "...w....",
  })});
  levels.push_back({.speed = speedSlow, .onStart = Mods(), .breakers = kBreaker2, .pattern = Grid({  // 78
      "uuuuuwww",
      "ww......",
      "....ww..",
      "wuuuuuww",
      "..ww....",
      "......ww",
      "wwuuuuuw",
      "w...w...",
      ".ww.....",
      "wwwuuuuu",
      "...ww...",
      ".....ww.",
      "uwwwuuuu",
      "w.......",
  })});
  levels.push_back({.speed = speedSlow, .rotating = speedRotatingSlow, .onStart = Mods(),  // 79
                    .breakers = kBreaker2, .pattern = Grid({
      "uuuuwwww",
      "wwwwuuuu",
      "uuuuwwww",
      "wwwwuuuu",
      "uuuuwwww",
      "wwwwuuuu",
      "uuuuwwww",
      "wwwwuuuu",
  })});

  // Enemies: a cannon shot must be turned onto each of them.
  levels.push_back({.onStart = Mods({EnableCannon}), .pattern = Grid({  // 80
      ".w..a.w.",
      "........",
      "........",
      "........",
  })});
  levels.push_back({.onStart = Mods({EnableCannon}), .pattern = Grid({  // 81
      "....a...",
      "..a.....",
      "........",
      "ww..ww.a",
      "..ww..ww",
      "ww..ww..",
      ".ww..ww.",
      "www.....",
      "..ww..ww",
      "ww..ww..",
      "....www.",
      ".ww..ww.",
      "ww..ww..",
      "..ww..ww",
      "w..ww..w",
      "ww..ww..",
      ".ww..ww.",
      "..ww..ww",
      "ww..ww..",
      ".ww..ww.",
  })});
  levels.push_back({.onStart = Mods({EnableCannon}), .pattern = Grid({  // 82
      "a...a...",
      "..ww....",
      "......a.",
      "ww......",
      "..a..ww.",
  })});

  // Wide arms: the grids keep gaps of two or more sectors.
  levels.push_back({.onStart = Mods({MakeWide}), .pattern = Grid({  // 83
      "ppppp...",
      "........",
      "...pppp.",
      "........",
      "pppp....",
      "........",
      "..ppppp.",
      "........",
      "pppp....",
  })});
  levels.push_back({.onStart = Mods({MakeWide}), .pattern = Grid({  // 84
      "ww......",
      "....ww..",
      ".ww.....",
      ".....ww.",
      "..ww....",
      "......ww",
      "...ww...",
      "w......w",
      "ww......",
      "....ww..",
      "..ww....",
  })});
  levels.push_back({.speed = speedEdgyLevels, .onStart = Mods({MakeWide}), .pattern = Grid({  // 85
      "w.......",
      ".....w..",
      "..w.....",
      ".......w",
      "....w...",
      ".w......",
      "......w.",
      "...w....",
      "w.......",
      "....w...",
      ".w......",
      ".....w..",
      "..w.....",
  })});
  levels.push_back({.onStart = Mods({MakeWide, OffsetLong}), .pattern = Grid({  // 86
      ".ww.....",
      "..ww....",
      "....ww..",
      "......ww",
      ".ww.....",
      "....ww..",
      "...ww...",
      ".....ww.",
      "...ww...",
      ".w.....w",
      "..ww....",
  })});
  levels.push_back({.rotating = speedRotatingNormal, .onStart = Mods({MakeWide, OffsetLong}),  // 87
                    .pattern = Grid({
      "......ww",
      "....ww..",
      "..ww....",
      "ww......",
      "......ww",
      "..ww....",
      ".....ww.",
      ".ww.....",
      "w......w",
      "...ww...",
      "......ww",
  })});
  levels.push_back({.onStart = Mods({MakeWide, MoveInOut}), .pattern = Grid({  // 88
      "..w.....",
      ".ww.....",
      "......w.",
      "....w.w.",
      ".w......",
      ".w.w....",
      ".....w..",
      ".....w.w",
      "...w....",
      "..w.w...",
      "...w....",
      ".w.....w",
      "....w...",
  })});
  levels.push_back({.players = kArms02, .onStart = Mods({MakeWide, MoveInOut}),  // 89
                    .pattern = Grid(kSinglesC)});

  // Enemies for a sliding cannon.
  levels.push_back({.onStart = Mods({EnableCannon, MoveLeftRight}), .pattern = Grid({  // 90
      "..a.....",
      "......a.",
      "ww..ww.a",
      "..ww..ww",
      "www.....",
      "....www.",
      "w...ww..",
      ".www....",
      "..ww..ww",
  })});

  // Moving segments swing to a new heading when small: their rows hold at most four,
  // side by side, so a wide gap is left wherever they land.
  levels.push_back({.onStart = Mods(), .pattern = Grid({  // 91
      "mmm.....",
      "........",
      "....mmmm",
      "...mmm..",
      "........",
      "mmmm....",
      ".....mmm",
      "mmmm....",
      "...mmm..",
  })});
  levels.push_back({.onStart = Mods(), .pattern = Grid({  // 92
      "mmmm....",
      "....mmmm",
      "..mmmm..",
      "mm....mm",
      ".mmmm...",
      "m....mmm",
      "mmm....m",
      "...mmmm.",
      "mmmm....",
      "....mmmm",
      "mm....mm",
      "..mmmm..",
      ".mmmm...",
      "m....mmm",
      "...mmmm.",
  })});
  levels.push_back({.rotating = speedRotatingNormal, .onStart = Mods(), .pattern = Grid({  // 93
      "mmmm....",
      "....mmmm",
      "..mmmm..",
      "mm....mm",
      ".mmmm...",
      "m....mmm",
  })});
  levels.push_back({.onStart = Mods(), .pattern = Grid({  // 94
      "mmmm....",
      "....mmmm",
      "..mmmm..",
      "wwww....",
      "mm....mm",
      ".mmmm...",
      "....wwww",
      "m....mmm",
      "mmm....m",
      "..wwww..",
      "...mmmm.",
      "mmmm....",
      "mm..ww..",
      "....mmmm",
      ".mmmm...",
  })});
  levels.push_back({.onStart = Mods({EnableCannon, MoveLeftRight}), .pattern = Grid({  // 95
      "mmm.www.",
      "www.mmm.",
      ".mmm.www",
      ".www.mmm",
      "mmm.www.",
      "w.mmm.ww",
      "www.mmm.",
      "m.www.mm",
      ".mmm.www",
      "www.mmm.",
  })});

  // Breakers with very close walls of unbreakable, plain and moving segments.
  levels.push_back({.speed = speedSlow, .onStart = Mods(), .spawnWallDelayBase = veryCloseWalls,  // 96
                    .breakers = kBreaker2, .pattern = Grid({
      "uuuuuwww",
      ".ww.....",
      "w......w",
      "wuuuuuww",
      "....ww..",
      "w......w",
      "wwuuuuuw",
      "..w...w.",
      "....ww..",
      "uwwwuuuu",
      ".ww.....",
      "......ww",
      "uwwwuuuu",
      "...w....",
  })});
  levels.push_back({.speed = speedSlow, .onStart = Mods(), .spawnWallDelayBase = veryCloseWalls,  // 97
                    .breakers = kBreaker2, .pattern = Grid({
      "mmm.....",
      "uuuuuwww",
      "....mmm.",
      "wwww....",
      "wuuuuuww",
      "..mmm...",
      "uuwwwuuu",
      "mmm.....",
      "....wwww",
      "uuwwwuuu",
      ".....mmm",
      "wuuuuuww",
      "..mmm...",
      "....mmm.",
  })});

  // The finale: two sliding cannons.
  levels.push_back({.players = kArms02, .onStart = Mods({EnableCannon, MoveLeftRight}),  // 98
                    .pattern = Grid({
      "ww..ww..",
      "..ww..ww",
      "ww..ww..",
      "..ww..ww",
      ".ww..ww.",
      "w..ww..w",
      ".ww..ww.",
      "w..ww..w",
      "ww..ww..",
      "..ww..ww",
      "ww..ww..",
      "..ww..ww",
  })});
  levels.push_back({.players = kArms02, .onStart = Mods({EnableCannon, MoveLeftRight}),  // 99
                    .pattern = Grid({
      ".ww..a..",
      "...a....",
      "......a.",
      "........",
      "ww..ww..",
      "..ww..ww",
      "ww..ww..",
      "..ww..ww",
      "ww..ww..",
      "..ww..ww",
      "ww..ww..",
      "..ww..ww",
      "ww..ww..",
      "..ww..ww",
      "ww..ww..",
      "..ww..ww",
  })});
  // clang-format on

  return levels;
}

}  // namespace

const std::vector<Level>& Levels() {
  static const std::vector<Level> levels = BuildLevels();
  return levels;
}

int GetLastLevelIndex() {
  return static_cast<int>(Levels().size()) - 1;
}

int GetMaxTotalScore() {
  const int last = GetLastLevelIndex();
  int score = last * (last + 1) / 2;
  for (const Level& level : Levels()) score += level.Waves();
  return score;
}

}  // namespace rf
