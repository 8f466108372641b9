#pragma once
// The level record: a grid of piece codes (one row per wave, one column per
// 45-degree sector) and the few numbers that tune a level.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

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

// A start modifier: what a level does to its arms once at level start, kept as
// plain data so that a level needs nothing from the arena (arena/arm_modifiers
// applies it). Vectors are in the arm's own frame and units: x sideways
// (negative = the arm's left), y up, z along the arm. A zero vector leaves its
// step out.
struct StartModifier {
  enum class Kind : std::uint8_t {
    Cannon,        // the arm becomes a cannon
    Grow,          // `size` is added to the arm's scale (half of it moves the arm), then `shift`
    Shift,         // `shift` is added to the arm's position
    Slide,         // `shift`, then an endless slide over `slide`, then `shiftAfter`
    SlideTurning,  // an endless slide over `slide` while turning at `turnRate`
  };

  std::string_view name{};  // what the catalogue's listing calls it
  Kind kind = Kind::Shift;
  eng::Vec3 size{};
  eng::Vec3 shift{};
  eng::Vec3 slide{};
  // Added once the slide's target is fixed, so the target stays where it was.
  eng::Vec3 shiftAfter{};
  float turnRate = 0.0f;  // degrees per second
  // Arm 0 alone; otherwise all four, whether or not the level activates them.
  bool firstArmOnly = false;

  constexpr bool operator==(const StartModifier&) const = default;
};

// One level. The catalogue writes each as a designated initializer and leaves
// out whatever keeps its default.
struct Level {
  using Row = std::array<PieceCode, kSectors>;

  float speed = speedNormal;
  std::array<bool, kArms> players{true, false, false, false};
  float rotating = 0.0f;  // degrees per second, for every active arm and breaker
  // Run in order at level start. nullopt and an empty list both mean "none".
  std::optional<std::vector<StartModifier>> onStart{};
  float spawnWallDelayBase = defaultSpawnWallDelayBase;
  std::array<bool, kArms> breakers{false, false, false, false};
  // Last, so that a level's numbers read before its long grid.
  std::vector<Row> pattern{};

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
