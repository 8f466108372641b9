/*
 * Builds JSON lines and sends them in chunks to a file, stdout or a callback. A Line collects its
 * text privately and hands it over whole in Done(), so lines under construction at the same time
 * do not mix. The buffer and its target live in a State shared by the writer, its lines and the
 * callbacks attached to an engine. Closing marks that State as not open, which silences the other
 * holders without having to find them. Open a target before attaching, since attaching a disabled
 * writer does nothing.
 */
#include "app/trace.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <variant>

#include "engine/core/engine.h"

namespace rf::app {

namespace trace_format {

namespace {

template <typename T>
void AppendChars(std::string& out, T value) {
  // Room enough for the types used here: an int64 needs at most 20 characters and the shortest
  // form of a double at most 24.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) {
    out += "null";
    return;
  }
  out.append(buf, static_cast<std::size_t>(end - buf));
}

// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = at(i);
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 could start only overlong forms, so the two-byte range begins at 0xC2.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;  // overlong
    if (b == 0xED) hi = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;  // overlong
    if (b == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  // This has to come before the reads below: a sequence cut off by the end of the text counts as
  // invalid.
  if (i + len > text.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  return len;
}

}  // namespace

void AppendFloat(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Negative zero compares equal to zero, so it is caught here and loses its sign.
  if (value == 0.0f) {
    out += '0';
    return;
  }
  AppendChars(out, value);
}

void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0.0) {
    out += '0';
    return;
  }
  // Converting a double outside the range of float is undefined, so the range is tested before the
  // cast.
  if (std::fabs(value) <= static_cast<double>(FLT_MAX)) {
    float f = static_cast<float>(value);
    // The double nearest 0.1 differs from the float nearest 0.1, so it takes the double path and
    // prints 0.1. The float 0.1 widened to double passes this test and prints 0.1 as well, not
    // 0.10000000149011612.
    if (static_cast<double>(f) == value) return AppendChars(out, f);
  }
  AppendChars(out, value);
}

void AppendTime(std::string& out, double seconds) {
  // Beyond this, ten-thousandths no longer fit an int64; such times are nonsense anyway.
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e14) return AppendNumber(out, seconds);
  // Works in whole ten-thousandths from here on, so 1.25 becomes 12500. A value that rounds to
  // zero, such as -0.00004, prints 0 with no minus sign.
  long long units = std::llround(seconds * 10000.0);
  if (units == 0) {
    out += '0';
    return;
  }
  if (units < 0) {
    out += '-';
    units = -units;
  }
  AppendChars(out, units / 10000);
  long long frac = units % 10000;
  if (frac == 0) return;
  // The fraction is filled from the right to keep its leading zeros: 1.0025 gives 25 here, which
  // becomes "0025" and prints as 1.0025.
  char digits[5] = {'0', '0', '0', '0', '\0'};
  for (int k = 3; k >= 0; --k) {
    digits[k] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  // Trimming stops by itself, because a zero fraction has already returned and some digit is not
  // '0'.
  std::size_t n = 4;
  while (digits[n - 1] == '0') --n;
  out += '.';
  out.append(digits, n);
}

void AppendString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t len = Utf8Length(text, i);
      if (len == 0) {
        out += "\\ufffd";
        // Skipping a single byte lets a valid character right after a bad one still be recognised.
        ++i;
      } else {
        out.append(text.substr(i, len));
        i += len;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

}  // namespace trace_format

using namespace trace_format;

namespace {
// A threshold, not a limit: the buffer is flushed after the line that reaches it, so chunks end on
// a line boundary and may be somewhat larger.
constexpr std::size_t kFlushAt = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const {
    // stdout belongs to the whole process, so it is left open for other output.
    if (f && f != stdout) std::fclose(f);
  }
};
}  // namespace

// The target and the pending text, held by shared_ptr. It has either a file or an output. Once
// open is false it stays so; a writer that opens again gets a new State.
struct TraceWriter::State {
  std::unique_ptr<std::FILE, FileCloser> file;
  Output output;
  std::string buffer;
  bool ok = true;
  bool open = true;

  // Runs before the members are destroyed, so the last lines still find their file or output.
  ~State() { Flush(); }

  void Append(std::string_view line) {
    if (!open) return;
    buffer += line;
    if (buffer.size() >= kFlushAt) Flush();
  }

  void Flush() {
    if (!open) return;
    if (!buffer.empty()) {
      if (output) {
        // The chunk is a view of the buffer, which is cleared right after the call, so an output
        // that keeps the text must copy it.
        output(buffer);
      } else if (file && ok) {
        // After a failed write ok stays false and later chunks are discarded. The buffer is
        // cleared either way, so a full disk does not make it grow.
        if (std::fwrite(buffer.data(), 1, buffer.size(), file.get()) != buffer.size()) ok = false;
      }
      buffer.clear();
    }
    if (file && std::fflush(file.get()) != 0) ok = false;
  }

  void Close() {
    // The flush must come first, since with open false it would do nothing and the pending lines
    // would be lost.
    Flush();
    open = false;
    file.reset();
    output = nullptr;
    buffer.clear();
    buffer.shrink_to_fit();
  }
};

TraceWriter::TraceWriter() = default;
// Flushes without closing: an attached engine may still hold the State and go on writing to it.
TraceWriter::~TraceWriter() { Flush(); }
TraceWriter::TraceWriter(TraceWriter&&) noexcept = default;
TraceWriter& TraceWriter::operator=(TraceWriter&& other) noexcept {
  if (this != &other) {
    // The old State is flushed here because letting go of it destroys it only if nobody else
    // shares it.
    Flush();
    state_ = std::move(other.state_);
  }
  return *this;
}

bool TraceWriter::OpenFile(const std::string& path, std::string& error) {
  // Closing first writes out the old trace before "wb" empties the new file, which matters if both
  // are the same path. It also leaves the writer disabled if opening fails.
  Close();
  auto state = std::make_shared<State>();
  if (path == "-") {
    state->file.reset(stdout);
  } else {
    state->file.reset(std::fopen(path.c_str(), "wb"));
    if (!state->file) {
      error = "cannot write the trace file '" + path + "'";
      return false;
    }
  }
  // Set only after the file has opened, so a State without a target is not left behind.
  state_ = std::move(state);
  return true;
}

void TraceWriter::OpenOutput(Output output) {
  Close();
  state_ = std::make_shared<State>();
  state_->output = std::move(output);
}

bool TraceWriter::ok() const { return !state_ || state_->ok; }

void TraceWriter::Flush() {
  if (state_) state_->Flush();
}

void TraceWriter::Close() {
  if (!state_) return;
  state_->Close();
  state_.reset();
}

TraceWriter::Line TraceWriter::Event(double time, std::uint64_t frame, std::string_view event) {
  // A Line without a State ignores its field calls, so callers need not ask whether tracing is on.
  if (!state_ || !state_->open) return Line(nullptr);
  Line line(state_);
  line.text_.reserve(128);
  line.text_ += "{\"t\":";
  AppendTime(line.text_, time);
  line.text_ += ",\"frame\":";
  AppendChars(line.text_, frame);
  line.text_ += ",\"ev\":";
  AppendString(line.text_, event);
  return line;
}

void TraceWriter::Write(double time, std::uint64_t frame, std::string_view event,
                        std::span<const eng::TraceField> fields) {
  if (!state_) return;
  Line line = Event(time, frame, event);
  // The line is in the buffer when this returns, but may not have reached the target yet.
  for (const auto& f : fields) line.Field(f);
  line.Done();
}

void TraceWriter::Attach(eng::Engine& engine, eng::LogLevel minLog) {
  if (!state_) return;
  // The engine owns these callbacks, so the engine pointer they hold lives as
  // long as they do; the shared state outlives a writer destroyed first.
  std::shared_ptr<State> state = state_;
  eng::Engine* e = &engine;
  engine.trace().SetSink([state, e](std::string_view event, std::span<const eng::TraceField> fields) {
    // Close() on the writer cannot remove this callback from the engine, so the callback checks
    // the shared flag itself.
    if (!state->open) return;
    Line line(state);
    line.text_ += "{\"t\":";
    AppendTime(line.text_, e->time());
    line.text_ += ",\"frame\":";
    AppendChars(line.text_, e->frameCount());
    line.text_ += ",\"ev\":";
    AppendString(line.text_, event);
    for (const auto& f : fields) line.Field(f);
    line.Done();
  });
  engine.log().Subscribe([state, e, minLog](eng::LogLevel level, std::string_view message) {
    if (level < minLog || !state->open) return;
    Line line(state);
    line.text_ += "{\"t\":";
    AppendTime(line.text_, e->time());
    line.text_ += ",\"frame\":";
    AppendChars(line.text_, e->frameCount());
    line.text_ += ",\"ev\":\"log\"";
    line.Str("level", eng::ToString(level)).Str("message", message).Done();
    // Follows Done(), so the error line is part of what gets flushed and survives a crash soon
    // after.
    if (level == eng::LogLevel::Error) state->Flush();
  });
}

// --- Line ---

TraceWriter::Line::Line(Line&& other) noexcept
    : state_(std::move(other.state_)), text_(std::move(other.text_)) {}

// Writes a line nobody finished. After Done() or a move state_ is null, so the line is not written
// twice.
TraceWriter::Line::~Line() { Done(); }

void TraceWriter::Line::Key(std::string_view key) {
  // The comma needs no first-field test, because t, frame and ev are in the text before a key is
  // added.
  text_ += ',';
  AppendString(text_, key);
  text_ += ':';
}

TraceWriter::Line& TraceWriter::Line::Int(std::string_view key, std::int64_t value) {
  if (!state_) return *this;
  Key(key);
  AppendChars(text_, value);
  return *this;
}

TraceWriter::Line& TraceWriter::Line::Bool(std::string_view key, bool value) {
  if (!state_) return *this;
  Key(key);
  text_ += value ? "true" : "false";
  return *this;
}

TraceWriter::Line& TraceWriter::Line::Float(std::string_view key, float value) {
  if (!state_) return *this;
  Key(key);
  AppendFloat(text_, value);
  return *this;
}

TraceWriter::Line& TraceWriter::Line::Double(std::string_view key, double value) {
  if (!state_) return *this;
  Key(key);
  AppendNumber(text_, value);
  return *this;
}

TraceWriter::Line& TraceWriter::Line::Str(std::string_view key, std::string_view value) {
  if (!state_) return *this;
  Key(key);
  AppendString(text_, value);
  return *this;
}

TraceWriter::Line& TraceWriter::Line::Ints(std::string_view key, std::span<const std::int64_t> values) {
  if (!state_) return *this;
  Key(key);
  text_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text_ += ',';
    AppendChars(text_, values[i]);
  }
  text_ += ']';
  return *this;
}

TraceWriter::Line& TraceWriter::Line::Strs(std::string_view key, std::span<const std::string> values) {
  if (!state_) return *this;
  Key(key);
  text_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text_ += ',';
    AppendString(text_, values[i]);
  }
  text_ += ']';
  return *this;
}

TraceWriter::Line& TraceWriter::Line::Pairs(std::string_view key,
                                            std::span<const std::pair<std::int64_t, std::string>> values) {
  if (!state_) return *this;
  Key(key);
  text_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text_ += ',';
    text_ += '[';
    AppendChars(text_, values[i].first);
    text_ += ',';
    AppendString(text_, values[i].second);
    text_ += ']';
  }
  text_ += ']';
  return *this;
}

TraceWriter::Line& TraceWriter::Line::Field(const eng::TraceField& field) {
  if (!state_) return *this;
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        // Picks the method by the exact type held, so an int64 is not taken for a double or a
        // bool. The last branch takes whatever is left, so a new type in the variant needs its own
        // branch above it.
        if constexpr (std::is_same_v<V, std::int64_t>) Int(field.key, v);
        else if constexpr (std::is_same_v<V, double>) Double(field.key, v);
        else if constexpr (std::is_same_v<V, bool>) Bool(field.key, v);
        else if constexpr (std::is_same_v<V, std::string>) Str(field.key, v);
        else if constexpr (std::is_same_v<V, std::vector<std::int64_t>>) Ints(field.key, v);
        else if constexpr (std::is_same_v<V, std::vector<std::string>>) Strs(field.key, v);
        else Pairs(field.key, v);
      },
      field.value);
  return *this;
}

void TraceWriter::Line::Done() {
  if (!state_) return;
  text_ += "}\n";
  state_->Append(text_);
  // Dropping the State marks the line as done, so later field calls and a second Done() have no
  // effect.
  state_.reset();
  text_.clear();
}

}  // namespace rf::app
