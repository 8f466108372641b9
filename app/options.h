#pragma once
// The command line of `ringfall`. Parsing is pure: it never prints or exits,
// so main decides what a bad option does and tests can check every message.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rf::app {

// What the simulated ad network does when the game asks for an ad.
enum class AdsMode { Reward, Abort, FailShow, FailLoad, SlowLoad };

// "reward", "abort", "fail-show", "fail-load", "slow-load".
std::optional<AdsMode> ParseAdsMode(std::string_view text);
std::string_view ToString(AdsMode mode);
// "reward|abort|fail-show|fail-load|slow-load", for messages.
std::string_view AdsModeChoices();

// The services' simulated failures and the analytics endpoint.
enum class ServiceFailure { None, PushFail, SocialFail };
// "push-fail", "social-fail".
std::optional<ServiceFailure> ParseServiceFailure(std::string_view text);

struct ServiceOptions {
  std::string analyticsUrl;  // empty: reports stay in the local store
  ServiceFailure failure = ServiceFailure::None;
  bool operator==(const ServiceOptions&) const = default;
};

struct ScreenshotRequest {
  double time = 0;  // seconds of the run clock
  std::string file;
  bool operator==(const ScreenshotRequest&) const = default;
};

struct LevelRange {
  int first = 0;  // level indices, inclusive
  int last = 0;
  bool operator==(const LevelRange&) const = default;
};

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct Options {
  bool help = false;
  bool version = false;
  std::string dataDir;  // empty: the platform's per-user folder
  bool headless = false;
  int fps = 60;
  std::string scenarioFile;  // empty: no scenario
  std::string traceFile;     // empty: no trace; "-": stdout
  std::optional<std::uint64_t> seed;
  std::vector<ScreenshotRequest> screenshots;  // in command-line order
  std::optional<AdsMode> ads;
  bool autoplay = false;
  std::string recordFile;
  std::string replayFile;
  bool levels = false;                     // --levels given
  std::optional<LevelRange> levelRange;    // --levels A-B (or A)
  std::optional<WindowSize> windowSize;
  ServiceOptions services;
  bool stats = false;  // print what the analytics store holds, per level
  // Not on the command line: headless frames drawn by the GL renderer the
  // window uses (for the drawing benchmarks) rather than the software one.
  bool headlessGl = false;

  static constexpr int kMinFps = 1;
  static constexpr int kMaxFps = 1000;
  static constexpr int kMaxWindowSide = 16384;
  // The longest a scripted run may last: a screenshot or command later than this would keep a
  // headless run going for ever, so it is refused up front.
  static constexpr double kMaxRunSeconds = 7.0 * 24 * 3600;
};

struct ParseError {
  std::string message;  // one line, names the option
};

// `args` are the arguments after the program name. Values follow their option
// ("--fps 30") or are joined with '=' ("--fps=30"). A repeated option keeps the
// last value, except --screenshot which collects every request.
std::variant<Options, ParseError> ParseOptions(std::span<const std::string_view> args);

// argv[1..argc) as views, for ParseOptions.
std::vector<std::string_view> ArgumentsOf(int argc, const char* const* argv);

std::string HelpText();
// "ringfall 0.1.0"
std::string VersionText();

}  // namespace rf::app
