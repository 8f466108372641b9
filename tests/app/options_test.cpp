/*
 * Checks how command-line words turn into an Options value or a ParseError. Accepted command lines
 * go through ParseOk, which reports an unexpected error and hands back default options, while the
 * table of bad ones calls Parse and inspects the message. The arguments travel as string views, so
 * the text behind them has to outlive the call. The remaining tests cover the help and version
 * texts and the step from argc and argv to those views.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rf::app {
namespace {

std::variant<Options, ParseError> Parse(std::vector<std::string_view> args) { return ParseOptions(args); }

// Adds a failure and returns default Options on an error, so the calling test carries on to its
// own checks instead of stopping on a std::get that throws.
Options ParseOk(std::vector<std::string_view> args) {
  auto result = Parse(args);
  if (auto* e = std::get_if<ParseError>(&result)) {
    ADD_FAILURE() << "unexpected error: " << e->message;
    return {};
  }
  return std::get<Options>(result);
}

TEST(Options, DefaultsWithNoArguments) {
  Options o = ParseOk({});
  EXPECT_FALSE(o.help || o.version || o.headless || o.autoplay || o.levels);
  EXPECT_EQ(o.fps, 60);
  EXPECT_TRUE(o.dataDir.empty() && o.scenarioFile.empty() && o.traceFile.empty());
  // These are optional values, so "not given" stays distinct from a given value such as seed 0.
  EXPECT_FALSE(o.seed || o.ads || o.levelRange || o.windowSize);
}

TEST(Options, HeadlessRunWithEverything) {
  // Both spellings are mixed on purpose of coverage: a value may follow as the next word or after
  // an equals sign. The seed is 2^64 - 1, the largest that fits; one more is among the refused
  // values below.
  Options o = ParseOk({"--headless", "--fps", "30", "--data-dir", "/tmp/d", "--scenario", "s.txt", "--trace", "-",
                       "--seed=18446744073709551615", "--screenshot", "1.5:a.png", "--screenshot=0:dir/b.PNG",
                       "--ads", "fail-load", "--autoplay", "--record", "r.rec", "--window-size", "360x640"});
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.autoplay);
  EXPECT_EQ(o.fps, 30);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.scenarioFile, "s.txt");
  EXPECT_EQ(o.traceFile, "-");
  EXPECT_EQ(o.seed, 18446744073709551615ull);
  // A repeated --screenshot adds a request in command-line order, and the .png ending is matched
  // without regard to case.
  EXPECT_EQ(o.screenshots, (std::vector<ScreenshotRequest>{{1.5, "a.png"}, {0, "dir/b.PNG"}}));
  EXPECT_EQ(o.ads, AdsMode::FailLoad);
  EXPECT_EQ(o.recordFile, "r.rec");
  EXPECT_EQ(o.windowSize, (WindowSize{360, 640}));
}

TEST(Options, LevelsWithAndWithoutRange) {
  struct Case {
    std::vector<std::string_view> args;
    std::optional<LevelRange> range;
    bool headless;
  };
  // The range is optional, so a following word that starts with two dashes is read as the next
  // option. A single number stands for both ends: "5" becomes 5 to 5.
  const Case cases[] = {
      {{"--levels"}, std::nullopt, false},
      {{"--levels", "--headless"}, std::nullopt, true},
      {{"--levels", "3-7"}, LevelRange{3, 7}, false},
      {{"--levels=0-99", "--headless"}, LevelRange{0, 99}, true},
      {{"--levels", "5"}, LevelRange{5, 5}, false},
  };
  for (const auto& c : cases) {
    Options o = ParseOk(c.args);
    EXPECT_TRUE(o.levels);
    EXPECT_EQ(o.levelRange, c.range) << c.args[0];
    EXPECT_EQ(o.headless, c.headless);
  }
}

TEST(Options, AdsModesRoundTrip) {
  for (auto mode : {AdsMode::Reward, AdsMode::Abort, AdsMode::FailShow, AdsMode::FailLoad, AdsMode::SlowLoad}) {
    EXPECT_EQ(ParseAdsMode(ToString(mode)), mode);
    // ParseOk receives a view into arg, which stays alive through the call.
    std::string arg = "--ads=" + std::string(ToString(mode));
    EXPECT_EQ(ParseOk({arg}).ads, mode);
  }
}

TEST(Options, BadOptionsNameTheOption) {
  struct Case {
    std::vector<std::string_view> args;
    std::string mentions;  // the message must contain this
  };
  // The fps values 0 and 1001 lie just outside the accepted range. "--fps --headless" counts as a
  // missing value, yet "--seed -1" takes -1 as the value and refuses it as a number.
  const Case cases[] = {
      {{"--bogus"}, "'--bogus'"},
      {{"-x"}, "'-x'"},
      {{"stray"}, "'stray'"},
      {{"--fps"}, "--fps needs"},
      {{"--fps", "--headless"}, "--fps needs"},
      {{"--fps", "0"}, "--fps: '0' is out of range"},
      {{"--fps", "1001"}, "--fps: '1001' is out of range"},
      {{"--fps", "30.5"}, "--fps: '30.5' is not"},
      {{"--fps=abc"}, "--fps: 'abc'"},
      {{"--seed", "-1"}, "--seed: '-1'"},
      {{"--seed", "18446744073709551616"}, "--seed: '18446744073709551616'"},
      {{"--seed="}, "--seed needs"},
      {{"--screenshot", "a.png"}, "--screenshot: 'a.png'"},
      {{"--screenshot", "-1:a.png"}, "--screenshot: time '-1'"},
      {{"--screenshot", "x:a.png"}, "--screenshot: time 'x'"},
      {{"--screenshot", "1e308:x.png"}, "--screenshot: time '1e308' is later than a run may last"},
      {{"--screenshot", "1:a.jpg"}, "--screenshot: file 'a.jpg' must end in .png"},
      {{"--screenshot", "1:.png"}, "--screenshot: file '.png'"},
      {{"--ads", "maybe"}, "--ads: 'maybe' is not one of reward|abort"},
      {{"--ads"}, "--ads needs"},
      {{"--levels", "7-3"}, "--levels: range '7-3' ends before it starts"},
      {{"--levels=a-b"}, "--levels: 'a-b'"},
      {{"--window-size", "100"}, "--window-size: '100'"},
      {{"--window-size", "0x100"}, "--window-size: '0x100' is out of range"},
      {{"--help=1"}, "--help takes no value"},
      {{"--headless", "--trace"}, "--trace needs"},
      {{"--scenario", ""}, "--scenario needs"},
  };
  for (const auto& c : cases) {
    auto result = Parse(c.args);
    auto* error = std::get_if<ParseError>(&result);
    // Must be an ASSERT, because error is dereferenced next and is null when the arguments were
    // accepted.
    ASSERT_NE(error, nullptr) << c.args[0];
    EXPECT_NE(error->message.find(c.mentions), std::string::npos) << error->message;
    // The message has to stay on one line.
    EXPECT_EQ(error->message.find('\n'), std::string::npos) << error->message;
  }
}

TEST(Options, HelpAndVersionTexts) {
  EXPECT_EQ(VersionText(), std::string("ringfall ") + RINGFALL_VERSION);
  std::string help = HelpText();
  for (const char* option : {"--help", "--version", "--data-dir", "--headless", "--fps", "--scenario", "--trace",
                             "--seed", "--screenshot", "--ads", "--autoplay", "--record", "--replay", "--levels",
                             "--window-size"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(Options, ArgumentsOfSkipsTheProgramName) {
  const char* argv[] = {"ringfall", "--fps", "24"};
  // From an argc of 3 this yields two arguments, "--fps" and "24".
  auto args = ArgumentsOf(3, argv);
  EXPECT_EQ(ParseOk(args).fps, 24);
}

}  // namespace
}  // namespace rf::app
