/*
 * Writes runs as lines of text and reads them back. A writer goes through Open, Header, then
 * BeginRun, Add and EndRun for each run, and finally Close; its lines all pass through one
 * function that also updates a running checksum, which Close appends. Reading checks the first
 * line, the version and the checksum before it interprets the rest, then rebuilds the runs line by
 * line. QuoteText and SplitWords mirror each other, as do Encode and the action part of
 * ParseReplay, so a change of format must touch both sides.
 */
#include "app/replay.h"

#include <bit>
#include <cinttypes>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/input_file.h"
#include "app/text_parse.h"

namespace rf::app {

namespace {

constexpr std::string_view kMagic = "ringfall-replay";

// Escapes quotes, backslashes and newlines so that any text stays one word on one line. The reader
// depends on that, because it splits the record at newlines before it looks at quotes.
std::string QuoteText(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  out += '"';
  return out;
}

// Words of a line; a word may be double-quoted with \" \\ \n inside.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    // A quoted empty string still yields a word, so the word counts ParseReplay checks hold for
    // empty values too.
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          char n = line[i++];
          // "\n" becomes a newline; any other escaped character stands for itself, which covers \"
          // and \\.
          w += n == 'n' ? '\n' : n;
          continue;
        }
        w += c;
      }
      // The line ended inside quotes, so the whole line is refused rather than read as a shorter
      // word.
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ') w += line[i++];
    }
    words.push_back(std::move(w));
  }
  return true;
}

char TouchCode(input::Touch::Kind kind) {
  switch (kind) {
    case input::Touch::Kind::Down: return 'D';
    case input::Touch::Kind::Move: return 'M';
    case input::Touch::Kind::DragStart: return 'E';
    case input::Touch::Kind::QuietDown: return 'd';
    case input::Touch::Kind::QuietMove: return 'm';
  }
  return 'D';
}

std::optional<input::Touch::Kind> TouchKindOf(char code) {
  // Searches through TouchCode instead of keeping a second table, so the two cannot disagree on a
  // letter. A new touch kind must be added to this list, or its records will not load.
  for (auto kind : {input::Touch::Kind::Down, input::Touch::Kind::Move, input::Touch::Kind::DragStart,
                    input::Touch::Kind::QuietDown, input::Touch::Kind::QuietMove})
    if (TouchCode(kind) == code) return kind;
  return std::nullopt;
}

// Gives the letter and arguments of an action; Add puts the step count in front.
std::string Encode(const InputAction& action) {
  return std::visit(
      [](const auto& a) -> std::string {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, input::Press>) {
          return "P " + QuoteText(a.control);
        } else if constexpr (std::is_same_v<T, input::Touch>) {
          return std::string(1, TouchCode(a.kind)) + ' ' + std::to_string(a.x) + ' ' + std::to_string(a.y);
        } else if constexpr (std::is_same_v<T, input::TouchUp>) {
          // The case of the letter carries the traced flag, and ParseReplay gets it back by
          // comparing with 'U'.
          return a.traced ? "U" : "u";
        } else if constexpr (std::is_same_v<T, input::Key>) {
          return "K " + a.name + (a.down ? " 1" : " 0");
        } else if constexpr (std::is_same_v<T, input::Text>) {
          return "X " + QuoteText(a.text);
        } else if constexpr (std::is_same_v<T, input::Pref>) {
          // The s or i tag keeps the type: the text "3" and the number 3 would otherwise read back
          // the same.
          if (const auto* text = std::get_if<std::string>(&a.value))
            return "S " + QuoteText(a.key) + " s " + QuoteText(*text);
          return "S " + QuoteText(a.key) + " i " + std::to_string(std::get<std::int64_t>(a.value));
        } else if constexpr (std::is_same_v<T, input::Restart>) {
          return "R";
        } else if constexpr (std::is_same_v<T, input::Quit>) {
          return "Q";
        } else if constexpr (std::is_same_v<T, input::FocusLost>) {
          return "F";
        } else if constexpr (std::is_same_v<T, input::Ads>) {
          return "A " + QuoteText(ToString(a.mode));
        } else if constexpr (std::is_same_v<T, input::Screenshot>) {
          return "C " + QuoteText(a.file);
        } else {
          // A new kind of action fails to compile here until it is given an encoding.
          static_assert(std::is_same_v<T, input::FrameTime>);
          char buf[16];
          // Writes the bits of the float, not a decimal, so that playback gets exactly the same
          // frame time: 0.0625f is written as "T 3d800000".
          std::snprintf(buf, sizeof buf, "T %08" PRIx32, std::bit_cast<std::uint32_t>(a.seconds));
          return buf;
        }
      },
      action);
}

// A run's starting preference, with the same i and s tags as the S action.
std::string PrefLine(const std::string& key, const eng::PreferenceValue& v) {
  if (const int* i = std::get_if<int>(&v)) return "pref " + QuoteText(key) + " i " + std::to_string(*i);
  return "pref " + QuoteText(key) + " s " + QuoteText(std::get<std::string>(v));
}

}  // namespace

// Passing an earlier result as `hash` continues it: hashing "a" and then "b" gives the same as
// hashing "ab". Line relies on this to sum the record piece by piece.
std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash) {
  for (char c : bytes) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would be sign-extended and
    // flip the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// A writer dropped without Close still gets its checksum line, but nobody learns whether the
// writes worked.
ReplayWriter::~ReplayWriter() { Close(); }

bool ReplayWriter::Open(const std::string& path, std::string& error) {
  // Binary mode keeps "\n" as one byte on all platforms, so the bytes in the file are the ones
  // that were hashed. An existing file is overwritten.
  file_.reset(std::fopen(path.c_str(), "wb"));
  if (!file_) {
    error = "cannot write the record " + path;
    return false;
  }
  hash_ = Fnv1a64("");
  return true;
}

void ReplayWriter::Line(const std::string& text) {
  // With no file open this does nothing, so the public methods can be called without asking
  // enabled() first.
  if (!file_) return;
  std::string line = text + "\n";
  // The newline is hashed along with the text; ParseReplay includes it as well. A failed write is
  // only remembered here and reported by Close.
  hash_ = Fnv1a64(line, hash_);
  if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) failed_ = true;
}

void ReplayWriter::Header(std::uint64_t seed, int fps, std::optional<WindowSize> size, AdsMode ads) {
  // Must be the first line written, as ParseReplay looks for the name and version there.
  Line(std::string(kMagic) + " " + std::to_string(kReplayVersion));
  Line("seed " + std::to_string(seed));
  Line("fps " + std::to_string(fps));
  // A "-" records that no size was set, which the reader leaves as an empty optional.
  Line(size ? "size " + std::to_string(size->width) + " " + std::to_string(size->height) : "size -");
  Line("ads " + std::string(ToString(ads)));
}

void ReplayWriter::BeginRun(const std::vector<std::pair<std::string, eng::PreferenceValue>>& prefs) {
  Line("run");
  for (const auto& [k, v] : prefs) Line(PrefLine(k, v));
  // Steps count from zero again in each run.
  lastStep_ = 0;
}

void ReplayWriter::Add(std::uint64_t step, const InputAction& action) {
  // Stores the distance from the previous action: steps 0, 31 and 32 are written as 0, 31 and 1.
  // Steps must not go down within a run, because the unsigned difference would wrap to a huge
  // number.
  Line(std::to_string(step - lastStep_) + " " + Encode(action));
  lastStep_ = step;
}

// Unlike an action's step, this is the total for the run; the reader refuses it if it is below the
// last action's step.
void ReplayWriter::EndRun(std::uint64_t steps) { Line("end " + std::to_string(steps)); }

bool ReplayWriter::Close() {
  // A second call, such as the destructor's, writes nothing and repeats the result.
  if (!file_) return !failed_;
  char buf[40];
  std::snprintf(buf, sizeof buf, "sum %016" PRIx64 "\n", hash_);
  if (std::fputs(buf, file_.get()) < 0) failed_ = true;
  // The pointer is released first so that the file is not closed twice. The result of fclose
  // counts because buffered data may fail to reach the disk only now.
  if (std::fclose(file_.release()) != 0) failed_ = true;
  return !failed_;
}

std::variant<Replay, std::string> ReadReplay(const std::string& path) {
  std::string error;
  std::optional<std::string> text = ReadInputFile(path, kMaxReplayBytes, "record", error);
  if (!text) return error;
  return ParseReplay(*text, path);
}

std::variant<Replay, std::string> ParseReplay(const std::string& text, const std::string& name) {
  // The checksum first: a damaged or cut-off file is refused as a whole.
  std::size_t first = text.find('\n');
  // The first line is judged before the checksum, so a foreign file or another format version gets
  // its own message instead of being called damaged.
  std::string_view head = std::string_view(text).substr(0, first == std::string::npos ? text.size() : first);
  std::vector<std::string> w;
  if (!SplitWords(head, w) || w.size() != 2 || w[0] != kMagic) return name + ": not a ringfall record";
  auto version = ParseInt64(w[1]);
  if (!version) return name + ": not a ringfall record";
  if (*version != kReplayVersion)
    return name + ": recorded in format version " + w[1] + "; this ringfall plays version " +
           std::to_string(kReplayVersion) + " only";
  // Finds the newline before the last checksum line. Quoted text cannot imitate it, since its
  // newlines are escaped.
  std::size_t sumAt = text.rfind("\nsum ");
  if (sumAt == std::string::npos || text.empty() || text.back() != '\n')
    return name + ": the record is truncated (no checksum at its end)";
  // Skips the newline and "sum " (5 characters) and drops the final newline: with sumAt 100 and 16
  // digits the text is 122 long, and 122 - 100 - 6 = 16. The checks above guarantee that final
  // newline, so the length cannot go below zero.
  std::string_view sumLine = std::string_view(text).substr(sumAt + 5, text.size() - sumAt - 6);
  std::uint64_t want = 0;
  if (sumLine.size() != 16 || std::sscanf(std::string(sumLine).c_str(), "%" SCNx64, &want) != 1)
    return name + ": the record is truncated (no checksum at its end)";
  // The hashed part includes the newline at sumAt, which ends the last line before the checksum.
  if (Fnv1a64(std::string_view(text).substr(0, sumAt + 1)) != want)
    return name + ": the record is damaged (its checksum does not match)";

  Replay r;
  std::istringstream lines(text.substr(0, sumAt + 1));
  std::string line;
  int number = 0;
  // Null while the header is being read; afterwards it points at the latest run.
  ReplayRun* run = nullptr;
  std::uint64_t step = 0;
  // Starts true so that the first "run" line passes the check for an unfinished run.
  bool ended = true;
  // No record runs longer than a scripted run may: a step count past it is damage or mischief.
  const auto maxSteps = static_cast<std::uint64_t>(Options::kMaxRunSeconds * Options::kMaxFps);
  // Touches are kept on a 1/64 pixel grid; nothing real lies beyond the largest window.
  const std::int64_t maxCoordinate = std::int64_t{64} * Options::kMaxWindowSide;
  auto fail = [&](const std::string& what) -> std::string {
    return name + ":" + std::to_string(number) + ": " + what;
  };
  while (std::getline(lines, line)) {
    ++number;
    // Already checked above, but still counted so that messages give the real line number.
    if (number == 1) continue;
    if (!SplitWords(line, w) || w.empty()) return fail("unreadable line");
    const std::string& k = w[0];
    // Header lines may come in any order, and a missing one leaves the default in Replay. "run"
    // passes through to the block below.
    if (!run) {
      if (k == "seed" && w.size() == 2) {
        auto v = ParseUint64(w[1]);
        if (!v) return fail("bad seed");
        r.seed = *v;
      } else if (k == "fps" && w.size() == 2) {
        auto v = ParseInt64(w[1]);
        if (!v || *v < Options::kMinFps || *v > Options::kMaxFps) return fail("bad frame rate");
        r.fps = static_cast<int>(*v);
      } else if (k == "size" && (w.size() == 2 || w.size() == 3)) {
        if (w.size() == 2) {
          if (w[1] != "-") return fail("bad size");
        } else {
          auto a = ParseInt64(w[1]), b = ParseInt64(w[2]);
          if (!a || !b || *a < 1 || *b < 1 || *a > Options::kMaxWindowSide || *b > Options::kMaxWindowSide)
            return fail("bad size");
          r.size = WindowSize{static_cast<int>(*a), static_cast<int>(*b)};
        }
      } else if (k == "ads" && w.size() == 2) {
        auto m = ParseAdsMode(w[1]);
        if (!m) return fail("bad ads mode");
        r.ads = *m;
      } else if (k != "run") {
        return fail("unknown header line");
      }
    }
    if (k == "run") {
      if (!ended) return fail("a run begins before the last one ended");
      r.runs.emplace_back();
      // Taken anew for each run, because emplace_back may move the earlier ones.
      run = &r.runs.back();
      step = 0;
      ended = false;
      continue;
    }
    // A header line has been dealt with above and needs nothing more.
    if (!run) continue;
    // After "end", only another "run" may follow.
    if (ended) return fail("an action outside a run");
    if (k == "pref") {
      if (w.size() != 4 || (w[2] != "i" && w[2] != "s")) return fail("bad preference");
      if (w[2] == "i") {
        auto v = ParseInt64(w[3]);
        if (!v || *v < INT32_MIN || *v > INT32_MAX) return fail("bad preference");
        run->prefs.emplace_back(w[1], static_cast<int>(*v));
      } else {
        run->prefs.emplace_back(w[1], w[3]);
      }
      continue;
    }
    if (k == "end") {
      auto v = w.size() == 2 ? ParseUint64(w[1]) : std::nullopt;
      // A run may go on after its last action but cannot end before it.
      if (!v || *v < step || *v > maxSteps) return fail("bad end of run");
      run->steps = *v;
      ended = true;
      continue;
    }
    auto delta = ParseUint64(k);
    if (!delta || w.size() < 2 || w[1].size() != 1) return fail("bad action");
    step += *delta;
    // The limit is 604800 seconds at 1000 frames each, or 604,800,000 steps.
    if (step > maxSteps) return fail("an action past the longest possible run");
    const char code = w[1][0];
    const std::size_t n = w.size();
    // A missing word and a malformed number both give no value, so one test covers the two.
    // Arguments start at word 2, after the step count and the letter.
    auto num = [&](std::size_t i) { return i < n ? ParseInt64(w[i]) : std::nullopt; };
    InputAction a;
    // Touch letters are settled here and do not reach the switch below.
    if (auto kind = TouchKindOf(code)) {
      auto x = num(2), y = num(3);
      if (n != 4 || !x || !y) return fail("bad touch");
      // The bound is 64 * 16384 = 1,048,576 grid units either side of zero.
      if (*x < -maxCoordinate || *x > maxCoordinate || *y < -maxCoordinate || *y > maxCoordinate)
        return fail("touch position out of range");
      a = input::Touch{*kind, *x, *y};
    } else {
      switch (code) {
        case 'P':
        case 'A':
        case 'C':
        case 'X':
          if (n != 3) return fail("bad action");
          if (code == 'P') {
            a = input::Press{w[2]};
          } else if (code == 'X') {
            a = input::Text{w[2]};
          } else if (code == 'C') {
            a = input::Screenshot{w[2]};
          } else if (auto mode = ParseAdsMode(w[2])) {
            a = input::Ads{*mode};
          } else {
            return fail("bad ads mode");
          }
          break;
        case 'K': {
          auto d = num(3);
          if (n != 4 || !d || (*d != 0 && *d != 1)) return fail("bad key");
          a = input::Key{w[2], *d == 1};
          break;
        }
        case 'S':
          if (n != 5 || (w[3] != "i" && w[3] != "s")) return fail("bad preference");
          if (w[3] == "s") {
            a = input::Pref{w[2], w[4]};
          } else {
            auto v = num(4);
            // Actions carry 64-bit numbers, but the value must still fit in 32 bits, as for the
            // "pref" lines.
            if (!v || *v < INT32_MIN || *v > INT32_MAX) return fail("bad preference");
            a = input::Pref{w[2], *v};
          }
          break;
        case 'T': {
          unsigned int bits = 0;
          // Exactly eight digits, as Encode writes them; sscanf alone would also take fewer.
          if (n != 3 || w[2].size() != 8 || std::sscanf(w[2].c_str(), "%x", &bits) != 1)
            return fail("bad frame time");
          const float seconds = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
          // What a live run can produce: a window run caps a stalled frame at 0.1 s.
          if (!std::isfinite(seconds) || seconds <= 0 || seconds > 0.1f)
            return fail("frame time out of range (more than 0 and at most 0.1 s)");
          a = input::FrameTime{seconds};
          break;
        }
        case 'U':
        case 'u':
        case 'R':
        case 'Q':
        case 'F':
          if (n != 2) return fail("bad action");
          if (code == 'U' || code == 'u')
            a = input::TouchUp{code == 'U'};
          else if (code == 'R')
            a = input::Restart{};
          else if (code == 'Q')
            a = input::Quit{};
          else
            a = input::FocusLost{};
          break;
        default:
          return fail("unknown action '" + w[1] + "'");
      }
    }
    // Stores the step counted from the start of the run: distances 0, 31 and 1 become 0, 31 and
    // 32.
    run->actions.emplace_back(step, std::move(a));
  }
  // The checksum can match and the run still be open, when the writer was closed without EndRun.
  if (!ended) return name + ": the record is truncated (a run without its end)";
  if (r.runs.empty()) return name + ": the record holds no run";
  return r;
}

}  // namespace rf::app
