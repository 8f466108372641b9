#pragma once
// The C++20 library pieces the game uses that this emscripten's libc++ lacks:
// std::bit_cast and the floating-point std::to_chars / std::from_chars. They
// give what the standard asks for (the shortest text that reads back to the
// same value; reading as strtod does), so traces and saved text match the
// desktop's byte for byte. Included ahead of every C++ file of the web build.
#ifdef __cplusplus
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

namespace ringfall_web {

// Shortest digits that read back to the value, as printf's %e form.
template <class F>
inline int ShortestE(F value, char* out, int size) {
  const int maxDigits = sizeof(F) == 4 ? 9 : 17;
  for (int digits = 1; digits <= maxDigits; ++digits) {
    std::snprintf(out, static_cast<std::size_t>(size), "%.*e", digits - 1, static_cast<double>(value));
    if constexpr (sizeof(F) == 4) {
      if (std::strtof(out, nullptr) == value) return digits;
    } else {
      if (std::strtod(out, nullptr) == value) return digits;
    }
  }
  return maxDigits;
}

template <class F>
inline std::to_chars_result ToChars(char* first, char* last, F value) {
  std::string text;
  if (value != value) {
    text = std::signbit(value) ? "-nan" : "nan";
  } else if (value == F(1) / F(0) || value == -F(1) / F(0)) {
    text = value < 0 ? "-inf" : "inf";
  } else if (value == 0) {
    text = std::signbit(value) ? "-0" : "0";
  } else {
    char e[64];
    ShortestE(value, e, sizeof e);
    // e holds [-]d[.ddd]e[+-]XX: split it into sign, digits and exponent.
    std::string s(e);
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    const auto ePos = s.find('e');
    const int exp = std::atoi(s.c_str() + ePos + 1);
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i)
      if (s[i] != '.') digits += s[i];
    const int n = static_cast<int>(digits.size());
    std::string sci = digits.substr(0, 1);
    if (n > 1) sci += "." + digits.substr(1);
    char ex[8];
    std::snprintf(ex, sizeof ex, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    sci += ex;
    std::string fixed;
    if (exp >= n - 1) {
      fixed = digits + std::string(static_cast<std::size_t>(exp - (n - 1)), '0');
    } else if (exp >= 0) {
      fixed = digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
    } else {
      fixed = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    }
    text = (negative ? "-" : "") + (fixed.size() <= sci.size() ? fixed : sci);
  }
  if (static_cast<std::ptrdiff_t>(text.size()) > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

template <class F>
inline std::from_chars_result FromChars(const char* first, const char* last, F& value) {
  // from_chars takes no leading space, no '+' and no hexadecimal prefix.
  if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n')
    return {first, std::errc::invalid_argument};
  const char* p = first + (*first == '-' ? 1 : 0);
  if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    F zero = 0;
    value = *first == '-' ? -zero : zero;
    return {p + 1, std::errc()};
  }
  std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  F parsed;
  if constexpr (sizeof(F) == 4)
    parsed = std::strtof(text.c_str(), &end);
  else
    parsed = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = parsed;
  return {stop, std::errc()};
}

}  // namespace ringfall_web

namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) { return ringfall_web::ToChars(first, last, value); }
inline to_chars_result to_chars(char* first, char* last, double value) { return ringfall_web::ToChars(first, last, value); }
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return ringfall_web::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return ringfall_web::FromChars(first, last, value);
}
}  // namespace std
#endif
