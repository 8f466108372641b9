#include "levels/level.h"

#include <utility>

namespace rf {

namespace {

constexpr std::array<bool, kArms> kArmZeroOnly{true, false, false, false};
constexpr std::array<bool, kArms> kNoBreakers{false, false, false, false};

// Letters by code; index = code.
constexpr std::string_view kLetters = ".wbltecpsuam";
static_assert(kLetters.size() == piece::kCount);

}  // namespace

// Every shorter constructor fills in the defaults and hands on to the full one,
// which moves the arrays in rather than copying them.
Level::Level(std::vector<Row> pat) : Level(speedNormal, std::move(pat)) {}

Level::Level(float levelSpeed, std::vector<Row> pat) : Level(levelSpeed, kArmZeroOnly, std::move(pat)) {}

Level::Level(float levelSpeed, std::array<bool, kArms> arms, std::vector<Row> pat)
    : Level(levelSpeed, arms, 0.0f, std::move(pat)) {}

Level::Level(float levelSpeed, std::array<bool, kArms> arms, float turnRate, std::vector<Row> pat)
    : Level(levelSpeed, arms, turnRate, std::nullopt, std::move(pat)) {}

Level::Level(float levelSpeed, std::array<bool, kArms> arms, float turnRate,
             std::optional<std::vector<OnStart>> func, std::vector<Row> pat)
    : Level(levelSpeed, arms, turnRate, std::move(func), defaultSpawnWallDelayBase, std::move(pat)) {}

Level::Level(float levelSpeed, std::array<bool, kArms> arms, float turnRate,
             std::optional<std::vector<OnStart>> func, float delayBase, std::vector<Row> pat)
    : Level(levelSpeed, arms, turnRate, std::move(func), delayBase, kNoBreakers, std::move(pat)) {}

Level::Level(float levelSpeed, std::array<bool, kArms> arms, float turnRate,
             std::optional<std::vector<OnStart>> func, float delayBase, std::array<bool, kArms> breakerFlags,
             std::vector<Row> pat)
    : pattern(std::move(pat)),
      speed(levelSpeed),
      players(arms),
      rotating(turnRate),
      onStart(std::move(func)),
      spawnWallDelayBase(delayBase),
      breakers(breakerFlags) {}

char PieceLetter(PieceCode code) {
  if (code < 0 || code >= piece::kCount) return '?';
  return kLetters[static_cast<std::size_t>(code)];
}

std::optional<PieceCode> PieceFromLetter(char letter) {
  const auto at = kLetters.find(letter);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<PieceCode>(at);
}

std::optional<Level::Row> ParseRow(std::string_view text) {
  Level::Row row{};
  std::size_t cells = 0;
  for (char ch : text) {
    if (ch == ' ') continue;
    const auto code = PieceFromLetter(ch);
    if (!code || cells == row.size()) return std::nullopt;
    row[cells++] = *code;
  }
  if (cells != row.size()) return std::nullopt;
  return row;
}

std::string RowText(const Level::Row& row) {
  std::string text;
  text.reserve(row.size());
  for (PieceCode code : row) text += PieceLetter(code);
  return text;
}

int LevelCount(const Level& level) {
  int count = level.Waves();
  for (const Level::Row& row : level.pattern) {
    int ordinary = 0;
    for (PieceCode code : row) {
      if (code == piece::a) {
        ++count;
      } else if (code != piece::none && code != piece::s) {
        ++ordinary;
      }
    }
    if (ordinary == 0) --count;
  }
  return count;
}

}  // namespace rf
