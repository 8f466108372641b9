// Where the user lands among the rivals, and what the panel shows.
#include "ui/leaderboard.h"

#include "engine/ui/graphic.h"
#include "tests/game/game_fixture.h"

namespace rf::testing {
namespace {

const std::string kYou = "Ann (You)";

TEST(LeaderboardFill, TheUserIsPlacedBelowEveryRivalAtOrAboveTheHighScore) {
  // With a best total of 1030 the rivals hold 1000, 800, 640, 512, 409, 327,
  // 261, 208, 166, 132, 105, 84, 67, and 53 would follow.
  struct Case {
    int highscore;
    int userRow;  // -1: not in the list
    std::string separatePlace;
    int rank;
  };
  const Case cases[] = {
      {300, 6, "#7", 7},     // under the 327 of row 6
      {1000, 1, "#2", 2},    // a tie goes to the rival
      {1001, 0, "#1", 1},    // one point more takes the top
      {68, 12, "#13", 13},   // just above the last rival
      {67, -1, "14", 14},    // tied with the last: out, and (53 - 67) has no power: one below the list
      {60, -1, "14", 14},    // between the last listed rival and the next score
      {50, -1, "14", 14},    // 3^1.5 = 5 would rank the user inside the list
      {20, -1, "189", 189},  // (53 - 20)^1.5
      {0, -1, "385", 385},   // a high score of 0 is never in the list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.highscore);
    LeaderboardFill f = FillLeaderboard(13, DefaultRivalNames(), 1030, c.highscore, kYou);
    ASSERT_EQ(f.rows.size(), 13u);
    EXPECT_EQ(f.userRow, c.userRow);
    EXPECT_EQ(f.separate, (LeaderboardRow{c.separatePlace, kYou, std::to_string(c.highscore), false}));
    EXPECT_EQ(f.rank, c.rank);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(f.rows[i].highlighted, i == c.userRow);
  }
}

TEST(LeaderboardFill, RowsAfterTheUserGoOnWithTheNextNameAndScore) {
  LeaderboardFill f = FillLeaderboard(13, DefaultRivalNames(), 1030, 300, kYou);
  EXPECT_EQ(f.rows[5], (LeaderboardRow{"6", "Lumo.Z808", "327", false}));
  EXPECT_EQ(f.rows[6], (LeaderboardRow{"7", kYou, "300", true}));
  EXPECT_EQ(f.rows[7], (LeaderboardRow{"8", "Oren Castabel", "208", false}));
  EXPECT_EQ(f.rows[12], (LeaderboardRow{"13", "K4K4K4", "67", false}));
}

TEST(LeaderboardFill, NoMoreRowsThanNames) {
  const std::vector<std::string> names = {"A", "B", "C"};
  LeaderboardFill f = FillLeaderboard(13, names, 1030, 0, kYou);
  ASSERT_EQ(f.rows.size(), 3u);
  // 1000, 800, 640, then 512 follows.
  EXPECT_EQ(f.rank, static_cast<int>(std::pow(512.0f, 1.5f)));
}

using Board = GameFixture;

TEST_F(Board, ThePanelShowsTheStoredNameAndKeepsItsFirstSentenceAndHighlight) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  Boot(0);
  ASSERT_TRUE(Press("leaderboard"));
  auto* man = engine->FindComponent<LeaderboardMan>();
  ASSERT_NE(man, nullptr);
  auto text = [&](const std::string& obj) { return engine->FindObject(obj)->GetComponent<eng::Text>()->text(); };
  EXPECT_EQ(text("your row name"), "User #035742 (You)");
  const std::string firstSentence = text("your rank");
  EXPECT_EQ(firstSentence.find('('), std::string::npos) << firstSentence;
  EXPECT_TRUE(engine->FindObject("your row")->activeSelf());

  // A high score above the third rival: the user takes row 3.
  const int third = static_cast<int>(static_cast<float>(static_cast<int>(
                        static_cast<float>(GameManager::GetMaxTotalScore() - 30) * 0.8f)) * 0.8f);
  prefs->SetInt("Highscore", third + 1);
  prefs->SetString("Username", "Bea");
  ASSERT_TRUE(Press("close"));
  ASSERT_TRUE(Press("leaderboard"));
  EXPECT_EQ(text("row 3 name"), "Bea (You)");
  EXPECT_TRUE(engine->FindObject("row 3")->GetComponent<eng::Image>()->enabled());
  EXPECT_FALSE(engine->FindObject("your row")->activeSelf());
  EXPECT_EQ(text("your rank"), firstSentence) << "the placeholders were filled in place the first time";

  // Higher still: row 1 lights up too, row 3 keeps its light until a reload.
  prefs->SetInt("Highscore", GameManager::GetMaxTotalScore());
  man->PopulateNow();
  EXPECT_TRUE(engine->FindObject("row 1")->GetComponent<eng::Image>()->enabled());
  EXPECT_TRUE(engine->FindObject("row 3")->GetComponent<eng::Image>()->enabled());
  EXPECT_FALSE(engine->FindObject("your row")->activeSelf()) << "once placed, the separate row stays hidden";
}

}  // namespace
}  // namespace rf::testing
