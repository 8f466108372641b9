// The player's look at the screens' controls agrees with what a tap can
// find (the UI's own walk of the screen), control by control.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "autoplay/menu_watch.h"
#include "engine/ui/canvas.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using eng::testing_ui::UiScene;

constexpr std::array<std::string_view, 6> kNames{"plain", "faded", "hidden", "off canvas", "bare", "nested off"};

TEST(MenuWatch, ShowsWhatATapCouldFind) {
  UiScene s;
  s.ButtonBox("plain", {100, 100});
  auto& group = s.Box("group", {300, 300});
  group.AddComponent<eng::CanvasGroup>().alpha = 0.5f;
  auto& fadedGroup = s.Box("faded group", {200, 200}, {}, &group);
  fadedGroup.AddComponent<eng::CanvasGroup>().alpha = 0;
  s.ButtonBox("faded", {100, 100}, {}, &fadedGroup);
  s.ButtonBox("plain", {50, 50}, {}, &group);  // a second of the name, shown through half alpha
  auto& parent = s.Box("parent", {100, 100});
  s.ButtonBox("hidden", {100, 100}, {}, &parent);
  parent.SetActive(false);
  auto& loose = s.engine.CreateObject("loose");  // under no canvas at all
  s.ButtonBox("off canvas", {100, 100}, {}, &loose);
  s.Box("bare", {100, 100});  // nothing to see or tap
  auto& inner = s.Box("inner canvas", {200, 200});
  inner.AddComponent<eng::Canvas>().SetEnabled(false);
  s.ButtonBox("nested off", {100, 100}, {}, &inner);

  rf::autoplay::MenuWatch<kNames.size()> watch{kNames};
  watch.Find(s.engine);
  const auto check = [&](const char* when) {
    const auto shown = watch.Shown();
    for (std::size_t i = 0; i < kNames.size(); ++i)
      EXPECT_EQ(shown[i], s.ui.FindControl(kNames[i]) != nullptr) << kNames[i] << ", " << when;
  };
  check("as built");
  EXPECT_TRUE(watch.Shown()[0]);
  parent.SetActive(true);
  fadedGroup.GetComponent<eng::CanvasGroup>()->alpha = 1;
  inner.GetComponent<eng::Canvas>()->SetEnabled(true);
  check("all shown");
  EXPECT_TRUE(watch.Shown()[1] && watch.Shown()[2] && watch.Shown()[5]);
  s.canvas.GetComponent<eng::Canvas>()->SetEnabled(false);
  check("root canvas off");
  s.engine.DestroyImmediate(group);
  s.canvas.GetComponent<eng::Canvas>()->SetEnabled(true);
  check("a group gone");
}

}  // namespace
