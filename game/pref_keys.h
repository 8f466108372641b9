#pragma once
// Every key the game stores, with its type and default. Nothing else is written.
#include <string_view>

namespace rf::prefs {

inline constexpr std::string_view CurrentLevel = "CurrentLevel";          // int, 0
inline constexpr std::string_view CurrentScore = "CurrentScore";          // int, 0
inline constexpr std::string_view Highscore = "Highscore";                // int, 0
inline constexpr std::string_view LevelsUnlocked = "LevelsUnlocked";      // int, 0
inline constexpr std::string_view VibrationDisabled = "VibrationDisabled";  // int, 0 = on
inline constexpr std::string_view SoundDisabled = "SoundDisabled";        // int, 0 = on
inline constexpr std::string_view StartedGame = "StartedGame";            // int, 0
inline constexpr std::string_view Username = "Username";                  // string
inline constexpr std::string_view kDefaultUsername = "User #035742";

struct KeyInfo {
  std::string_view key;
  bool isString;
  int defaultInt;
  std::string_view defaultString;
};

inline constexpr KeyInfo kAllKeys[] = {
    {CurrentLevel, false, 0, {}},   {CurrentScore, false, 0, {}},      {Highscore, false, 0, {}},
    {LevelsUnlocked, false, 0, {}}, {VibrationDisabled, false, 0, {}}, {SoundDisabled, false, 0, {}},
    {StartedGame, false, 0, {}},    {Username, true, 0, kDefaultUsername},
};

}  // namespace rf::prefs
