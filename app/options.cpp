/*
 * Turns command-line arguments into an Options value or the first error message. Parser::Run
 * splits an argument into a name and an optional joined value, Dispatch picks the handler for that
 * name, and the handler fetches its value, which may consume the next argument. The handlers share
 * the read position, the current name and the error slot; once an error is set, the loop stops and
 * the options gathered so far are dropped. The ads mode names are also what replay records store,
 * so renaming one changes that format too.
 */
#include "app/options.h"

#include <array>
#include <utility>

#include "app/text_parse.h"
#include "services/analytics_uploader.h"

#ifndef RINGFALL_VERSION
// Applies when the build defines no version; a definition must expand to a string, since
// VersionText appends it to one.
#define RINGFALL_VERSION "0.0.0"
#endif

namespace rf::app {

namespace {

// Read in both directions, by ParseAdsMode and ToString. AdsModeChoices and HelpText spell out the
// same names by hand, so a new mode has to be added there as well.
constexpr std::array<std::pair<std::string_view, AdsMode>, 5> kAdsModes{{
    {"reward", AdsMode::Reward},
    {"abort", AdsMode::Abort},
    {"fail-show", AdsMode::FailShow},
    {"fail-load", AdsMode::FailLoad},
    {"slow-load", AdsMode::SlowLoad},
}};

// Walks the arguments; an option's value is either joined with '=' or the next argument.
class Parser {
 public:
  // Keeps views only: the caller's argument strings must outlive the parser. Text that ends up in
  // Options is copied into a std::string.
  explicit Parser(std::span<const std::string_view> args) : args_(args) {}

  std::variant<Options, ParseError> Run() {
    while (index_ < args_.size() && !error_) {
      // The index moves on before Dispatch, so inside a handler args_[index_] is the argument
      // after the option.
      std::string_view arg = args_[index_++];
      // The length test also refuses a bare "--". A leading '-' decides the wording: "-x" is an
      // unknown option, while "file" or an empty argument is an unexpected one.
      if (arg.size() < 3 || arg.substr(0, 2) != "--") {
        Fail(arg.starts_with("-") ? "unknown option " + Quoted(arg) + " (see --help)"
                                  : "unexpected argument " + Quoted(arg) + " (see --help)");
        break;
      }
      name_ = arg;
      // Without the reset, "--fps=30 --help" would still hold "30" at --help, and Flag would
      // refuse it.
      inlineValue_.reset();
      // Only the first '=' splits: "--record=a=b" gives the name "--record" and the value "a=b".
      // "--record=" gives an empty value, which is not the same as no value.
      if (auto eq = arg.find('='); eq != std::string_view::npos) {
        name_ = arg.substr(0, eq);
        inlineValue_ = arg.substr(eq + 1);
      }
      Dispatch();
    }
    if (error_) return ParseError{*error_};
    return std::move(options_);
  }

 private:
  // Names must match in full; abbreviations are unknown options. Each handler call returns at
  // once, so the last line is reached only when no name matched.
  void Dispatch() {
    if (name_ == "--help") return Flag(options_.help);
    if (name_ == "--version") return Flag(options_.version);
    if (name_ == "--headless") return Flag(options_.headless);
    if (name_ == "--autoplay") return Flag(options_.autoplay);
    if (name_ == "--data-dir") return Text(options_.dataDir, "a folder");
    if (name_ == "--scenario") return Text(options_.scenarioFile, "a file");
    if (name_ == "--trace") return Text(options_.traceFile, "a file or '-'");
    if (name_ == "--record") return Text(options_.recordFile, "a file");
    if (name_ == "--replay") return Text(options_.replayFile, "a file");
    if (name_ == "--fps") return Fps();
    if (name_ == "--seed") return Seed();
    if (name_ == "--screenshot") return Screenshot();
    if (name_ == "--ads") return Ads();
    if (name_ == "--levels") return Levels();
    if (name_ == "--window-size") return Window();
    if (name_ == "--stats") return Flag(options_.stats);
    if (name_ == "--analytics-url") return AnalyticsUrl();
    if (name_ == "--services") return Services();
    Fail("unknown option " + Quoted(name_) + " (see --help)");
  }

  void Fail(std::string message) {
    // The first message wins, so a later failure cannot hide the cause.
    if (!error_) error_ = std::move(message);
  }
  // `wanted` completes the sentence "... is not ...", so pass a phrase such as "a whole number".
  void FailValue(std::string_view value, std::string_view wanted) {
    Fail(std::string(name_) + ": " + Quoted(value) + " is not " + std::string(wanted));
  }

  void Flag(bool& flag) {
    // A flag can only be switched on: "--headless=false" is an error rather than a way to turn it
    // off.
    if (inlineValue_) return Fail(std::string(name_) + " takes no value");
    flag = true;
  }

  // Fetches the current option's value, joined or from the next argument. An empty result means
  // the error is already recorded, so callers simply return. Only the separate form refuses a
  // leading "--"; "--record=--x" is accepted.
  std::optional<std::string_view> Value(std::string_view what) {
    if (inlineValue_) {
      if (inlineValue_->empty()) {
        Fail(std::string(name_) + " needs " + std::string(what));
        return std::nullopt;
      }
      return inlineValue_;
    }
    // "--trace -" is stdout, so a lone '-' is a value; "--x" is the next option.
    if (index_ >= args_.size() || args_[index_].starts_with("--") || args_[index_].empty()) {
      Fail(std::string(name_) + " needs " + std::string(what));
      return std::nullopt;
    }
    // Taking the value also steps past it, so Run does not read it as an option.
    return args_[index_++];
  }

  void Text(std::string& out, std::string_view what) {
    if (auto v = Value(what)) out = std::string(*v);
  }

  void Fps() {
    auto v = Value("a frame rate");
    if (!v) return;
    auto n = ParseInt64(*v);
    if (!n) return FailValue(*v, "a whole number");
    // The range is checked on the 64-bit number, before the cast to int could cut it down.
    if (*n < Options::kMinFps || *n > Options::kMaxFps)
      return Fail(std::string(name_) + ": " + Quoted(*v) + " is out of range (1..1000)");
    options_.fps = static_cast<int>(*n);
  }

  void Seed() {
    auto v = Value("a number");
    if (!v) return;
    // Parsed as unsigned because a seed may use all 64 bits, beyond what ParseInt64 could return.
    auto n = ParseUint64(*v);
    if (!n) return FailValue(*v, "a whole number from 0 to 18446744073709551615");
    options_.seed = *n;
  }

  void Screenshot() {
    auto v = Value("TIME:FILE.png");
    if (!v) return;
    // The first colon ends the time, so the file name may hold more of them: "1.5:a:b.png" is 1.5
    // seconds and "a:b.png".
    auto colon = v->find(':');
    if (colon == std::string_view::npos) return FailValue(*v, "TIME:FILE.png");
    auto t = ParseFinite(v->substr(0, colon));
    if (!t || *t < 0) return Fail(std::string(name_) + ": time " + Quoted(v->substr(0, colon)) +
                                  " is not a number of seconds >= 0");
    // The limit is 7 * 24 * 3600 = 604800 seconds; a time of exactly that is still accepted.
    if (*t > Options::kMaxRunSeconds)
      return Fail(std::string(name_) + ": time " + Quoted(v->substr(0, colon)) + " is later than a run may last (" +
                  std::to_string(static_cast<long>(Options::kMaxRunSeconds)) + " s)");
    std::string_view file = v->substr(colon + 1);
    if (!IsPngName(file)) return Fail(std::string(name_) + ": file " + Quoted(file) + " must end in .png");
    options_.screenshots.push_back({*t, std::string(file)});
  }

  void Ads() {
    auto v = Value(AdsModeChoices());
    if (!v) return;
    auto mode = ParseAdsMode(*v);
    if (!mode) return FailValue(*v, "one of " + std::string(AdsModeChoices()));
    // Set only when the option is given, so "not asked for" stays distinct from an explicit
    // "reward".
    options_.ads = mode;
  }

  // --levels alone lists the catalogue; "--levels A-B" or "--levels A" narrows it.
  void Levels() {
    options_.levels = true;
    std::optional<std::string_view> v = inlineValue_;
    // The value is optional, so the next argument is taken only if it starts with a digit. In
    // "--levels --autoplay" the second word is left for Run to read as an option.
    if (!v && index_ < args_.size() && !args_[index_].empty() && args_[index_][0] >= '0' &&
        args_[index_][0] <= '9') {
      v = args_[index_++];
    }
    if (!v) {
      // A later bare --levels clears an earlier range, which keeps the rule that the last use
      // counts.
      options_.levelRange.reset();
      return;
    }
    // "3-7" gives 3 and 7. "5" has no dash, so substr(0, npos) is the whole text and the last
    // level equals the first: 5 to 5.
    auto dash = v->find('-');
    auto first = ParseInt64(v->substr(0, dash));
    auto last = dash == std::string_view::npos ? first : ParseInt64(v->substr(dash + 1));
    constexpr std::int64_t kMaxLevel = 1'000'000;
    if (!first || !last || *first < 0 || *last < 0 || *first > kMaxLevel || *last > kMaxLevel)
      return FailValue(*v, "a level range A-B");
    if (*first > *last) return Fail(std::string(name_) + ": range " + Quoted(*v) + " ends before it starts");
    options_.levelRange = LevelRange{static_cast<int>(*first), static_cast<int>(*last)};
  }

  void AnalyticsUrl() {
    auto v = Value("an http:// or https:// address");
    if (!v) return;
    if (!IsWebAddress(std::string(*v))) return FailValue(*v, "an http:// or https:// address");
    options_.services.analyticsUrl = std::string(*v);
  }

  void Services() {
    auto v = Value("push-fail|social-fail");
    if (!v) return;
    auto f = ParseServiceFailure(*v);
    if (!f) return FailValue(*v, "one of push-fail|social-fail");
    options_.services.failure = *f;
  }

  void Window() {
    auto v = Value("WIDTHxHEIGHT");
    if (!v) return;
    // Splits at the first lower-case 'x': "720x1280" becomes 720 and 1280, while "720X1280" is
    // refused.
    auto x = v->find('x');
    if (x == std::string_view::npos) return FailValue(*v, "WIDTHxHEIGHT");
    auto w = ParseInt64(v->substr(0, x));
    auto h = ParseInt64(v->substr(x + 1));
    if (!w || !h) return FailValue(*v, "WIDTHxHEIGHT");
    if (*w < 1 || *h < 1 || *w > Options::kMaxWindowSide || *h > Options::kMaxWindowSide)
      return Fail(std::string(name_) + ": " + Quoted(*v) + " is out of range (1..16384 each side)");
    options_.windowSize = WindowSize{static_cast<int>(*w), static_cast<int>(*h)};
  }

  std::span<const std::string_view> args_;
  // Next argument to read; Run, Value and Levels advance it.
  std::size_t index_ = 0;
  // The option without its joined value, used as the prefix of messages.
  std::string_view name_;
  // No value means there was no '='; an empty one means nothing followed it.
  std::optional<std::string_view> inlineValue_;
  std::optional<std::string> error_;
  Options options_;
};

}  // namespace

std::optional<AdsMode> ParseAdsMode(std::string_view text) {
  for (const auto& [name, mode] : kAdsModes)
    if (name == text) return mode;
  return std::nullopt;
}

std::string_view ToString(AdsMode mode) {
  // The fallback below the loop is for a mode missing from the table; it still yields a name
  // ParseAdsMode accepts.
  for (const auto& [name, m] : kAdsModes)
    if (m == mode) return name;
  return "reward";
}

// ServiceFailure::None has no spelling here; it is what remains when the option is not given.
std::optional<ServiceFailure> ParseServiceFailure(std::string_view text) {
  if (text == "push-fail") return ServiceFailure::PushFail;
  if (text == "social-fail") return ServiceFailure::SocialFail;
  return std::nullopt;
}

std::string_view AdsModeChoices() { return "reward|abort|fail-show|fail-load|slow-load"; }

std::variant<Options, ParseError> ParseOptions(std::span<const std::string_view> args) {
  return Parser(args).Run();
}

std::vector<std::string_view> ArgumentsOf(int argc, const char* const* argv) {
  std::vector<std::string_view> out;
  // Starts at 1 to skip the program name. A null entry becomes an empty view, since building a
  // string_view from a null pointer is undefined. The views point into argv.
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i] ? argv[i] : "");
  return out;
}

std::string HelpText() {
  // The ranges and defaults are written out by hand; keep them in step with the constants and
  // initial values in Options.
  return "usage: ringfall [options]\n"
         "  --help                  show this text\n"
         "  --version               show the version\n"
         "  --data-dir DIR          where preferences and logs live (default: the per-user folder)\n"
         "  --headless              no window, no sound device; fixed frame time; ends with its scenario\n"
         "  --fps N                 frame rate of the headless clock, 1..1000 (default 60)\n"
         "  --scenario FILE         drive the game from a scenario file\n"
         "  --trace FILE            write one JSON object per line for each game event ('-' = stdout)\n"
         "  --seed N                seed of the game's random numbers (0..2^64-1)\n"
         "  --screenshot T:FILE.png save the frame drawn at T seconds (repeatable)\n"
         "  --ads MODE              simulated ads: reward|abort|fail-show|fail-load|slow-load\n"
         "  --autoplay              the game plays itself\n"
         "  --record FILE           record the input of the run\n"
         "  --replay FILE           play back a recorded run\n"
         "  --levels [A-B]          print the level catalogue; with --autoplay, play levels A to B\n"
         "  --window-size WxH       initial window size in pixels\n"
         "  --analytics-url URL     send the analytics reports to this http(s) endpoint\n"
         "  --services MODE         simulated service failure: push-fail|social-fail\n"
         "  --stats                 print what the analytics store holds, per level, and exit\n"
         "Values may also be joined: --fps=30.\n";
}

std::string VersionText() { return std::string("ringfall ") + RINGFALL_VERSION; }

}  // namespace rf::app
