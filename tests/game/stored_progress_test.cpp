// What reaches the store at a level's end, and stored integers brought back into range.
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/stored_values.h"
#include "game_fixture.h"
#include "levels/catalogue.h"

namespace rf::testing {
namespace {

// Keeps, for every time the store was written, the keys that reached it together.
class JournalPreferences final : public eng::Preferences {
 public:
  // One entry for each write, in order; keys written together share a set, so their order within a
  // write does not matter.
  std::vector<std::set<std::string>> landed;

 protected:
  void Persist(const std::string& key, const eng::PreferenceValue&) override { landed.push_back({key}); }
  void PersistDeleteAll() override { landed.push_back({"(wipe)"}); }
  // The marker "(wipe)" joins the keys of the same write, so a wipe cannot go unnoticed in a
  // comparison of the whole set.
  void PersistTogether(bool wipeFirst, const std::vector<std::string>& keys) override {
    std::set<std::string> group(keys.begin(), keys.end());
    if (wipeFirst) group.insert("(wipe)");
    landed.push_back(std::move(group));
  }
};

using StoredProgress = GameFixture;

// Completing level index 4 with 40 carried in: 13 suck-ins and the bonus 5 make 58.
TEST_F(StoredProgress, ACompletionStoresTheWholeProgressAtOnceWhateverFollows) {
  for (bool pressContinue : {false, true}) {
    SCOPED_TRACE(pressContinue ? "continue pressed" : "quit on the completed panel");
    auto journal = std::make_shared<JournalPreferences>();
    journal->SetInt("CurrentScore", 40);
    // Both stored values lie below what the completion reaches, 58 points and level index 5, so
    // both have to be written again.
    journal->SetInt("Highscore", 45);
    journal->SetInt("LevelsUnlocked", 4);
    // The test keeps its own pointer to the journal, and the same store serves both boots.
    prefs = journal;
    Boot(4);
    StartPlaying();
    for (int i = gm().GetCountLeft(); i > 0; --i) gm().OnRingSuckIn(true);
    // Drops the writes made by the boot and the suck-ins. The completion follows after a delay,
    // within the 1.1 s below, so what lands from here on is its own.
    journal->landed.clear();
    Seconds(1.1f);
    ASSERT_TRUE(gm().GetLevelComplete());
    ASSERT_EQ(journal->landed.size(), 1u) << "one transaction";
    EXPECT_EQ(journal->landed[0],
              (std::set<std::string>{"CurrentLevel", "CurrentScore", "Highscore", "LevelsUnlocked"}));
    if (pressContinue) {
      ASSERT_TRUE(Press("continue"));
    }
    Boot();  // the app is closed and started again
    EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 5);
    EXPECT_EQ(prefs->GetInt("CurrentScore", -1), 58);
    EXPECT_EQ(prefs->GetInt("Highscore", -1), 58);
    EXPECT_EQ(prefs->GetInt("LevelsUnlocked", -1), 5);
    EXPECT_EQ(gm().GetCurrentLevel(), 5);
    EXPECT_EQ(gm().GetCurrentScore(), 58);
  }
}

TEST_F(StoredProgress, AScoreStoredAtTheBoundStaysThereThroughSuckInsAndABonus) {
  // One start above the bound, one on it and one just below. From kMaxScore - 1 the first suck-in
  // reaches the bound and the later ones must leave it there; from INT_MAX a plain addition would
  // overflow.
  for (int stored : {INT_MAX, kMaxScore, kMaxScore - 1}) {
    SCOPED_TRACE(stored);
    prefs = std::make_shared<eng::MemoryPreferences>();
    prefs->SetInt("CurrentScore", stored);
    Boot(7);
    StartPlaying();
    for (int i = gm().GetCountLeft(); i > 0; --i) gm().OnRingSuckIn(true);
    EXPECT_EQ(gm().GetCurrentScore(), kMaxScore);
    Seconds(1.1f);
    ASSERT_TRUE(gm().GetLevelComplete());
    EXPECT_EQ(gm().GetCurrentScore(), kMaxScore);
    EXPECT_EQ(prefs->GetInt("Highscore", -1), kMaxScore);
  }
}

TEST_F(StoredProgress, ANegativeStoredScoreStartsAtZero) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("CurrentScore", -20);
  Boot(2);
  EXPECT_EQ(gm().GetCurrentScore(), 0);
  EXPECT_EQ(prefs->GetInt("CurrentScore", -1), 0);
}

// The room on both sides matters: below, so that real play does not meet the bound; above, so that
// a level's points can be added to a score at the bound before it is cut back, without overflowing
// an int.
TEST(ScoreBound, IsFarAboveWhatTheCatalogueCanGive) {
  EXPECT_GE(kMaxScore, 1000 * GetMaxTotalScore());
  EXPECT_LE(kMaxScore, INT_MAX - 1000 * GetMaxTotalScore());
}

// A damaged or hand-edited store: every integer key, with a value below its range, far above
// it, and a text in its place.
TEST(MendStoredValues, BringsEveryStoredIntegerIntoRangeOnceAndLogsIt) {
  struct Case {
    const char* key;
    int fromNegative, fromHuge, fromText;
  };
  // A level too high falls back to 0, but the unlocked level is cut to 99, the last index. For the
  // three flags both bad integers become 1, while a text becomes 0 for every key.
  const Case cases[] = {
      {"CurrentLevel", 0, 0, 0},       {"CurrentScore", 0, kMaxScore, 0}, {"Highscore", 0, kMaxScore, 0},
      {"LevelsUnlocked", 0, 99, 0},    {"VibrationDisabled", 1, 1, 0},    {"SoundDisabled", 1, 1, 0},
      {"StartedGame", 1, 1, 0},
  };
  struct Bad {
    const char* name;
    eng::PreferenceValue value;
    // Points at the column of Case that holds the result for this kind of bad value;
    // c.*bad.expected reads it from the row.
    int Case::*expected;
  };
  const Bad bads[] = {{"negative", -3, &Case::fromNegative},
                      {"huge", INT_MAX, &Case::fromHuge},
                      {"text", std::string("12"), &Case::fromText}};
  for (const Case& c : cases) {
    for (const Bad& bad : bads) {
      SCOPED_TRACE(std::string(c.key) + ", " + bad.name);
      eng::MemoryPreferences store;
      store.SetInt("Highscore", 7);  // an in-range neighbour, left alone
      // The bad value is about to replace Highscore in this case, so CurrentScore takes the part
      // of the untouched neighbour.
      if (std::string_view(c.key) == "Highscore") store.SetInt("CurrentScore", 7);
      if (const int* i = std::get_if<int>(&bad.value))
        store.SetInt(c.key, *i);
      else
        store.SetString(c.key, std::get<std::string>(bad.value));
      eng::Log log;
      log.SetEcho(false);
      std::vector<std::string> lines;
      log.Subscribe([&lines](eng::LogLevel, std::string_view line) { lines.emplace_back(line); });

      EXPECT_EQ(MendStoredValues(store, log), 1);
      // The default of -100 is none of the expected results, so a key that was removed instead of
      // mended fails here.
      EXPECT_EQ(store.GetInt(c.key, -100), c.*bad.expected);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.key), std::string::npos) << lines[0];
      const char* neighbour = std::string_view(c.key) == "Highscore" ? "CurrentScore" : "Highscore";
      EXPECT_EQ(store.GetInt(neighbour, -1), 7);

      EXPECT_EQ(MendStoredValues(store, log), 0) << "the sane value was written back";
      EXPECT_EQ(lines.size(), 1u);
    }
  }
}

// The values sit on the edges of their ranges, where a check that is off by one would mend them.
// Username holds a text by right and must not be counted.
TEST(MendStoredValues, LeavesAbsentAndInRangeValuesAsTheyAre) {
  eng::MemoryPreferences store;
  store.SetInt("CurrentLevel", 99);
  store.SetInt("CurrentScore", 0);
  store.SetInt("Highscore", kMaxScore);
  store.SetInt("VibrationDisabled", 1);
  store.SetString("Username", "Ann");
  eng::Log log;
  log.SetEcho(false);
  EXPECT_EQ(MendStoredValues(store, log), 0);
  EXPECT_EQ(store.GetInt("CurrentLevel", -1), 99);
  EXPECT_EQ(store.GetInt("Highscore", -1), kMaxScore);
  // Absent keys stay absent: mending does not write defaults.
  EXPECT_FALSE(store.HasKey("LevelsUnlocked"));
  EXPECT_FALSE(store.HasKey("SoundDisabled"));
}

}  // namespace
}  // namespace rf::testing
