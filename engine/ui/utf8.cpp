/*
 * Checks, cuts, decodes and builds UTF-8 strings. SequenceLength is the one strict check, and
 * Sanitize and DecodeAt rest on it; counting, truncating and popping only look for continuation
 * bytes, so they expect text that is already well formed, such as Sanitize's result.
 */
#include "engine/ui/utf8.h"

namespace eng::utf8 {

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t SequenceLength(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    // Only the second byte needs a narrower range: E0 80 80 would be an overlong zero, and ED A0
    // 80 would be the surrogate U+D800.
    if (b0 == 0xE0) lo = 0xA0;  // no overlongs
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  if (b1 < lo || b1 > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (!IsContinuation(static_cast<unsigned char>(s[i + k]))) return 0;
  return n;
}

std::string Sanitize(std::string_view s, std::size_t* dropped) {
  std::string out;
  out.reserve(s.size());
  std::size_t bad = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = SequenceLength(s, i);
    if (n == 0) {
      // Skips a single byte and tries again, so good text after a broken sequence survives: E2 82
      // 41 drops two bytes and keeps the "A".
      ++bad;
      ++i;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
  if (dropped) *dropped = bad;
  return out;
}

std::size_t CountCodePoints(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if (!IsContinuation(static_cast<unsigned char>(c))) ++n;
  return n;
}

std::string_view TruncateCodePoints(std::string_view s, std::size_t limit) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(s[i]))) continue;
    // Cuts just before the first code point over the limit. For "aéb" with limit 2 that is byte 3,
    // after both bytes of the é. The result is a view into s, not a copy.
    if (seen == limit) return s.substr(0, i);
    ++seen;
  }
  return s;
}

bool PopBack(std::string& s) {
  if (s.empty()) return false;
  // Steps back to the lead byte. A letter followed by a combining mark loses only the mark.
  std::size_t i = s.size() - 1;
  while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i]))) --i;
  s.erase(i);
  return true;
}

char32_t DecodeAt(std::string_view s, std::size_t i) {
  const std::size_t n = SequenceLength(s, i);
  if (n == 0) return 0xFFFD;
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (n == 1) return b0;
  // Indexed by sequence length; it strips the length bits from the lead byte. E2 82 AC gives 0x2,
  // then 0x82, then 0x20AC.
  static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t c = b0 & kLeadMask[n];
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
  return c;
}

void Append(std::string& s, char32_t c) {
  // Replaced up front, so the branches below only meet values that can be encoded.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  auto byte = [&s](char32_t b) { s += static_cast<char>(static_cast<unsigned char>(b)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

}  // namespace eng::utf8
