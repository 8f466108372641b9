// The log console: what it collects, its cap, and how it is shown.
#include "ui/text_debugger.h"

#include "engine/ui/graphic.h"
#include "tests/game/game_fixture.h"

namespace rf::testing {
namespace {

// Without a console the line is dropped rather than kept for later, and ConsoleText gives a null
// pointer that callers have to check.
TEST(Console, AddBeforeAnyConsoleDoesNothing) {
  eng::Engine e;
  TextDebugger::Add(e, "lost");
  EXPECT_EQ(TextDebugger::ConsoleText(e), nullptr);
}

TEST(Console, CollectsTheLogWhileEnabledAndDirectLinesAlways) {
  eng::Engine e;
  e.log().SetEcho(false);
  eng::GameObject& o = e.CreateObject("console");
  auto& text = o.AddComponent<eng::Text>();
  auto& d = o.AddComponent<TextDebugger>();
  e.Frame(0.016f);
  e.log().Info("a");
  e.log().Warn("b");
  // A backslash and a newline go before each line, the first included, so the text starts with a
  // separator.
  EXPECT_EQ(text.text(), "\\\na\\\nb");
  // Disabling cuts off the log only: "c" is lost, while "d" is appended to the text that was
  // already there.
  d.SetEnabled(false);
  e.log().Info("c");
  TextDebugger::Add(e, "d");
  EXPECT_EQ(text.text(), "\\\na\\\nb\\\nd");
}

TEST(Console, KeepsOnlyTheLastLines) {
  eng::Engine e;
  eng::GameObject& o = e.CreateObject("console");
  auto& text = o.AddComponent<eng::Text>();
  o.AddComponent<TextDebugger>();
  for (int i = 0; i < 250; ++i) TextDebugger::Add(e, std::to_string(i));
  const std::string& s = text.text();
  EXPECT_TRUE(s.starts_with("\\\n50\\\n")) << s.substr(0, 20);
  EXPECT_TRUE(s.ends_with("\\\n249"));
  std::size_t lines = 0;
  // One separator belongs to each line, so counting separators counts lines. The search resumes
  // two characters on, past the separator just found.
  for (std::size_t at = s.find("\\\n"); at != std::string::npos; at = s.find("\\\n", at + 2)) ++lines;
  EXPECT_EQ(lines, TextDebugger::kMaxLines);
}

using ConsoleScene = GameFixture;

TEST_F(ConsoleScene, BackquoteAndALongPressOnTheVersionToggleIt) {
  Boot(0);
  auto* toggle = engine->FindComponent<ConsoleToggle>();
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->shown());
  auto& in = eng::Input::Of(*engine);
  in.InjectKeyDown(eng::Key::Backquote);
  in.InjectKeyUp(eng::Key::Backquote);
  Frame(2);
  EXPECT_TRUE(toggle->shown());
  auto& ui = eng::UISystem::Of(*engine);
  eng::Vec2 at = ui.ScreenCenter(*engine->FindObject("version"));
  in.InjectTouchDown(at);
  // The finger stays down through all the waits below: still shown after 0.4 s, hidden by 1 s, and
  // unchanged after another second of the same hold.
  Seconds(0.4f);
  EXPECT_TRUE(toggle->shown()) << "a short hold is not a long press";
  Seconds(0.6f);
  EXPECT_FALSE(toggle->shown());
  Seconds(1);
  EXPECT_FALSE(toggle->shown()) << "one long press toggles once";
  in.InjectTouchUp();
  Frame(2);
  EXPECT_FALSE(gm().enabled()) << "the press did not start play";
}

}  // namespace
}  // namespace rf::testing
