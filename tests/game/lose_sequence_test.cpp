/*
 * Plays out a death on level index 3 and checks what the lose screen does next: a counted-down
 * offer, a plain message, a revive or a restart. Play boots the level and waits two seconds so
 * that a video can load, Die reports the fatal collision, and Press works the controls by name.
 * The results are read from the logged events, the scene clock and the stored preferences. The ad
 * mode decides which branch appears, so it has to be in place before the death.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/lose_sequence.h"
#include "services/ad_manager.h"
#include "services/ad_provider.h"
#include "tests/game/game_fixture.h"

namespace rf {
namespace {

// A provider whose video is ready at once and, when shown, never answers:
// the lose screen is left to itself.
class SilentProvider : public AdProvider {
 public:
  class Video : public RewardedAd {
   public:
    // Counts into the provider's own integer, so the provider has to outlive the videos it
    // creates.
    explicit Video(int& shows) : shows_(shows) {}
    void Load(const AdRequest&) override {}
    bool IsLoaded() const override { return true; }
    void Show() override { ++shows_; }

   private:
    int& shows_;
  };
  void Initialize(const std::string&) override {}
  std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string&) override { return std::make_unique<Video>(shows); }
  int shows = 0;
};

class LoseSequenceRun : public testing::GameFixture {
 protected:
  // A level with the start screen dismissed, a video loaded (in modes that
  // load) and arms that only die when told to.
  void Play(AdProviderMode mode) {
    Boot(3);
    // The settings live in the engine's context, so the engine has to be booted first.
    engine->Context<AdSettings>().mode = mode;
    DisarmArms();
    StartPlaying();
    Seconds(2);
  }
  // Calls the handler directly, so a death needs no real contact and works with the arms disarmed.
  void Die() { gm().OnPlayerCollided(*engine->FindObject("arm 0")); }
  LoseSequence& Lose() { return *engine->FindObject("lose screen")->GetComponent<LoseSequence>(); }
  // False for an object that does not exist, and for an active one under a hidden parent.
  bool Shown(const std::string& name) {
    auto* o = engine->FindObject(name);
    return o && o->activeInHierarchy();
  }
  std::vector<std::string> Starting(std::string_view prefix) const {
    std::vector<std::string> out;
    for (auto& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
};

TEST_F(LoseSequenceRun, UntouchedOfferCountsDownWithTheRingAndRestartsFiveSecondsLater) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  // A score other than zero, so that the zero read at the end proves the restart reset it.
  prefs->SetInt("CurrentScore", 20);
  Play(AdProviderMode::Reward);
  gm().OnRingSuckIn(true);
  Die();
  ASSERT_EQ(Count("lose_screen kind=offer"), 1);
  ASSERT_TRUE(Shown("revive offer"));
  EXPECT_FALSE(Shown("lose message"));
  // The timer holds the scene time at which the offer ends; taking off the length of the stay
  // gives the moment it began.
  const float start = Lose().ReviveOfferStayTimer() - LoseSequence::reviveOfferStay;
  auto* digits = engine->FindObject("time left")->GetComponent<eng::Text>();
  auto* ring = engine->FindObject("ring fill")->GetComponent<eng::Image>();
  struct Case {
    float after;
    const char* digit;
  };
  // Samples lie half a second away from each change of digit, so a frame more or less cannot flip
  // it. The digit is the remaining time rounded up: 1.5 s in, 3.5 s remain and "4" shows.
  for (Case c : {Case{0.5f, "5"}, Case{1.5f, "4"}, Case{2.5f, "3"}, Case{3.5f, "2"}, Case{4.5f, "1"}}) {
    FramesUntil([&] { return engine->sceneTime() >= start + c.after; });
    EXPECT_EQ(digits->text(), c.digit) << c.after;
    float remaining = Lose().ReviveOfferStayTimer() - engine->sceneTime();
    EXPECT_FLOAT_EQ(ring->fillAmount, remaining / 5.0f) << c.after;
    // The check above ties the ring to the timer, this one to the elapsed time: 1.5 s in, it is
    // 0.7 full. The tolerance of 0.01 is 0.05 s of the five.
    EXPECT_NEAR(ring->fillAmount, 1.0f - c.after / 5.0f, 0.01f) << c.after;
  }
  EXPECT_EQ(Count("restart"), 0);
  FramesUntil([&] { return Count("restart") > 0; });
  EXPECT_NEAR(engine->sceneTime() - start, 5.0f, 0.05f);
  EXPECT_EQ(Starting("countdown"), (std::vector<std::string>{"countdown digit=5", "countdown digit=4",
                                                              "countdown digit=3", "countdown digit=2",
                                                              "countdown digit=1", "countdown digit=0"}));
  Frame(2);
  EXPECT_EQ(prefs->GetInt("CurrentScore", -1), 0);
  EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 3);
}

TEST_F(LoseSequenceRun, PressingThePanelDoesNotStopTheCountdown) {
  Play(AdProviderMode::Reward);
  auto provider = std::make_shared<SilentProvider>();
  engine->SetContext<AdProvider>(provider);
  gm().ResetGame();  // a new scene with the silent provider's video
  Frame(2);
  // The reset brought back the start screen and live arms, so both steps are needed again.
  DisarmArms();
  StartPlaying();
  Die();
  const float start = Lose().ReviveOfferStayTimer() - LoseSequence::reviveOfferStay;
  Seconds(1);
  // Counted from here, so a restart logged by the reset above cannot pass for the one the
  // countdown causes.
  int restartsBefore = Count("restart");
  ASSERT_TRUE(Press("revive"));
  EXPECT_EQ(provider->shows, 1);
  EXPECT_TRUE(Lose().IsOfferingRevive());
  FramesUntil([&] { return Count("restart") > restartsBefore; });
  EXPECT_NEAR(engine->sceneTime() - start, 5.0f, 0.05f) << "the offer ran out as if never pressed";
  EXPECT_EQ(Count("countdown digit=1"), 1);
}

TEST_F(LoseSequenceRun, WatchedVideoRevivesAndASecondDeathShowsThePlainMessage) {
  Play(AdProviderMode::Reward);
  Die();
  ASSERT_TRUE(Press("revive"));
  EXPECT_TRUE(gm().GetPlayerDead()) << "nothing until the video has paid";
  FramesUntil([&] { return Count("revive") > 0; });
  EXPECT_FALSE(Shown("lose screen")) << "closed with the reward";
  EXPECT_TRUE(Lose().HasUsedRevive());
  EXPECT_FALSE(gm().GetPlayerDead());
  EXPECT_TRUE(gm().GetPaused());
  FramesUntil([&] { return Count("ad event=closed") > 0; });
  // The reward comes before the close, and the 1.5 s run from the close.
  const float closedAt = engine->sceneTime();
  FramesUntil([&] { return !gm().GetPaused(); });
  EXPECT_NEAR(engine->sceneTime() - closedAt, 1.5f, 0.05f) << "the field moves 1.5 s after the video";
  // Longer than the five seconds of an offer, so a countdown still running would show as a
  // restart.
  Seconds(8);
  EXPECT_EQ(Count("restart"), 0) << "the countdown did not outlive the revive";

  Die();
  EXPECT_EQ(Count("lose_screen kind=plain"), 1);
  EXPECT_TRUE(Shown("lose message"));
  EXPECT_FALSE(Shown("revive offer"));
  Seconds(6);
  EXPECT_EQ(Count("restart"), 0) << "the plain message waits";
  ASSERT_TRUE(Press("revive"));
  EXPECT_EQ(Count("restart"), 1);
  Frame(2);
  // The next load of the level offers a revive again.
  DisarmArms();
  StartPlaying();
  Seconds(2);
  Die();
  EXPECT_EQ(Count("lose_screen kind=offer"), 2);
}

TEST_F(LoseSequenceRun, PressOutcomesByProviderMode) {
  for (AdProviderMode mode : {AdProviderMode::Abort, AdProviderMode::FailShow}) {
    SCOPED_TRACE(std::string(ToString(mode)));
    // A fresh store for each mode, so values written in the first pass cannot satisfy the second.
    prefs = std::make_shared<eng::MemoryPreferences>();
    Play(mode);
    Die();
    ASSERT_TRUE(Press("revive"));
    FramesUntil([&] { return Count("restart") > 0; }, 5);
    EXPECT_EQ(Count("revive"), 0);
    EXPECT_EQ(Count("ad event=reward"), 0);
    EXPECT_EQ(engine->timeScale(), 1.0f);
    Frame(2);
    EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 3);
    EXPECT_EQ(prefs->GetInt("CurrentScore", -1), 0);
  }
}

// Two ways to have no video at the death: the load fails, or it is still going on after the two
// seconds Play waits.
TEST_F(LoseSequenceRun, WithoutAVideoThePlainMessageShowsAtOnce) {
  for (AdProviderMode mode : {AdProviderMode::FailLoad, AdProviderMode::SlowLoad}) {
    SCOPED_TRACE(std::string(ToString(mode)));
    Play(mode);
    Die();
    EXPECT_EQ(Count("lose_screen kind=plain"), 1);
    EXPECT_EQ(Count("lose_screen kind=offer"), 0);
    EXPECT_TRUE(Shown("lose message"));
    ASSERT_TRUE(Press("revive"));
    EXPECT_EQ(Count("restart"), 1) << "a press restarts";
  }
}

TEST_F(LoseSequenceRun, DecliningRestartsAtOnce) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("CurrentScore", 9);
  Play(AdProviderMode::Reward);
  gm().OnRingSuckIn(true);
  Die();
  ASSERT_TRUE(Press("decline"));
  // Without the reset the score would be 10: 9 carried in and one suck-in.
  EXPECT_EQ(Count("restart level=3 score=0"), 1);
  Frame(2);
  EXPECT_EQ(prefs->GetInt("CurrentScore", -1), 0);
  EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 3);
}

}  // namespace
}  // namespace rf
