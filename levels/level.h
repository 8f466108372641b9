#pragma once
// The level record: a grid of piece codes (one row per wave, one column per
// 45-degree sector) and the few numbers that tune a level.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class GameObject;
}

namespace rf {

using PieceCode = std::int32_t;

// Piece codes, by the letter the grids are written with.
namespace piece {
inline constexpr PieceCode none = 0;
inline constexpr PieceCode w = 1;   // plain ring segment
inline constexpr PieceCode b = 2;   // breakable ring segment
inline constexpr PieceCode l = 3;   // line piece
inline constexpr PieceCode t = 4;   // thick ring segment
inline constexpr PieceCode e = 5;   // edged shape
inline constexpr PieceCode c = 6;   // ball
inline constexpr PieceCode p = 7;   // spiked shape
inline constexpr PieceCode s = 8;   // ring that releases kill balls
inline constexpr PieceCode u = 9;   // unbreakable ring segment
inline constexpr PieceCode a = 10;  // enemy
inline constexpr PieceCode m = 11;  // moving ring segment
inline constexpr int kCount = 12;
}  // namespace piece

// The letter of a code ('.' for none, '?' for an unknown code).
char PieceLetter(PieceCode code);
// The code of a letter; nullopt for anything else ('.' gives piece::none).
std::optional<PieceCode> PieceFromLetter(char letter);

// Named tuning constants the catalogue is written with.
inline constexpr float speedTutorial = 0.25f;
inline constexpr float speedSlow = 0.2f;
inline constexpr float speedNormal = 0.45f;
inline constexpr float speedEdgyLevels = 0.6f;
inline constexpr float speedFast = 0.8f;
inline constexpr float speedRotatingSlow = 30.0f;
inline constexpr float speedRotatingNormal = 100.0f;
inline constexpr float defaultSpawnWallDelayBase = 0.6f;
inline constexpr float closeWalls = 0.45f;
inline constexpr float veryCloseWalls = 0.3f;
inline constexpr float connectedWalls = 0.06f;

inline constexpr int kSectors = 8;
inline constexpr int kArms = 4;

// The four player-arm objects in their fixed order 0..3.
using PlayerArms = std::array<eng::GameObject*, kArms>;

struct Level {
  // A start modifier: a named plain function over the four arms.
  struct OnStart {
    std::string_view name;
    void (*fn)(const PlayerArms&) = nullptr;
    void operator()(const PlayerArms& arms) const {
      if (fn) fn(arms);
    }
  };
  using Row = std::array<PieceCode, kSectors>;

  std::vector<Row> pattern;
  float speed = speedNormal;
  std::array<bool, kArms> players{true, false, false, false};
  float rotating = 0.0f;
  // nullopt and an empty list both mean "no modifiers".
  std::optional<std::vector<OnStart>> onStart;
  float spawnWallDelayBase = defaultSpawnWallDelayBase;
  std::array<bool, kArms> breakers{false, false, false, false};

  Level() = default;
  explicit Level(std::vector<Row> pat);
  Level(float speed, std::vector<Row> pat);
  Level(float speed, std::array<bool, kArms> players, std::vector<Row> pat);
  Level(float speed, std::array<bool, kArms> players, float rotating, std::vector<Row> pat);
  Level(float speed, std::array<bool, kArms> players, float rotating,
        std::optional<std::vector<OnStart>> func, std::vector<Row> pat);
  Level(float speed, std::array<bool, kArms> players, float rotating,
        std::optional<std::vector<OnStart>> func, float spawnWallDelayBase, std::vector<Row> pat);
  Level(float speed, std::array<bool, kArms> players, float rotating,
        std::optional<std::vector<OnStart>> func, float spawnWallDelayBase,
        std::array<bool, kArms> breakers, std::vector<Row> pat);

  int Waves() const { return static_cast<int>(pattern.size()); }
};

// A grid row written as eight letters, one per sector ("...www.."); spaces
// between the letters are allowed. nullopt unless exactly eight known letters.
std::optional<Level::Row> ParseRow(std::string_view text);
// The row as eight letters, '.' for an empty sector.
std::string RowText(const Level::Row& row);

// Number of suck-ins that complete a level: one per row holding an ordinary
// piece (anything but s and a), plus one per enemy.
int LevelCount(const Level& level);

}  // namespace rf
