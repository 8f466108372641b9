/*
 * Translates grid rows between letters and piece codes, and works out how many suck-ins finish a
 * level. Both directions read the same string, so a row that parses is written back with the same
 * letters, without its spaces.
 */
#include "levels/level.h"

namespace rf {

namespace {

// Letters by code; index = code.
constexpr std::string_view kLetters = ".wbltecpsuam";
static_assert(kLetters.size() == piece::kCount);

}  // namespace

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
    // The full-row test comes before the write, so a ninth letter is refused instead of landing
    // past the array.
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

// Starts from one per wave and corrects each row: "w.a....." gives 1 + 1 = 2, "a......." gives 1 +
// 1 - 1 = 1, and "s......." gives 0.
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
