#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/engine/ui/ui_fixture.h"

namespace eng {
namespace {

using testing_ui::At;
using testing_ui::kDt;
using testing_ui::UiScene;

// Layers over the middle of the screen, back to front: a big "back" image,
// a "front" image on its right half, then three on top of everything that
// must not catch touches: an inactive one, a non-raycast one, and one in a
// group that lets touches through. A second canvas created first but sorted
// above holds "overlay" in the top-left corner.
struct HitScene : UiScene {
  HitScene() {
    ImageBox("back", {400, 400});           // x 160..560, y 440..840
    ImageBox("front", {200, 400}, {100, 0});  // x 360..560
    ImageBox("hidden", {400, 400}).gameObject().SetActive(false);
    ImageBox("ghost", {400, 400}).raycastTarget = false;
    auto& group = Box("group", {400, 400});
    group.AddComponent<CanvasGroup>().blocksRaycasts = false;
    ImageBox("passthrough", {400, 400}, {}, &group);
    // Created after the first canvas, drawn below it.
    auto& low = MakeCanvas(engine, "LowCanvas", -1);
    auto& under = engine.CreateObject("under", &low.transform());
    under.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {700, 1200}, {0, 0});
    under.AddComponent<Image>();
    auto& high = MakeCanvas(engine, "HighCanvas", 5);
    auto& overlay = engine.CreateObject("overlay", &high.transform());
    overlay.AddComponent<RectTransform>().Place({0, 1}, {100, 100}, {0, 0}, {0, 1});
    overlay.AddComponent<Image>();
  }
  std::string HitName(Vec2 canvasPoint) {
    Graphic* g = ui.RaycastGraphic(Screen(canvasPoint));
    return g ? g->gameObject().name() : "";
  }
};

TEST(HitTest, TopmostActiveRaycastTargetWins) {
  HitScene s;
  struct Case {
    Vec2 point;  // canvas units
    const char* want;
  };
  const Case cases[] = {
      {{200, 640}, "back"},    // only "back" and the ignored layers
      {{500, 640}, "front"},   // "front" is over "back"
      {{360, 100}, "under"},   // the lower canvas, nothing above it there
      {{50, 1230}, "overlay"},  // the higher canvas, though created last
      {{715, 640}, ""},        // outside everything
  };
  for (const Case& c : cases) EXPECT_EQ(s.HitName(c.point), c.want) << c.point.x << "," << c.point.y;
  EXPECT_TRUE(s.engine.FindContext<Input>()->uiHitTest(s.Screen({200, 640})));

  // Switching the first canvas off uncovers the lower one.
  s.canvas.GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(s.HitName({200, 640}), "under");
  s.canvas.GetComponent<Canvas>()->SetEnabled(true);
  s.canvas.SetActive(false);
  EXPECT_EQ(s.HitName({500, 640}), "under");
}

// A button under a second button, both over the middle of the screen.
struct ButtonScene : UiScene {
  Button& lower = ButtonBox("lower", {300, 300});  // x 210..510
  Button& upper = ButtonBox("upper", {100, 100}, {200, 0});  // x 510..610, over lower's right edge
  int lowerClicks = 0, upperClicks = 0;
  ButtonScene() {
    lower.onClick.AddListener([this] { ++lowerClicks; });
    upper.onClick.AddListener([this] { ++upperClicks; });
  }
};

TEST(ButtonPress, IsATouchThatBeganAndEndedOverIt) {
  const Vec2 onLower{300, 640}, onUpper{560, 640}, off{100, 100};
  struct Step {
    TouchPhase phase;
    Vec2 where;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int lower, upper;
  };
  using P = TouchPhase;
  const Case cases[] = {
      {"tap", {{P::Began, onLower}, {P::Ended, onLower}}, 1, 0},
      {"began elsewhere", {{P::Began, off}, {P::Moved, onLower}, {P::Ended, onLower}}, 0, 0},
      {"slid off", {{P::Began, onLower}, {P::Moved, off}, {P::Ended, off}}, 0, 0},
      {"slid off and back", {{P::Began, onLower}, {P::Moved, off}, {P::Moved, onLower}, {P::Ended, onLower}}, 1, 0},
      {"ended on another button", {{P::Began, onLower}, {P::Ended, onUpper}}, 0, 0},
      {"cancelled", {{P::Began, onLower}, {P::Cancelled, onLower}}, 0, 0},
      {"topmost wins", {{P::Began, onUpper}, {P::Ended, onUpper}}, 0, 1},
  };
  for (const Case& c : cases) {
    ButtonScene s;
    for (const Step& st : c.steps) s.ui.HandleTouch(At(s.Screen(st.where), st.phase));
    EXPECT_EQ(s.lowerClicks, c.lower) << c.what;
    EXPECT_EQ(s.upperClicks, c.upper) << c.what;
    EXPECT_FALSE(s.lower.isPressed()) << c.what;
  }
}

TEST(ButtonPress, ShowsPressedStateAndHonoursInteractable) {
  ButtonScene s;
  const Vec2 p = s.Screen({300, 640});
  auto* image = s.lower.gameObject().GetComponent<Image>();
  s.ui.HandleTouch(At(p, TouchPhase::Began));
  EXPECT_TRUE(s.lower.isPressed());
  EXPECT_LT(image->DrawColor().r, 1.0f);
  EXPECT_FLOAT_EQ(image->GetColor().r, 1.0f);  // the tint never touches the colour itself
  s.ui.HandleTouch(At(p, TouchPhase::Ended));
  EXPECT_FLOAT_EQ(image->DrawColor().r, 1.0f);

  int sounds = 0;
  s.ui.clickSound = [&] { ++sounds; };
  s.lower.interactable = false;
  s.ui.HandleTouch(At(p, TouchPhase::Began));
  s.ui.HandleTouch(At(p, TouchPhase::Ended));
  s.lower.interactable = true;
  auto& group = s.lower.gameObject().AddComponent<CanvasGroup>();
  group.interactable = false;
  s.ui.HandleTouch(At(p, TouchPhase::Began));
  s.ui.HandleTouch(At(p, TouchPhase::Ended));
  EXPECT_EQ(s.lowerClicks, 1);  // the first tap only
  EXPECT_EQ(sounds, 0);
  group.interactable = true;
  EXPECT_TRUE(s.ui.Press("lower"));
  EXPECT_EQ(s.lowerClicks, 2);
  EXPECT_EQ(sounds, 1);
}

// The whole path: Input's queued touch, the frame's late hook, the click.
TEST(ButtonPress, ArrivesThroughInputOnTheFrame) {
  ButtonScene s;
  Input& input = Input::Of(s.engine);
  input.InjectTouchDown(s.Screen({300, 640}));
  s.Frames(1);
  EXPECT_TRUE(input.IsPointerOverUI(input.GetTouch(0).fingerId));
  EXPECT_EQ(s.lowerClicks, 0);
  input.InjectTouchUp();
  s.Frames(2);
  EXPECT_EQ(s.lowerClicks, 1);
}

TEST(FindControl, SeesOnlyActiveVisibleControls) {
  UiScene s;
  auto& shown = s.ButtonBox("start", {100, 100}, {-200, 0});
  auto& hidden = s.ButtonBox("start", {100, 100}, {200, 0});  // later, so topmost, but inactive
  hidden.gameObject().SetActive(false);
  auto& faded = s.ButtonBox("pause", {100, 100});
  faded.gameObject().AddComponent<CanvasGroup>().alpha = 0;
  s.Box("empty", {100, 100});  // no graphic, no control

  EXPECT_EQ(s.ui.FindControl("start"), &shown.gameObject());
  EXPECT_EQ(s.ui.FindControl("pause"), nullptr);
  EXPECT_EQ(s.ui.FindControl("empty"), nullptr);
  EXPECT_EQ(s.ui.FindControl("nothing"), nullptr);
  EXPECT_FALSE(s.ui.Press("pause"));
  const Vec2 ref = s.ui.ReferenceCenter(shown.gameObject());
  EXPECT_NEAR(ref.x, 160, 1e-3f);
  EXPECT_NEAR(ref.y, 640, 1e-3f);
  s.canvas.SetActive(false);
  EXPECT_EQ(s.ui.FindControl("start"), nullptr);
}

TEST(ProgressBar, ReachesItsFractionAfterATenthOfASecond) {
  UiScene s;
  auto& bar = s.Box("bar", {400, 20}).AddComponent<ProgressBar>();
  s.Frames(1);
  bar.SetFraction(0.5f);
  EXPECT_FLOAT_EQ(bar.fraction(), 0.5f);
  EXPECT_FLOAT_EQ(bar.displayed(), 0.0f);
  s.Frames(3);  // 0.05 s: half way
  EXPECT_NEAR(bar.displayed(), 0.25f, 1e-3f);
  s.Frames(2);  // 0.0833 s
  EXPECT_GT(bar.displayed(), 0.4f);
  EXPECT_LT(bar.displayed(), 0.5f);
  s.Frames(1);  // 0.1 s
  EXPECT_FLOAT_EQ(bar.displayed(), 0.5f);
  // A new target starts from what is shown; out-of-range targets clamp.
  bar.SetFraction(7);
  s.Frames(3);
  EXPECT_NEAR(bar.displayed(), 0.75f, 1e-3f);
  s.Frames(3);
  EXPECT_FLOAT_EQ(bar.displayed(), 1.0f);
  // Game time: a stopped clock holds the animation.
  bar.SetFraction(0);
  s.engine.SetTimeScale(0);
  s.Frames(10);
  EXPECT_FLOAT_EQ(bar.displayed(), 1.0f);
}

TEST(InputField, EditsUtf8ByCodePoint) {
  struct Case {
    const char* what;
    std::string typed;
    int backspaces;
    int limit;
    std::string want;
  };
  const Case cases[] = {
      {"ascii", "abc", 1, 0, "ab"},
      {"two-byte", "h\xC3\xA9", 1, 0, "h"},
      {"three-byte", "\xE6\x97\xA5\xE6\x9C\xAC", 1, 0, "\xE6\x97\xA5"},
      {"four-byte", "a\xF0\x9F\x98\x80", 1, 0, "a"},
      {"past empty", "x", 3, 0, ""},
      {"limit in code points", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0, 3, "\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"invalid bytes dropped", "a\xFF\xC3 b\x80", 0, 0, "a b"},
      {"control characters dropped", "a\tb\n", 0, 0, "ab"},
  };
  for (const Case& c : cases) {
    UiScene s;
    auto& field = s.Box("name", {400, 80}).AddComponent<InputField>();
    field.characterLimit = c.limit;
    EXPECT_FALSE(s.ui.HandleTextInput("ignored"));  // no focus yet
    ASSERT_TRUE(s.ui.Press("name")) << c.what;
    ASSERT_TRUE(field.isFocused());
    s.ui.HandleTextInput(c.typed);
    for (int i = 0; i < c.backspaces; ++i) s.ui.HandleKey(EditKey::Backspace);
    EXPECT_EQ(field.text(), c.want) << c.what;
  }
}

TEST(InputField, EndsEditingOnEnterOrATapElsewhere) {
  UiScene s;
  auto& field = s.Box("name", {400, 80}, {0, 200}).AddComponent<InputField>();
  std::vector<std::string> ended;
  field.onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
  std::vector<bool> wanted;
  s.ui.onTextInputChanged = [&](bool on) { wanted.push_back(on); };

  ASSERT_TRUE(s.ui.Press("name"));
  s.ui.HandleTextInput("ab");
  EXPECT_TRUE(s.ui.HandleKey(EditKey::Enter));
  EXPECT_FALSE(field.isFocused());
  EXPECT_FALSE(s.ui.HandleKey(EditKey::Backspace));
  ASSERT_TRUE(s.ui.Press("name"));
  s.ui.HandleTextInput("c");
  s.ui.HandleTouch(At(s.Screen({360, 100}), TouchPhase::Began));  // on nothing
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(ended, (std::vector<std::string>{"ab", "abc"}));
  EXPECT_EQ(wanted, (std::vector<bool>{true, false, true, false}));
}

TEST(Text, BreaksLinesAtSpacesToFitTheWidth) {
  auto tenPerByte = [](const std::string& line) { return 10.0f * static_cast<float>(line.size()); };
  struct Case {
    const char* text;
    bool wrap;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"aa bb cc", true, {"aa bb", "cc"}},  // "aa bb" is exactly 50 wide
      {"aa bb cc", false, {"aa bb cc"}},
      {"toolongword x", true, {"toolongword", "x"}},
      {"a\nb c", false, {"a", "b c"}},
      {"", true, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Text::Lines(c.text, 50, c.wrap, tenPerByte), c.want) << c.text;
}

TEST(Animator, PlaysAndCrossFadesTheGroupAlpha) {
  UiScene s;
  auto& panel = s.Box("panel", {300, 300});
  auto& anim = panel.AddComponent<Animator>();
  const float L = Animator::kDefaultFadeSeconds;
  anim.Play("Fade-in");
  auto* group = panel.GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);
  anim.Advance(L / 2);
  EXPECT_NEAR(group->alpha, 0.5f, 1e-5f);
  anim.Advance(L);
  EXPECT_FLOAT_EQ(group->alpha, 1.0f);  // holds its end

  anim.CrossFade("Fade-out", 0.1f);  // blends over 0.1 L
  EXPECT_EQ(anim.currentState(), "Fade-out");
  EXPECT_TRUE(anim.isInTransition());
  anim.Advance(0.05f * L);  // half the blend: 1 and 0.95, half each
  EXPECT_NEAR(group->alpha, 0.975f, 1e-4f);
  anim.Advance(0.05f * L);
  EXPECT_FALSE(anim.isInTransition());
  EXPECT_NEAR(group->alpha, 0.9f, 1e-4f);
  anim.Advance(L);
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);

  // A scaling clip, and an unknown state that changes nothing.
  anim.AddState("Pop", AnimationClip{0.5f, 1, 1, Vec3{0, 0, 1}, Vec3{1, 1, 1}, Ease::Linear});
  anim.Play("Pop");
  anim.Advance(0.25f);
  EXPECT_NEAR(panel.transform().localScale().x, 0.5f, 1e-5f);
  anim.Play("Nope");
  EXPECT_EQ(anim.currentState(), "Pop");
  // Update runs on the game clock.
  anim.Play("Fade-out");
  s.Frames(3);
  EXPECT_NEAR(group->alpha, 1.0f - 3 * kDt / L, 1e-4f);
}

TEST(NotificationPopup, ShowsForAboutTwoSecondsThenHides) {
  UiScene s;
  auto& popup = s.Box("notice", {500, 200}).AddComponent<NotificationPopup>();
  popup.gameObject().SetActive(false);
  EXPECT_FALSE(popup.isOpen());
  popup.Open("Locked", "Finish the earlier levels first");
  EXPECT_TRUE(popup.isOpen());
  EXPECT_TRUE(popup.gameObject().activeSelf());
  s.Frames(30);
  EXPECT_FLOAT_EQ(popup.Visibility(), 1.0f);
  s.engine.SetTimeScale(0);  // paused game: the notice still closes
  s.Frames(80);  // 1.83 s: fading out
  EXPECT_TRUE(popup.isOpen());
  EXPECT_LT(popup.Visibility(), 1.0f);
  s.Frames(12);
  EXPECT_FALSE(popup.isOpen());
}

}  // namespace
}  // namespace eng
