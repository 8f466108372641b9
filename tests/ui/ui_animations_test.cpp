// Panels that slide, grow and fade in whenever they are switched on.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "ui/ui_animations.h"

namespace rf::testing {
namespace {

// A canvas holds a stretched holder, which holds the panel. The holder is there so that a test can
// switch off a parent without touching the panel's own active flag.
class UiAnimations : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;
  void SetUp() override {
    e.log().SetEcho(false);
    canvas = &e.CreateObject("canvas");
    canvas->AddComponent<eng::Canvas>();
    canvas->AddComponent<eng::RectTransform>().Stretch();
    holder = &eng::CreateStretchedUiObject(e, "holder", *canvas);
    panel = &eng::CreateUiObject(e, "panel", *holder, {0.5f, 0.5f}, {400, 200}, {0, -100});
  }
  // Adding 0.5 rounds to the nearest whole frame, so a product that falls just short of a whole
  // number does not lose one: 0.2 s is 12 frames.
  void Seconds(float s) {
    for (int i = 0; i < static_cast<int>(s * 60.0f + 0.5f); ++i) e.Frame(kDt);
  }
  eng::Engine e;
  eng::GameObject* canvas = nullptr;
  eng::GameObject* holder = nullptr;
  eng::GameObject* panel = nullptr;
};

TEST_F(UiAnimations, GrowthEndsOnTheLaidOutScaleAfterItsTime) {
  // A laid-out scale of 2 tells growth back to the panel's own scale from growth to a fixed 1.
  panel->transform().SetLocalScale({2, 2, 1});
  panel->SetActive(false);
  auto& grow = panel->AddComponent<TweenScaleUpUI>();
  e.Frame(kDt);
  panel->SetActive(true);
  // No frame has run since the panel was switched on, so enabling itself must set the scale to 0.
  // Otherwise the panel could flash at full size first.
  EXPECT_EQ(panel->transform().localScale().x, 0);
  Seconds(0.2f);
  EXPECT_GT(panel->transform().localScale().x, 0);
  EXPECT_LT(panel->transform().localScale().x, 2);
  Seconds(0.2f);
  EXPECT_EQ(panel->transform().localScale().x, 2);
  EXPECT_EQ(grow.startScale.y, 2);
}

TEST_F(UiAnimations, EnablingUnderAnInactiveParentStartsNothing) {
  // Each on its own object: an arrival cancels every tween of its object.
  eng::GameObject& card = eng::CreateUiObject(e, "card", *holder, {0.5f, 0.5f}, {200, 100}, {0, 50});
  panel->AddComponent<TweenScaleUpUI>();
  card.AddComponent<TweenMoveInUI>();
  Seconds(1.6f);  // the first arrivals are over
  holder->SetActive(false);
  for (eng::GameObject* o : {panel, &card}) {
    o->SetActive(false);
    // The object's own flag is on again, but the holder above is still off, so it is not active in
    // the scene and no tween may start. A started one would have left the scale at 0 or the card
    // above the screen.
    o->SetActive(true);
    EXPECT_FALSE(eng::Tweens::Of(e).IsTweening(*o));
  }
  EXPECT_EQ(panel->transform().localScale().x, 1);
  EXPECT_EQ(card.transform().localPosition().y, 50);
}

TEST_F(UiAnimations, ASecondEnablingJumpsBackAboveTheScreenAndSlidesAgain) {
  auto& slide = panel->AddComponent<TweenMoveInUI>();
  e.Frame(kDt);
  EXPECT_EQ(slide.startY, -100);
  EXPECT_EQ(slide.resetHeight.y, eng::kReferenceHeight + 200) << "the screen's height plus the panel's";
  panel->SetActive(false);
  panel->SetActive(true);
  // One second is partway through the slide, which is over by 1.6 s. Enabling again at this point
  // must not take the current height as the new resting place, so the last check still expects
  // -100.
  Seconds(1.0f);
  const float partWay = panel->transform().localPosition().y;
  EXPECT_GT(partWay, -100);
  EXPECT_LT(partWay, slide.resetHeight.y);
  panel->SetActive(false);
  panel->SetActive(true);
  EXPECT_EQ(panel->transform().localPosition().y, slide.resetHeight.y);
  Seconds(1.6f);
  EXPECT_EQ(panel->transform().localPosition().y, -100);
}

TEST_F(UiAnimations, TheAnimatorFadesInOnEnablingAndOutOnDisabling) {
  for (bool sharp : {true, false}) {
    SCOPED_TRACE(sharp ? "sharp" : "blended");
    eng::GameObject& p = eng::CreateUiObject(e, "fading", *canvas, {0.5f, 0.5f}, {100, 100}, {0, 0});
    p.SetActive(false);
    auto& anim = p.AddComponent<UIAnimator>();
    // Set while the object is inactive, so the first enabling already uses it.
    anim.sharpAnimations = sharp;
    e.Frame(kDt);
    p.SetActive(true);
    ASSERT_TRUE(anim.animator);
    EXPECT_EQ(anim.animator->currentState(), "Fade-in");
    Seconds(0.5f);
    EXPECT_EQ(p.GetComponent<eng::CanvasGroup>()->alpha, 1);
    p.SetActive(false);
    // Checked with no frame in between: disabling switches the state at once, although the object
    // itself is already inactive.
    EXPECT_EQ(anim.animator->currentState(), "Fade-out");
  }
}

}  // namespace
}  // namespace rf::testing
