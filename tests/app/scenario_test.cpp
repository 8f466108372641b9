/*
 * Checks how scenario text becomes a list of timed commands, or a single error that names the file
 * and line. ParseOk serves the tests that expect commands and ErrorOf those that expect a message;
 * both go through ParseScenario, which takes text already in memory. LoadScenario adds reading
 * from disk and is tested last with a real file. Two tests guard against extreme input, a very
 * long word and a very long file.
 */
#include "app/scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace rf::app {
namespace {

using namespace scenario;

// On an error, records a failure and returns an empty list. Callers that index the result must
// therefore ASSERT its size first.
std::vector<ScenarioCommand> ParseOk(std::string_view text) {
  auto result = ParseScenario(text, "s.txt");
  if (auto* e = std::get_if<ScenarioError>(&result)) {
    ADD_FAILURE() << "unexpected error: " << e->message;
    return {};
  }
  return std::get<std::vector<ScenarioCommand>>(result);
}

// Returns a placeholder text when the scenario is accepted, so a line that should have been
// refused shows up as a plain mismatch of messages.
std::string ErrorOf(std::string_view text, std::string_view file = "s.txt") {
  auto result = ParseScenario(text, file);
  if (auto* e = std::get_if<ScenarioError>(&result)) return e->message;
  return "(no error)";
}

TEST(Scenario, EachVerbParses) {
  struct Case {
    std::string_view line;
    double time;
    Action action;
  };
  // Unquoted words of a control name are joined by one space, so "level  7" equals the quoted
  // "level 7". A # starts a comment even directly after a word, but is ordinary text inside
  // quotes. A key without down or up sets the third member of Key, which the forms with a phase
  // leave at its default. A drag takes its seconds first and then pairs of x and y, here three
  // points. The smallest 64-bit integer must parse without overflow.
  const Case cases[] = {
      {"0 press start", 0, Press{"start"}},
      {"0 press level  7", 0, Press{"level 7"}},
      {"0 press \"level 7\"", 0, Press{"level 7"}},
      {"0.5 touch down 360 640", 0.5, TouchDown{360, 640}},
      {"1 touch move -10.5 1e3", 1, TouchMove{-10.5, 1000}},
      {"2 touch up", 2, TouchUp{}},
      {"3 turn -90 0.25", 3, Turn{-90, 0.25}},
      {"3 drag 0.5 560 540 560 740 1e2 0", 3, Drag{0.5, {{560, 540}, {560, 740}, {100, 0}}}},
      {"4 key back", 4, Key{KeyName::Back, false, true}},
      {"4 key enter", 4, Key{KeyName::Enter, false, true}},
      {"4 key backquote down", 4, Key{KeyName::Backquote, true}},
      {"4 type \"\xC3\xA9lo d#1\"", 4, Type{"\xC3\xA9lo d#1"}},
      {"4 type Ann", 4, Type{"Ann"}},
      {"4 key back down", 4, Key{KeyName::Back, true}},
      {"4 key left down", 4, Key{KeyName::Left, true}},
      {"4 key enter up", 4, Key{KeyName::Enter, false}},
      {"5 pref set Level 12", 5, PrefSet{"Level", std::int64_t{12}}},
      {"5 pref set Score -9223372036854775808", 5, PrefSet{"Score", INT64_MIN}},
      {"5 pref set Username \"Ann \\\"A\\\" \\\\ B # not a comment\"", 5,
       PrefSet{"Username", std::string("Ann \"A\" \\ B # not a comment")}},
      {"5 pref set Name \"\xC3\xA9t\xC3\xA9\"", 5, PrefSet{"Name", std::string("\xC3\xA9t\xC3\xA9")}},
      {"5 pref set Empty \"\"", 5, PrefSet{"Empty", std::string()}},
      {"6 restart", 6, Restart{}},
      {"7 screenshot out/shot.png", 7, Screenshot{"out/shot.png"}},
      {"7 screenshot \"with space.png\"", 7, Screenshot{"with space.png"}},
      {"8 ads slow-load", 8, Ads{AdsMode::SlowLoad}},
      {"+9 quit", 9, Quit{}},
      {"\t 9   quit  \t# done", 9, Quit{}},
      {"9 quit\r", 9, Quit{}},
      {"9 quit#comment right after", 9, Quit{}},
  };
  for (const auto& c : cases) {
    auto commands = ParseOk(c.line);
    ASSERT_EQ(commands.size(), 1u) << c.line;
    // Exact comparison of doubles works because the times used are whole numbers or halves.
    EXPECT_EQ(commands[0].time, c.time) << c.line;
    // Lines are counted from 1.
    EXPECT_EQ(commands[0].line, 1) << c.line;
    EXPECT_TRUE(commands[0].action == c.action) << c.line;
  }
}

TEST(Scenario, CommentsBlankLinesCrlfAndLineNumbers) {
  auto commands = ParseOk(
      "\xEF\xBB\xBF# a scenario\r\n"
      "\r\n"
      "0 press start\r\n"
      "   \t\r\n"
      "1.5 touch down 1 2   # finger on\r\n"
      "1.5 touch up\r\n"
      "# end\r\n"
      "2 quit");
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0].line, 3);
  EXPECT_EQ(commands[1].line, 5);
  EXPECT_EQ(commands[2].line, 6);
  EXPECT_EQ(commands[3].line, 8);
  EXPECT_EQ(commands[1].time, 1.5);
  EXPECT_TRUE(std::holds_alternative<Quit>(commands[3].action));
  // A scenario without commands is valid and gives an empty list, not an error.
  EXPECT_TRUE(ParseOk("").empty());
  EXPECT_TRUE(ParseOk("# only\n\n").empty());
}

TEST(Scenario, MalformedLinesReportFileLineAndReason) {
  struct Case {
    std::string_view text;
    std::string_view error;  // exact message
  };
  const Case cases[] = {
      {"0 jump", "s.txt:1: unknown verb 'jump'"},
      {"# c\n0 press", "s.txt:2: missing argument (usage: TIME press NAME)"},
      {"0 press \"\"", "s.txt:1: press: empty control name"},
      {"0 touch up now", "s.txt:1: extra argument 'now' (usage: TIME touch up)"},
      {"0 touch down 1", "s.txt:1: missing argument (usage: TIME touch down X Y)"},
      {"0 touch move 1 y", "s.txt:1: touch: y 'y' is not a number"},
      {"0 touch side 1 2", "s.txt:1: touch: unknown phase 'side' (down, move or up)"},
      {"0 turn 90 0", "s.txt:1: turn: seconds '0' is not a number > 0"},
      {"0 turn nan 1", "s.txt:1: turn: degrees 'nan' is not a number"},
      {"0 turn inf 1", "s.txt:1: turn: degrees 'inf' is not a number"},
      {"0 drag 1 10 20", "s.txt:1: missing argument (usage: TIME drag SECONDS X1 Y1 X2 Y2 [X Y ...])"},
      {"0 drag 1 10 20 30 40 50", "s.txt:1: drag: point '50' has no y (usage: TIME drag SECONDS X1 Y1 X2 Y2 [X Y ...])"},
      {"0 drag -1 10 20 30 40", "s.txt:1: drag: seconds '-1' is not a number > 0"},
      {"0 drag 1 10 20 nan 40", "s.txt:1: drag: x 'nan' is not a number"},
      {"0 key up", "s.txt:1: key: unknown key 'up' (back, left, right, space, enter, backquote)"},
      {"0 key left sideways", "s.txt:1: key: 'sideways' is not down or up"},
      {"0 type", "s.txt:1: missing argument (usage: TIME type \"TEXT\")"},
      {"0 type a b", "s.txt:1: extra argument 'b' (usage: TIME type \"TEXT\")"},
      {"0 key left sideways", "s.txt:1: key: 'sideways' is not down or up"},
      {"0 pref get A 1", "s.txt:1: pref: unknown action 'get' (usage: TIME pref set KEY VALUE)"},
      {"0 pref set A 1.5", "s.txt:1: pref set: value '1.5' is not an integer or a quoted string"},
      {"0 pref set A 99999999999999999999", "s.txt:1: pref set: value '99999999999999999999' is not an integer or a quoted string"},
      {"0 pref set A \"open", "s.txt:1: unterminated string"},
      {"0 pref set A \"x\\n\"", "s.txt:1: unknown escape '\\n' in string (only \\\" and \\\\)"},
      {"0 pref set A \"x\"y", "s.txt:1: text right after the closing quote"},
      {"0 pref set A b\"c\"", "s.txt:1: unexpected quote in 'b\"'"},
      {"0 pref set A", "s.txt:1: missing argument (usage: TIME pref set KEY VALUE)"},
      {"0 screenshot shot.jpg", "s.txt:1: screenshot: file 'shot.jpg' must end in .png"},
      {"0 ads sometimes", "s.txt:1: ads: unknown mode 'sometimes' (reward|abort|fail-show|fail-load|slow-load)"},
      {"0 restart now", "s.txt:1: extra argument 'now' (usage: TIME restart)"},
      {"0 quit 1", "s.txt:1: extra argument '1' (usage: TIME quit)"},
      {"-1 quit", "s.txt:1: time '-1' is not a number of seconds >= 0"},
      {"soon quit", "s.txt:1: time 'soon' is not a number of seconds >= 0"},
      {"1e308 quit", "s.txt:1: time '1e308' is later than a run may last (604800 s)"},
      {"5", "s.txt:1: missing verb after the time"},
      {"2 quit\n\n1.5 quit", "s.txt:3: time '1.5' is before the previous command's time '2'"},
      {"0 \"quit\"", "s.txt:1: the verb must not be quoted"},
      {std::string_view("0 press st\0art", 14), "s.txt:1: NUL byte in line"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
}

TEST(Scenario, FirstBadLineStopsEverythingAndNamesTheFile) {
  EXPECT_EQ(ErrorOf("0 press start\r\n1 fly\r\n2 bogus\r\n", "levels/run.scn"), "levels/run.scn:2: unknown verb 'fly'");
}

TEST(Scenario, LongTokensAreShortenedInMessages) {
  std::string verb(10000, 'v');
  std::string message = ErrorOf("0 " + verb);
  // The whole message stays under 100 characters for a verb of 10000.
  EXPECT_LT(message.size(), 100u);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(message.rfind("s.txt:1: unknown verb 'vvv", 0), 0u);
}

TEST(Scenario, HugeFileParsesInLinearTime) {
  std::string text;
  constexpr int kLines = 50000;  // enough to make any quadratic step take minutes
  text.reserve(kLines * 24);
  for (int i = 0; i < kLines; ++i) text += std::to_string(i) + " touch move 1 2 # x\n";
  auto commands = ParseOk(text);
  ASSERT_EQ(commands.size(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(commands.back().line, kLines);
  EXPECT_EQ(commands.back().time, kLines - 1);
}

TEST(Scenario, LoadReadsTheFileOrSaysItCannot) {
  std::string path = ::testing::TempDir() + "scenario_load_test.scn";
  {
    // The inner block closes the stream, which writes its buffer out before LoadScenario opens the
    // file.
    std::ofstream out(path, std::ios::binary);
    out << "0 press start\n1 quit\n";
  }
  auto result = LoadScenario(path);
  ASSERT_TRUE(std::holds_alternative<std::vector<ScenarioCommand>>(result));
  EXPECT_EQ(std::get<std::vector<ScenarioCommand>>(result).size(), 2u);
  // Removing the file both cleans up and sets up the next check, which loads the same path again
  // and must now fail.
  std::remove(path.c_str());

  auto missing = LoadScenario(path);
  ASSERT_TRUE(std::holds_alternative<ScenarioError>(missing));
  // The text in brackets is the system's own wording for a file that does not exist.
  EXPECT_EQ(std::get<ScenarioError>(missing).message, path + ": cannot open the scenario file (No such file or directory)");
}

}  // namespace
}  // namespace rf::app
