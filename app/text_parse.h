#pragma once
// Small locale-independent number parsing shared by the command line and the
// scenario reader. Every function wants the whole text to be the number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rf::app {

// A finite decimal number ("1", "-2.5", "+0.25", "1e3"); no "inf", "nan", hex.
std::optional<double> ParseFinite(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<std::uint64_t> ParseUint64(std::string_view text);
// True for a name with something before a ".png" ending (any letter case).
bool IsPngName(std::string_view file);
// 'text' in single quotes for a message, shortened when long and with
// control bytes shown as '?', so a message stays one readable line.
std::string Quoted(std::string_view text);

}  // namespace rf::app
