/*
 * Turns levels into JSON text by appending to one string, with no JSON library, so key order is
 * the order of the appends. CatalogueJson walks Levels() and passes each position as the index to
 * LevelJson, which writes one object and leaves the newline to its caller. Floats and per-arm
 * flags go through two file-local helpers that append to the caller's string.
 */
#include "levels/catalogue_json.h"

#include <array>
#include <charconv>
#include <system_error>

#include "levels/catalogue.h"

namespace rf {

namespace {

void AppendFloat(std::string& out, float value) {
  std::array<char, 32> buffer{};
  // to_chars ignores the locale, so the decimal separator stays '.', and it writes no terminating
  // NUL, hence the append up to result.ptr.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (result.ec != std::errc()) {
    out += '0';
    return;
  }
  out.append(buffer.data(), result.ptr);
}

void AppendFlags(std::string& out, const std::array<bool, kArms>& flags) {
  out += '[';
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (i > 0) out += ',';
    out += flags[i] ? "true" : "false";
  }
  out += ']';
}

}  // namespace

std::string LevelJson(const Level& level, int index) {
  std::string out = "{\"index\":" + std::to_string(index) + ",\"speed\":";
  AppendFloat(out, level.speed);
  out += ",\"players\":";
  AppendFlags(out, level.players);
  out += ",\"rotating\":";
  AppendFloat(out, level.rotating);
  out += ",\"onStart\":[";
  if (level.onStart) {
    for (std::size_t i = 0; i < level.onStart->size(); ++i) {
      if (i > 0) out += ',';
      out += '"';
      out += (*level.onStart)[i].name;  // identifiers: nothing to escape
      out += '"';
    }
  }
  out += "],\"spawnWallDelayBase\":";
  AppendFloat(out, level.spawnWallDelayBase);
  out += ",\"breakers\":";
  AppendFlags(out, level.breakers);

  // Letters and '.' only, so the rows need no escaping either.
  out += ",\"pattern\":[";
  // Tallied while the rows are written, indexed by piece code; slot 0 is unused.
  std::array<int, piece::kCount> pieces{};
  for (std::size_t r = 0; r < level.pattern.size(); ++r) {
    if (r > 0) out += ',';
    out += '"' + RowText(level.pattern[r]) + '"';
    for (PieceCode code : level.pattern[r]) {
      // The range check keeps the index inside the array; empty cells are not counted.
      if (code > piece::none && code < piece::kCount) ++pieces[static_cast<std::size_t>(code)];
    }
  }
  out += "],\"waves\":" + std::to_string(level.Waves());
  out += ",\"count\":" + std::to_string(LevelCount(level));
  out += ",\"pieces\":{";
  bool first = true;
  for (PieceCode code = 1; code < piece::kCount; ++code) {
    const int n = pieces[static_cast<std::size_t>(code)];
    if (n == 0) continue;
    // Codes with no cells are skipped, so the first entry may not be code 1 and the comma can't
    // depend on the code.
    if (!first) out += ',';
    first = false;
    out += '"';
    out += PieceLetter(code);
    out += "\":" + std::to_string(n);
  }
  out += "}}";
  return out;
}

std::string CatalogueJson() {
  std::string out;
  const std::vector<Level>& levels = Levels();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    out += LevelJson(levels[i], static_cast<int>(i));
    out += '\n';
  }
  return out;
}

}  // namespace rf
