/*
 * Checks which analytics reports the game sends, and in what order, around a start-up check whose
 * answer the test controls. UseCheck sets a hook that Boot runs before the scene loads, and the
 * check it installs blocks on the Gate until Open is called. Reports then filters the fixture's
 * traced events, which the tests compare as whole lines.
 */
#include <condition_variable>
#include <mutex>

#include "tests/game/game_fixture.h"
#include "services/analytics.h"

namespace rf {
namespace {

// Answers the start-up check when the test says so, from the check's worker.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::string failure;
  // The text becomes the check's answer; the default, an empty one, stands for success in these
  // tests.
  void Open(std::string why = {}) {
    {
      std::lock_guard l(m);
      open = true;
      failure = std::move(why);
    }
    cv.notify_all();
  }
  std::string Wait() {
    std::unique_lock l(m);
    // The predicate lets a gate opened before Boot answer at once, and absorbs spurious wake-ups.
    cv.wait(l, [&] { return open; });
    return failure;
  }
};

class AnalyticsInGame : public testing::GameFixture {
 protected:
  // Call it before Boot, which runs the hook.
  void UseCheck(bool waitForCheck) {
    beforeScene = [this, waitForCheck](eng::Engine& e) {
      auto& s = e.Context<AnalyticsSettings>();
      s.waitForCheck = waitForCheck;
      // The check holds its own reference to the gate, so a worker still waiting never outlives
      // it.
      s.check = [g = gate] { return g->Wait(); };
    };
  }
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.starts_with("analytics ")) out.push_back(e);
    return out;
  }
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

TEST_F(AnalyticsInGame, LevelStartedBeforeTheCheckIsNeverReported) {
  UseCheck(false);
  Boot(2);
  Frame(30);  // the level has started; the check is still out
  gate->Open();
  ASSERT_TRUE(FramesUntil([&] { return AnalyticsManager::Instance(*engine)->ready(); }, 2));
  Frame(30);
  for (const auto& r : Reports()) EXPECT_EQ(r.find("level_start"), std::string::npos) << r;
  AnalyticsManager::Instance(*engine)->SetScreen("Settings");
  // Shows that reporting works by now; without this, the loop above would also pass on a manager
  // that sends nothing at all.
  EXPECT_EQ(Reports().back(), "analytics event=screen_view screen_name=Main screen_class=Settings");
}

TEST_F(AnalyticsInGame, CompletedLevelIsReportedOnceAndTheContinueStartsTheNext) {
  UseCheck(true);
  gate->Open();
  Boot(4);
  StartPlaying();
  // Drops the reports of booting and of level 4's own start, so the list below covers only the
  // change of level.
  events.clear();
  gm().GoToNextLevel();
  gm().SetSkipMenu();
  gm().ResetGame();
  Frame(3);
  // The level-completed panel reports itself as a screen while it shows.
  EXPECT_EQ(Reports(), (std::vector<std::string>{"analytics event=post_score level=4 success=1",
                                                 "analytics event=screen_view screen_name=Main screen_class=LevelCompleted",
                                                 "analytics event=screen_view screen_name=Main screen_class=StartPage",
                                                 "analytics event=level_start level_name=5"}));
}

TEST_F(AnalyticsInGame, ResetSendsTheFailedEndThenTheScore) {
  UseCheck(true);
  gate->Open();
  // Boot makes a store only when there is none, so the score put in here is still there when the
  // scene loads.
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("CurrentScore", 37);
  Boot(4);
  StartPlaying();
  events.clear();
  gm().ResetGame();
  // No frame runs after ResetGame, so both reports must be sent within the call.
  EXPECT_EQ(Reports(), (std::vector<std::string>{"analytics event=post_score level=4 success=0",
                                                 "analytics event=post_score score=37 level=4"}));
}

TEST_F(AnalyticsInGame, FailedCheckIsSaidOnceAndNothingIsEverReported) {
  UseCheck(true);
  gate->Open("missing");
  std::vector<std::string> errors;
  // inner copies the hook from UseCheck before the assignment replaces it; without that call the
  // gate's check would never be installed.
  beforeScene = [this, &errors, inner = beforeScene](eng::Engine& e) {
    inner(e);
    e.log().Subscribe([&errors](eng::LogLevel level, std::string_view line) {
      // The second message is matched by its text, so it is caught at whatever level it is logged.
      if (level == eng::LogLevel::Error || line == "Analytics dependency missing") errors.emplace_back(line);
    });
  };
  Boot(0);
  StartPlaying();
  WithAnalytics(*engine, [](AnalyticsManager& a) {
    a.OnSoundOn();
    a.SetScreen("Settings");
  });
  gm().ResetGame();
  Frame(3);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "analytics: not all dependencies of the analytics service could be resolved: missing",
                        "Analytics dependency missing"}));
  // The event is traced once even though the check failed, so it marks the end of the check and
  // not its success.
  EXPECT_EQ(Count("analytics_ready"), 1);
}

}  // namespace
}  // namespace rf
