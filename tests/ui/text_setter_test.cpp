// The texts: placeholders filled from the game, number formats and the level pop.
#include "engine/ui/graphic.h"
#include "tests/game/game_fixture.h"
#include "ui/text_setter.h"

namespace rf::testing {
namespace {

using Texts = GameFixture;

TEST_F(Texts, PlaceholdersAreFilledFromTheManagerAndTheStore) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("Highscore", 41);
  Boot(0);  // six counts: three suck-ins are half
  StartPlaying();
  for (int i = 0; i < 3; ++i) gm().OnRingSuckIn(true);
  eng::GameObject& o = engine->CreateObject("probe");
  // Only the names in parentheses are replaced. The percent sign after the first one and the bare
  // word at the end must come through untouched.
  o.AddComponent<eng::Text>("(percentFinished)% (percentFinished) (highscore) (currentLevel) (app name) none");
  o.AddComponent<TextReplacer>();
  Frame();
  EXPECT_EQ(o.GetComponent<eng::Text>()->text(), "50% 50 41 0 Ringfall none");
  // The percentage is cut, not rounded: 0.999 gives 99.9 and shows as 99, so 100 cannot appear
  // before the level is complete.
  EXPECT_EQ(PercentText(0.999f), "99");
  EXPECT_EQ(PercentText(0.5f), "50");
}

TEST(TextSetterFormat, WholeNumbersShowWithoutAFraction) {
  EXPECT_EQ(FormatNumber(0), "0");
  EXPECT_EQ(FormatNumber(12), "12");
  EXPECT_EQ(FormatNumber(-3), "-3");
  EXPECT_EQ(FormatNumber(2.5f), "2.5");
}

TEST_F(Texts, ASecondPopRestartsFromItsPlaceAndTheFirstHideStillFires) {
  Boot(2);
  eng::GameObject* popObj = engine->FindObject("level pop");
  auto* pop = popObj->GetComponent<TextSetter>();
  Seconds(1);  // the level-start pop is over
  pop->PopText("A");
  float y0 = popObj->transform().localPosition().y;
  Seconds(0.5f);
  EXPECT_NEAR(popObj->transform().localPosition().y, y0 + 200, 1e-3);
  pop->PopText("B");
  // The second pop starts from the original height, not from the 200 already climbed. Otherwise
  // quick pops would drift further up each time.
  EXPECT_NEAR(popObj->transform().localPosition().y, y0, 1e-3);
  EXPECT_TRUE(popObj->activeSelf());
  // The first pop's hide is due 0.7 s after that pop. This check falls at 0.5 + 0.15 = 0.65 s,
  // just before it, and the next at 0.75 s, just after.
  Seconds(0.15f);
  EXPECT_TRUE(popObj->activeSelf());
  Seconds(0.1f);
  EXPECT_FALSE(popObj->activeSelf()) << "hidden by the first pop's hide, 0.2 s after the second appeared";
}

}  // namespace
}  // namespace rf::testing
