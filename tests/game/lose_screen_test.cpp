// The lose screen around a revive, and the level numbers the screens show.
#include <string>

#include "arena/touch_turn_control.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "game/lose_sequence.h"
#include "services/ad_provider.h"
#include "tests/game/game_fixture.h"

namespace rf::testing {
namespace {

class LoseScreen : public GameFixture {
 protected:
  void Play(AdProviderMode mode, int level = 3) {
    Boot(level);
    engine->Context<AdSettings>().mode = mode;
    DisarmArms();
    StartPlaying();
    Seconds(2);
  }
  void Die() { gm().OnPlayerCollided(*engine->FindObject("arm 0")); }
  void SuckIn(int n) {
    for (int i = 0; i < n; ++i) gm().OnRingSuckIn(true);
  }
  // Dies, watches the video to the end and waits until the field moves again.
  void DieAndRevive() {
    Die();
    ASSERT_TRUE(Press("revive"));
    FramesUntil([&] { return Count("revive") > 0; });
    FramesUntil([&] { return !gm().GetPaused(); });
  }
  bool Shown(const std::string& name) {
    auto* o = engine->FindObject(name);
    return o && o->activeInHierarchy();
  }
  std::string TextOf(const std::string& name) { return engine->FindObject(name)->GetComponent<eng::Text>()->text(); }
  TouchTurnControl& Ctrl() {
    return *engine->FindObject("Controls")->GetComponent<TouchTurnControl>();
  }
};

// A press on the lose screen asks for the video only while the revive is on
// offer; on the plain message it restarts, whatever has loaded since.
TEST_F(LoseScreen, APressShowsTheVideoOnlyOnTheOffer) {
  enum class Way { Offer, VideoLoadedSince, ReviveUsed };
  struct Case {
    const char* what;
    AdProviderMode mode;
    Way way;
    bool offer;
  };
  const Case cases[] = {
      {"offer", AdProviderMode::Reward, Way::Offer, true},
      {"plain: no video at the death, one loaded since", AdProviderMode::SlowLoad, Way::VideoLoadedSince, false},
      {"plain: the revive was used", AdProviderMode::Reward, Way::ReviveUsed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs = std::make_shared<eng::MemoryPreferences>();
    Play(c.mode);
    if (c.way == Way::ReviveUsed) {
      DieAndRevive();
      FramesUntil([&] { return Count("ad event=loaded") > 1; });  // the next video is ready too
    }
    Die();
    if (c.way == Way::VideoLoadedSince) FramesUntil([&] { return Count("ad event=loaded") > 0; });
    ASSERT_EQ(Shown("revive offer"), c.offer);
    ASSERT_EQ(Shown("lose message"), !c.offer);
    int opened = Count("ad event=opening");
    ASSERT_TRUE(Press("revive"));
    Frame(2);
    EXPECT_EQ(Count("ad event=opening") - opened, c.offer ? 1 : 0);
    EXPECT_EQ(Count("restart"), c.offer ? 0 : 1);
  }
}

// The revive puts the resume button away with the lose screen: a drag that
// starts where it stood turns the field.
TEST_F(LoseScreen, ReviveHidesTheResumeButton) {
  Play(AdProviderMode::Reward);
  Die();
  ASSERT_TRUE(Shown("resume"));
  eng::Vec2 where = eng::UISystem::Of(*engine).ReferenceCenter(*engine->FindObject("resume"));
  DieAndRevive();
  EXPECT_FALSE(Shown("lose screen"));
  EXPECT_FALSE(Shown("resume"));
  eng::Input::Of(*engine).InjectTouchDown(where);
  Frame(2);
  EXPECT_TRUE(Ctrl().IsTouching()) << "a drag on the resume button's place reaches the field";
  eng::Input::Of(*engine).InjectTouchUp();
  Frame(2);
}

// Placeholders are filled from the layout's template at every showing, so a
// second death in the level shows its own share of the level.
TEST_F(LoseScreen, TheSecondDeathShowsItsOwnPercentage) {
  Play(AdProviderMode::Reward);  // 20 counts
  SuckIn(5);
  DieAndRevive();
  SuckIn(5);
  Die();
  ASSERT_TRUE(Shown("lose message"));
  EXPECT_EQ(TextOf("lose score"), "50% of the level done");
}

// The simulated video covers the screen and takes the touches: a tap during it
// does not reach the lose screen below, and the video still pays.
TEST_F(LoseScreen, ATapDuringTheVideoDoesNotReachTheLoseScreen) {
  Play(AdProviderMode::Reward);
  Die();
  ASSERT_TRUE(Press("revive"));
  FramesUntil([&] { return Count("ad event=opening") > 0; });
  EXPECT_FALSE(Press("revive")) << "the video is over the press area";
  EXPECT_FALSE(Press("decline"));
  Frame(2);
  EXPECT_EQ(Count("restart"), 0);
  EXPECT_EQ(Count("ad event=opening"), 1);
  FramesUntil([&] { return Count("ad event=closed") > 0; });
  EXPECT_EQ(Count("revive"), 1);
  Frame(2);
  EXPECT_TRUE(Press("pause")) << "the cover goes with the video";
}

// The top bar's circles and the completed panel name levels one-based, and
// the next of the last level is the first.
TEST_F(LoseScreen, LevelNumbersAroundTheWrap) {
  struct Case {
    int level;
    const char* current;
    const char* next;
    const char* panel;
    const char* currentAfter;
    const char* nextAfter;
  };
  for (Case c : {Case{3, "4", "5", "Level 4 complete!", "5", "6"},
                 Case{98, "99", "100", "Level 99 complete!", "100", "1"},
                 Case{99, "100", "1", "Level 100 complete!", "1", "2"}}) {
    SCOPED_TRACE(c.level);
    prefs = std::make_shared<eng::MemoryPreferences>();
    Boot(c.level);
    DisarmArms();
    StartPlaying();
    EXPECT_EQ(TextOf("current level text"), c.current);
    EXPECT_EQ(TextOf("next level text"), c.next);
    SuckIn(gm().GetCountLeft());
    FramesUntil([&] { return Shown("level completed"); }, 3);
    EXPECT_EQ(TextOf("completed title"), c.panel);
    ASSERT_TRUE(Press("continue"));
    Frame();
    EXPECT_EQ(TextOf("current level text"), c.currentAfter);
    EXPECT_EQ(TextOf("next level text"), c.nextAfter);
  }
}

}  // namespace
}  // namespace rf::testing
