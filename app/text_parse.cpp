/*
 * Turns text into numbers without exceptions: a number function gives nullopt unless the full text
 * is one value in range. The number parsers share one template over from_chars and add their own
 * checks before or after it. The rest tests a file name and makes text fit for a message.
 */
#include "app/text_parse.h"

#include <charconv>
#include <cmath>

namespace rf::app {

namespace {

// from_chars takes no '+'; accept one so "+5" reads like a person means it.
std::string_view DropPlus(std::string_view text) {
  // "+5" becomes "5", but "+-5" keeps its plus and so fails to parse instead of reading as -5. A
  // lone "+" fails too.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  text = DropPlus(text);
  if (text.empty()) return std::nullopt;
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // For "12x" ptr stops at the x, short of end, so the text is refused; a value too large for T
  // sets ec.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ParseFinite(std::string_view text) {
  // from_chars reads "inf"/"nan" too; only digits, sign, point and exponent may appear.
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!ok) return std::nullopt;
  }
  auto value = ParseWhole<double>(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseInt64(std::string_view text) { return ParseWhole<std::int64_t>(text); }

std::optional<std::uint64_t> ParseUint64(std::string_view text) {
  if (!text.empty() && text.front() == '-') return std::nullopt;
  return ParseWhole<std::uint64_t>(text);
}

bool IsPngName(std::string_view file) {
  if (file.size() <= 4) return false;
  std::string_view ext = file.substr(file.size() - 4);
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (!(ext[0] == '.' && lower(ext[1]) == 'p' && lower(ext[2]) == 'n' && lower(ext[3]) == 'g')) return false;
  // The size check above makes this index valid. "dir/.png" has a separator here, so it has no
  // name before its ending.
  char before = file[file.size() - 5];
  return before != '/' && before != '\\';
}

std::string Quoted(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string out = "'";
  // n is the first byte left out. If a three-byte character starts at byte 39, byte 40 is a
  // continuation byte and n steps back to 39.
  std::size_t n = text.size() > kMax ? kMax : text.size();
  // Do not cut a UTF-8 sequence in half.
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  if (n < text.size()) out += "...";
  out += '\'';
  return out;
}

}  // namespace rf::app
