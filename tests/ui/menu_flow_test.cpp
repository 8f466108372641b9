// The level selector and the flow between the start screen and the menu.
#include <optional>

#include "engine/input/input.h"
#include "engine/ui/controls.h"
#include "engine/ui/scroll_view.h"
#include "tests/game/game_fixture.h"
#include "ui/level_selector.h"
#include "ui/open_panels.h"
#include "ui/screen_flow.h"

namespace rf::testing {
namespace {

// Menu steps on top of GameFixture. They act on the engine that Boot has set up, so a test boots
// before it calls them.
class MenuFlow : public GameFixture {
 protected:
  // Starts from the start screen, where the levels button is. A failed ASSERT returns from this
  // helper only, so the calling test would still run on.
  void OpenMenu() {
    ASSERT_TRUE(Press("levels"));
    Frame();
    ASSERT_EQ(engine->activeScene(), "Menu");
  }
  // A button counts as playable when a Text is found in it, because a locked button carries none.
  // A label without a button also gives false instead of failing.
  bool Playable(int label) {
    eng::GameObject* b = engine->FindObject(LevelButtonName(std::to_string(label)));
    return b && b->GetComponentInChildren<eng::Text>(true) != nullptr;
  }
  // Key down and key up are both queued before a frame runs, so the game sees one complete tap.
  // The second frame leaves room for a scene change that the tap asks for.
  void BackKey() {
    auto& input = eng::Input::Of(*engine);
    input.InjectKeyDown(eng::Key::Back);
    input.InjectKeyUp(eng::Key::Back);
    Frame(2);
  }
};

TEST_F(MenuFlow, LevelsUpToTheUnlockedOneArePlayable) {
  // The stored number is the zero-based index of the highest unlocked level, so 4 makes the labels
  // 1 to 5 playable. Nothing stored counts like 0, 150 is held to the 100 levels there are, and
  // the cheat opens them all whatever is stored.
  struct Case {
    std::optional<int> unlocked;
    bool cheat;
    int playable;
  } cases[] = {{std::nullopt, false, 1}, {4, false, 5}, {99, false, 100}, {150, false, 100}, {0, true, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "unlocked " << c.unlocked.value_or(-1) << " cheat " << c.cheat);
    // A new store for each case, put in place before Boot, keeps the previous case's unlocked
    // level from leaking into this one.
    prefs = std::make_shared<eng::MemoryPreferences>();
    if (c.unlocked) prefs->SetInt("LevelsUnlocked", *c.unlocked);
    Boot();
    if (c.cheat) {
      // OpenMenu would run a frame before the flag could be set. Loading the scene directly leaves
      // a gap between the selector's creation and the frame in which it builds its buttons, and
      // the flag has to be set there.
      engine->LoadSceneNow("Menu");
      engine->FindComponent<LevelSelector>()->cheatUnlockAll = true;
      Frame();
    } else {
      OpenMenu();
    }
    int playable = 0;
    for (int label = 1; label <= 100; ++label) playable += Playable(label) ? 1 : 0;
    EXPECT_EQ(playable, c.playable);
    EXPECT_TRUE(Playable(1));
    // The first label past the playable ones must be locked. With 100 playable this asks for label
    // 101, which has no button and so gives false too.
    EXPECT_EQ(Playable(c.playable + 1), false);
    EXPECT_EQ(Count("selector"), 1);
    EXPECT_EQ(engine->FindObject("level 101"), nullptr);
  }
}

TEST_F(MenuFlow, APlayableButtonStoresItsLevelAndLoadsTheGameEvenOutOfView) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("LevelsUnlocked", 99);
  prefs->SetInt("CurrentScore", 17);
  Boot();
  OpenMenu();
  ASSERT_TRUE(eng::UISystem::Of(*engine).Press("level 97")) << "scrolled into view first";
  EXPECT_GT(engine->FindComponent<eng::ScrollView>()->offset(), 0);
  Frame(2);
  EXPECT_EQ(engine->activeScene(), "Game");
  // Labels count from one and stored levels from zero, so the button labelled 97 stores 96.
  EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 96);
  EXPECT_EQ(gm().GetCurrentLevel(), 96);
  EXPECT_EQ(prefs->GetInt("CurrentScore", -1), 17) << "the score carries into the chosen level";
}

TEST_F(MenuFlow, ALockedButtonOpensTheNoticeAndBackClosesItThenLeaves) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  // The level given here is the one that the last check finds still stored after leaving the menu
  // by the back key.
  Boot(3);
  OpenMenu();
  ASSERT_TRUE(Press("level 7"));
  EXPECT_EQ(engine->activeScene(), "Menu");
  EXPECT_EQ(Count("notice"), 1);
  auto* notice = engine->FindComponent<eng::NotificationPopup>();
  ASSERT_TRUE(notice && notice->isOpen());
  EXPECT_EQ(notice->title(), "Level 7 is locked");
  // An open panel takes the back key first. The notice is the only name listed, so one tap closes
  // it and the next, with nothing left open, leaves the menu.
  EXPECT_EQ(OpenPanels::Of(*engine).Names(), std::vector<std::string>{"notice"});
  BackKey();
  EXPECT_FALSE(notice->gameObject().activeSelf());
  EXPECT_EQ(engine->activeScene(), "Menu");
  BackKey();
  EXPECT_EQ(engine->activeScene(), "Game");
  EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 3) << "back keeps the stored level";
}

TEST_F(MenuFlow, BackOnTheBareStartScreenDoesNothingAndTheBackControlReturns) {
  Boot();
  BackKey();
  EXPECT_EQ(engine->activeScene(), "Game");
  EXPECT_NE(engine->FindObject("start screen"), nullptr);
  EXPECT_TRUE(engine->FindObject("start screen")->activeSelf());
  OpenMenu();
  ASSERT_TRUE(Press("back"));
  Frame();
  EXPECT_EQ(engine->activeScene(), "Game");
}

TEST_F(MenuFlow, ADragOnTheListScrollsItAndPressesNothing) {
  Boot();
  OpenMenu();
  auto& input = eng::Input::Of(*engine);
  auto* sv = engine->FindComponent<eng::ScrollView>();
  input.InjectTouchDown({130, 280});  // on the button labelled 1
  Frame();
  // Ten moves of 20, one in each frame, take the finger from 280 to 80. The list follows it
  // exactly, hence the offset of 200 below.
  for (float y = 260; y >= 80; y -= 20) {
    input.InjectTouchMove({130, y});
    Frame();
  }
  input.InjectTouchUp();
  // Two frames are what a real press needs to reach the game scene in the tests above, so a press
  // wrongly made on release would show here.
  Frame(2);
  EXPECT_EQ(engine->activeScene(), "Menu") << "the drag began on a playable button";
  EXPECT_NEAR(sv->offset(), 200, 1e-3);
  // One wheel step takes 120 off the offset: 200 - 120 = 80. A hundred steps would go far below
  // zero, and the offset stops at 0.
  input.InjectWheel({360, 640}, 1);
  Frame();
  EXPECT_NEAR(sv->offset(), 80, 1e-3);
  input.InjectWheel({360, 640}, 100);
  Frame();
  EXPECT_EQ(sv->offset(), 0) << "never above the first row";
}

TEST_F(MenuFlow, FirstStartIsStoredOnceAndFlowComponentsKeepTheirRules) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  Boot();
  EXPECT_EQ(prefs->GetInt("StartedGame", 0), 1);
  int firsts = 0;
  // Boot has already stored the mark, so the first component stays quiet. After the wipe the
  // second one fires and stores the mark again. The first is still alive then, yet the count
  // reaches only 1, so it does not check a second time.
  for (bool wiped : {false, true}) {
    if (wiped) prefs->DeleteAll();
    engine->CreateObject("first start").AddComponent<OnFirstStart>().onFirstStart.AddListener([&] { ++firsts; });
    Frame();
    EXPECT_EQ(firsts, wiped ? 1 : 0) << "once per installation, again after a wipe";
    EXPECT_EQ(prefs->GetInt("StartedGame", 0), 1);
  }

  eng::GameObject& o = engine->CreateObject("flow probe");
  auto& touched = o.AddComponent<OnTouchedScreen>();
  touched.delay = 0.5f;
  int touches = 0;
  touched.OnFirstTouchedScreen.AddListener([&] { ++touches; });
  auto& later = o.AddComponent<AfterDelayDo>();
  later.delay = 0.3f;
  later.afterDelay = std::make_shared<eng::Event>();
  int delayed = 0;
  later.afterDelay->AddListener([&] { ++delayed; });
  auto& input = eng::Input::Of(*engine);
  Frame();
  input.InjectTouchDown({100, 100});  // begins during the delay
  Frame();
  o.SetActive(false);  // the delayed call belongs to no object
  // Runs past the 0.3 s delay while the object is switched off. The call must still arrive,
  // exactly once.
  Seconds(0.6f);
  EXPECT_EQ(delayed, 1);
  o.SetActive(true);
  touched.activeSince = -1;  // the delay is over
  Frame(3);
  EXPECT_EQ(touches, 0) << "a held finger does not count";
  input.InjectTouchUp();
  Frame(2);
  EXPECT_EQ(touches, 1) << "its release does";

  auto& device = eng::Device::Of(*engine);
  // Carrier data counts as internet. The override is set before the object is created, because the
  // component decides by the end of its first frame.
  for (auto [reach, stays] : {std::pair{eng::NetworkReachability::ViaCarrierData, true},
                              std::pair{eng::NetworkReachability::NotReachable, false}}) {
    device.reachabilityOverride = reach;
    eng::GameObject& promo = engine->CreateObject("needs internet");
    promo.AddComponent<DisableWithoutInternet>();
    Frame();
    EXPECT_EQ(promo.activeSelf(), stays);
  }
}

}  // namespace
}  // namespace rf::testing
