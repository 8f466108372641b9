/*
 * Turns scenario text into a list of timed commands. ParseScenario walks the text line by line,
 * Tokenize cuts a line into words, and LineReader picks the command from the second word and
 * checks its arguments. Each step hands back an error text instead of throwing, and ParseScenario
 * puts the file name and line number in front of it. Command times never decrease, which lets the
 * player take commands from the front of the list. LoadScenario does the same for a file on disk.
 */
#include "app/scenario.h"

#include <climits>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/input_file.h"
#include "app/text_parse.h"

namespace rf::app {

namespace scenario {

// The words are the same ones ReadKey accepts, so the two lists must change together.
std::string_view ToString(KeyName key) {
  switch (key) {
    case KeyName::Back: return "back";
    case KeyName::Left: return "left";
    case KeyName::Right: return "right";
    case KeyName::Space: return "space";
    case KeyName::Enter: return "enter";
    case KeyName::Backquote: return "backquote";
  }
  // Reached only by a value outside the enumerators above.
  return "back";
}

}  // namespace scenario

namespace {

using namespace scenario;

// Unquoted tokens are views into the line; only quoted ones need a copy
// (their escapes are undone), so a long file costs no allocation per word.
struct Token {
  std::string_view view;
  std::string unescaped;
  bool quoted = false;
  // The view of a quoted token is made anew on each call, because moving a token into the vector
  // can move the characters of a short string.
  std::string_view text() const { return quoted ? std::string_view(unescaped) : view; }
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits one line into tokens; '#' outside a string ends the line. Returns an
// error text or nothing.
std::optional<std::string> Tokenize(std::string_view line, std::vector<Token>& tokens) {
  // The caller passes the same vector for every line, so its storage is reused and the previous
  // line's tokens must go first.
  tokens.clear();
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (true) {
    while (i < n && IsBlank(line[i])) ++i;
    // A blank line or one with only a comment ends here with no tokens and no error, and
    // ParseScenario skips it.
    if (i >= n || line[i] == '#') return std::nullopt;
    Token token;
    if (line[i] == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          // A backslash as the last character leaves the string open, so the line is reported as
          // unterminated.
          if (i >= n) break;
          char e = line[i++];
          if (e != '"' && e != '\\') return "unknown escape '\\" + std::string(1, e) + "' in string (only \\\" and \\\\)";
          c = e;
        }
        token.unescaped += c;
      }
      if (!closed) return std::string("unterminated string");
      // A blank, a comment or the end of the line must follow the closing quote: "a"#note is
      // accepted, "a"b is not.
      if (i < n && !IsBlank(line[i]) && line[i] != '#') return std::string("text right after the closing quote");
    } else {
      std::size_t start = i;
      // A '#' ends a plain word even without a blank before it, so level#7 gives the word "level"
      // and the rest is a comment. A name containing '#' must be quoted.
      while (i < n && !IsBlank(line[i]) && line[i] != '#') {
        if (line[i] == '"') return "unexpected quote in " + Quoted(line.substr(start, i + 1 - start));
        ++i;
      }
      token.view = line.substr(start, i - start);
    }
    tokens.push_back(std::move(token));
  }
}

// Turns the tokens of one non-empty line into a command, or an error text.
class LineReader {
 public:
  explicit LineReader(const std::vector<Token>& tokens) : t_(tokens) {}

  // Needs at least two tokens, the time and the verb, which ParseScenario checks before calling.
  // The results own copies of their text, so a command may outlive the tokens and the line.
  std::variant<Action, std::string> Read() {
    std::string_view verb = t_[1].text();
    if (t_[1].quoted) return "the verb must not be quoted";
    if (verb == "press") {
      // A name of several words ("level 7") may be written plainly.
      if (t_.size() < 3) return std::string("missing argument (usage: TIME press NAME)");
      std::string name(t_[2].text());
      // Words are joined by one space however many stood between them; a name with wider gaps has
      // to be quoted.
      for (std::size_t i = 3; i < t_.size(); ++i) name += " " + std::string(t_[i].text());
      if (name.empty()) return std::string("press: empty control name");
      return Press{name};
    }
    if (verb == "touch") return ReadTouch();
    if (verb == "turn") {
      if (auto e = Arity(4, "turn DEGREES SECONDS")) return *e;
      auto degrees = Number(2);
      if (!degrees) return "turn: degrees " + Quoted(t_[2].text()) + " is not a number";
      auto seconds = Number(3);
      // Zero must be refused here, because the player divides the elapsed time by these seconds.
      if (!seconds || *seconds <= 0) return "turn: seconds " + Quoted(t_[3].text()) + " is not a number > 0";
      return Turn{*degrees, *seconds};
    }
    if (verb == "drag") return ReadDrag();
    if (verb == "key") return ReadKey();
    if (verb == "type") {
      if (auto e = Arity(3, "type \"TEXT\"")) return *e;
      return Type{std::string(t_[2].text())};
    }
    if (verb == "pref") return ReadPref();
    if (verb == "focus") {
      if (auto e = Arity(3, "focus lost")) return *e;
      if (t_[2].text() != "lost" || t_[2].quoted) return "focus: unknown change " + Quoted(t_[2].text()) + " (lost)";
      return FocusLost{};
    }
    if (verb == "restart") {
      if (auto e = Arity(2, "restart")) return *e;
      return Restart{};
    }
    if (verb == "screenshot") {
      if (auto e = Arity(3, "screenshot FILE.png")) return *e;
      if (!IsPngName(t_[2].text())) return "screenshot: file " + Quoted(t_[2].text()) + " must end in .png";
      return Screenshot{std::string(t_[2].text())};
    }
    if (verb == "quit") {
      if (auto e = Arity(2, "quit")) return *e;
      return Quit{};
    }
    if (verb == "ads") {
      if (auto e = Arity(3, "ads MODE")) return *e;
      auto mode = ParseAdsMode(t_[2].text());
      if (!mode || t_[2].quoted)
        return "ads: unknown mode " + Quoted(t_[2].text()) + " (" + std::string(AdsModeChoices()) + ")";
      return Ads{*mode};
    }
    return "unknown verb " + Quoted(verb);
  }

 private:
  // Exactly `count` tokens, the time included.
  std::optional<std::string> Arity(std::size_t count, std::string_view usage) const {
    if (t_.size() < count) return "missing argument (usage: TIME " + std::string(usage) + ")";
    // The token at index `count` is the first one too many: for "5 quit now" with a count of 2 the
    // message names "now".
    if (t_.size() > count)
      return "extra argument " + Quoted(t_[count].text()) + " (usage: TIME " + std::string(usage) + ")";
    return std::nullopt;
  }

  std::optional<double> Number(std::size_t i) const {
    // Quotes always mean text, so "90" in quotes is refused where a number is expected.
    if (t_[i].quoted) return std::nullopt;
    return ParseFinite(t_[i].text());
  }

  std::variant<Action, std::string> ReadDrag() {
    constexpr std::string_view usage = "drag SECONDS X1 Y1 X2 Y2 [X Y ...]";
    // Seven tokens are the time, the verb, the seconds and two points. The player relies on there
    // being at least two points when it picks a segment.
    if (t_.size() < 7) return "missing argument (usage: TIME " + std::string(usage) + ")";
    // After the first three tokens the rest must pair up: 7 tokens make two points, 9 make three,
    // and 8 leave an x without its y.
    if ((t_.size() - 3) % 2 != 0)
      return "drag: point " + Quoted(t_.back().text()) + " has no y (usage: TIME " + std::string(usage) + ")";
    auto seconds = Number(2);
    if (!seconds || *seconds <= 0) return "drag: seconds " + Quoted(t_[2].text()) + " is not a number > 0";
    Drag d{*seconds, {}};
    for (std::size_t i = 3; i + 1 < t_.size(); i += 2) {
      auto x = Number(i);
      if (!x) return "drag: x " + Quoted(t_[i].text()) + " is not a number";
      auto y = Number(i + 1);
      if (!y) return "drag: y " + Quoted(t_[i + 1].text()) + " is not a number";
      d.points.emplace_back(*x, *y);
    }
    return d;
  }

  std::variant<Action, std::string> ReadTouch() {
    if (t_.size() < 3) return std::string("missing argument (usage: TIME touch down|move X Y, TIME touch up)");
    std::string_view phase = t_[2].text();
    if (phase == "up") {
      // Lifting takes no position, so "touch up 10 20" fails on its extra argument instead of
      // ignoring it.
      if (auto e = Arity(3, "touch up")) return *e;
      return TouchUp{};
    }
    if (phase != "down" && phase != "move")
      return "touch: unknown phase " + Quoted(phase) + " (down, move or up)";
    if (auto e = Arity(5, "touch " + std::string(phase) + " X Y")) return *e;
    auto x = Number(3);
    if (!x) return "touch: x " + Quoted(t_[3].text()) + " is not a number";
    auto y = Number(4);
    if (!y) return "touch: y " + Quoted(t_[4].text()) + " is not a number";
    if (phase == "down") return TouchDown{*x, *y};
    return TouchMove{*x, *y};
  }

  std::variant<Action, std::string> ReadKey() {
    if (t_.size() < 3) return std::string("missing argument (usage: TIME key NAME, TIME key NAME down|up)");
    static constexpr std::pair<std::string_view, KeyName> kKeys[] = {
        {"back", KeyName::Back},   {"left", KeyName::Left},   {"right", KeyName::Right},
        {"space", KeyName::Space}, {"enter", KeyName::Enter}, {"backquote", KeyName::Backquote}};
    std::optional<KeyName> key;
    for (const auto& [name, k] : kKeys)
      if (t_[2].text() == name) key = k;
    if (!key) return "key: unknown key " + Quoted(t_[2].text()) + " (back, left, right, space, enter, backquote)";
    // Without a direction the command is a tap, marked by the third field; with down or up that
    // field keeps its default of false.
    if (t_.size() == 3) return Key{*key, false, true};
    if (auto e = Arity(4, "key " + std::string(t_[2].text()) + " down|up")) return *e;
    if (t_[3].text() == "down") return Key{*key, true};
    if (t_[3].text() == "up") return Key{*key, false};
    return "key: " + Quoted(t_[3].text()) + " is not down or up";
  }

  std::variant<Action, std::string> ReadPref() {
    if (auto e = Arity(5, "pref set KEY VALUE")) return *e;
    if (t_[2].text() != "set") return "pref: unknown action " + Quoted(t_[2].text()) + " (usage: TIME pref set KEY VALUE)";
    if (t_[3].text().empty()) return std::string("pref set: empty key");
    // The quotes choose the stored type: "5" in quotes is kept as a string, a bare 5 as a 64-bit
    // integer. Anything else without quotes is an error.
    if (t_[4].quoted) return PrefSet{std::string(t_[3].text()), std::string(t_[4].text())};
    auto value = ParseInt64(t_[4].text());
    if (!value) return "pref set: value " + Quoted(t_[4].text()) + " is not an integer or a quoted string";
    return PrefSet{std::string(t_[3].text()), *value};
  }

  const std::vector<Token>& t_;
};

}  // namespace

// The first bad line returns at once and drops the commands gathered so far. Empty text, or text
// of comments only, gives an empty list and no error.
ScenarioResult ParseScenario(std::string_view text, std::string_view fileName) {
  std::vector<ScenarioCommand> commands;
  std::vector<Token> tokens;
  double previousTime = 0;
  std::string previousTimeText = "0";

  // An editor's byte-order mark is not part of the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  std::size_t start = 0;
  long long lineNumber = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Steps over the newline. For a last line without one, start passes the end of the text and
    // the loop stops; a final newline adds no extra line.
    start = end + 1;
    ++lineNumber;

    // Captures the line number by reference, so the message carries the number of the line being
    // read.
    auto fail = [&](std::string_view what) {
      return ScenarioError{std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + std::string(what)};
    };
    // Commands keep the line number as an int; this check makes the cast further down lossless.
    if (lineNumber > INT_MAX) return fail("too many lines");
    if (line.find('\0') != std::string_view::npos) return fail("NUL byte in line");
    if (auto error = Tokenize(line, tokens)) return fail(*error);
    if (tokens.empty()) continue;

    std::optional<double> time;
    // A quoted time is left unset and so gets the same error as a word that is no number.
    if (!tokens[0].quoted) time = ParseFinite(tokens[0].text());
    if (!time || *time < 0) return fail("time " + Quoted(tokens[0].text()) + " is not a number of seconds >= 0");
    if (*time > Options::kMaxRunSeconds)
      return fail("time " + Quoted(tokens[0].text()) + " is later than a run may last (" +
                  std::to_string(static_cast<long>(Options::kMaxRunSeconds)) + " s)");
    // Equal times are allowed and keep their order in the file. The first command is compared with
    // 0, which the check above already ensures.
    if (*time < previousTime)
      return fail("time " + Quoted(tokens[0].text()) + " is before the previous command's time " + Quoted(previousTimeText));
    if (tokens.size() < 2) return fail("missing verb after the time");

    auto action = LineReader(tokens).Read();
    if (auto* error = std::get_if<std::string>(&action)) return fail(*error);
    previousTime = *time;
    // Kept as written in the file, so the message about a time running backwards quotes the user's
    // own spelling, such as 1.50.
    previousTimeText.assign(tokens[0].text());
    commands.push_back({*time, static_cast<int>(lineNumber), std::move(std::get<Action>(action))});
  }
  return commands;
}

// A file that cannot be read gives the reader's own message, without a line number; the size limit
// is handed to the reader.
ScenarioResult LoadScenario(const std::string& path) {
  std::string error;
  std::optional<std::string> content = ReadInputFile(path, kMaxScenarioBytes, "scenario file", error);
  if (!content) return ScenarioError{error};
  return ParseScenario(*content, path);
}

}  // namespace rf::app
