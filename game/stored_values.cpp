#include "game/stored_values.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/pref_keys.h"

namespace rf {

int AddScore(int score, int points) {
  // Widened so that any pair of ints adds without overflow before the clamp.
  const long long sum = static_cast<long long>(score) + static_cast<long long>(points);
  return static_cast<int>(std::clamp<long long>(sum, 0, kMaxScore));
}

namespace {
// A stored level beyond the catalogue starts the first level, as a wrapped completion would;
// an unlocked count beyond it opens every level. The switches have always read any value but 0
// as "off" (or "done"), so an odd one becomes 1.
constexpr StoredIntRule kRules[] = {
    {prefs::CurrentLevel, 0, kMaxLevelIndex, 0, 0, 0},
    {prefs::CurrentScore, 0, kMaxScore, 0, kMaxScore, 0},
    {prefs::Highscore, 0, kMaxScore, 0, kMaxScore, 0},
    {prefs::LevelsUnlocked, 0, kMaxLevelIndex, 0, kMaxLevelIndex, 0},
    {prefs::VibrationDisabled, 0, 1, 1, 1, 0},
    {prefs::SoundDisabled, 0, 1, 1, 1, 0},
    {prefs::StartedGame, 0, 1, 1, 1, 0},
};
}  // namespace

const StoredIntRule (&StoredIntRules())[7] { return kRules; }

void StoreProgress(eng::Preferences& prefs, int score, int level) {
  prefs.SetInt(prefs::CurrentScore, score);
  if (prefs.GetInt(prefs::LevelsUnlocked, 0) < level) prefs.SetInt(prefs::LevelsUnlocked, level);
  prefs.Checkpoint();  // a level's end is a quiet moment to keep the store's log short
}

int MendStoredValues(eng::Preferences& prefs, eng::Log& log) {
  struct Mend {
    std::string_view key;
    int value;
  };
  std::vector<Mend> mends;
  for (const StoredIntRule& rule : kRules) {
    if (!prefs.HasKey(rule.key)) continue;
    // The store answers the default for a key of the other type; two defaults tell them apart.
    const int a = prefs.GetInt(rule.key, 0);
    const int b = prefs.GetInt(rule.key, 1);
    const std::string name(rule.key);
    const std::string range = std::to_string(rule.min) + ".." + std::to_string(rule.max);
    if (a != b) {
      mends.push_back({rule.key, rule.defaultValue});
      log.Warn("preferences: " + name + " holds a text, not a number; using " +
               std::to_string(rule.defaultValue));
      continue;
    }
    if (a >= rule.min && a <= rule.max) continue;
    const int sane = a < rule.min ? rule.belowMin : rule.aboveMax;
    mends.push_back({rule.key, sane});
    log.Warn("preferences: " + name + " " + std::to_string(a) + " is outside " + range + "; using " +
             std::to_string(sane));
  }
  if (!mends.empty()) {
    prefs.Transaction([&] {
      for (const Mend& m : mends) prefs.SetInt(m.key, m.value);
    });
  }
  return static_cast<int>(mends.size());
}

}  // namespace rf
