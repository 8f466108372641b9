#pragma once
// Ranges of the stored integers, and the score arithmetic that keeps to them.
#include <string_view>

namespace eng {
class Log;
class Preferences;
}  // namespace eng

namespace rf {

// Scores and high scores stay within 0..kMaxScore. One pass through the catalogue earns a few
// thousand points and the game starts again at the first level after the last, so this allows
// thousands of passes while staying far enough below INT_MAX that adding a bonus never overflows.
inline constexpr int kMaxScore = 100'000'000;
// Level indices (CurrentLevel, LevelsUnlocked) stay within 0..kMaxLevelIndex.
inline constexpr int kMaxLevelIndex = 99;

// a + b for scores: never below 0, never above kMaxScore (b may be negative).
int AddScore(int score, int points);

struct StoredIntRule {
  std::string_view key;
  int min;
  int max;
  int belowMin;  // what a value below min becomes
  int aboveMax;  // what a value above max becomes
  int defaultValue;  // what a text under this key becomes
};

// Every integer the game stores, with its sane range.
const StoredIntRule (&StoredIntRules())[7];

// Stores the running total and opens `level` in the selector if it is not open yet: what a
// scene end stores, and what a completion stores at once.
void StoreProgress(eng::Preferences& prefs, int score, int level);

// Brings each stored integer into its range: a value of the wrong type, or out of range, is
// logged once and written back sane (so a later start finds it clean). Absent keys stay absent.
// Returns how many values were mended; all of them are written in one transaction.
int MendStoredValues(eng::Preferences& prefs, eng::Log& log);

}  // namespace rf
