#pragma once
// The little UTF-8 handling text editing needs.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng::utf8 {

// Length in bytes of the well-formed sequence starting at s[i], 0 if none
// (stray continuation bytes, overlongs, surrogates, truncated sequences).
std::size_t SequenceLength(std::string_view s, std::size_t i);
// s with every ill-formed byte dropped; `dropped` counts them.
std::string Sanitize(std::string_view s, std::size_t* dropped = nullptr);
// Code points of well-formed text.
std::size_t CountCodePoints(std::string_view s);
// The first `limit` code points of well-formed text.
std::string_view TruncateCodePoints(std::string_view s, std::size_t limit);
// Removes the last code point; false when s is empty.
bool PopBack(std::string& s);
// The code point of the well-formed sequence at s[i] (see SequenceLength);
// 0xFFFD when there is none.
char32_t DecodeAt(std::string_view s, std::size_t i);
// Appends one code point; a surrogate or one past U+10FFFF appends U+FFFD.
void Append(std::string& s, char32_t codePoint);

}  // namespace eng::utf8
