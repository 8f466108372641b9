#pragma once
// The run trace: one JSON object per line,
//   {"t":1.25,"frame":75,"ev":"score","score":3}
// with "t" (game time, rounded to 4 decimals), "frame" and "ev" first and the
// event's fields after them in the order they were given. Output is built in
// memory and written in large chunks; a writer that was never opened does
// nothing and costs a branch per call.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace eng {
class Engine;
}

namespace rf::app {

// Number formatting of the trace, exposed for tests and for tools that must
// agree with it. Never locale-dependent.
namespace trace_format {
// Shortest text that reads back as the same float ("0.5", "1.25", "0.1").
void AppendFloat(std::string& out, float value);
// A double that is exactly some float prints like that float, so values that
// went through a float print short; other doubles print their shortest
// round-trip text. NaN and infinities print null; -0 prints 0.
void AppendNumber(std::string& out, double value);
// Rounded half away from zero to 4 decimals, trailing zeros dropped ("1.25", "0", "3.3333").
void AppendTime(std::string& out, double seconds);
// A JSON string literal: quotes, backslashes and control characters escaped,
// valid UTF-8 passed through, each invalid byte replaced by \ufffd.
void AppendString(std::string& out, std::string_view text);
}  // namespace trace_format

class TraceWriter {
  struct State;

 public:
  using Output = std::function<void(std::string_view chunk)>;

  TraceWriter();
  ~TraceWriter();
  TraceWriter(TraceWriter&&) noexcept;
  TraceWriter& operator=(TraceWriter&&) noexcept;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // "-" is stdout. On failure the writer stays disabled and `error` says why.
  [[nodiscard]] bool OpenFile(const std::string& path, std::string& error);
  // Chunks of whole lines go to `output` (tests, pipes).
  void OpenOutput(Output output);

  bool enabled() const { return state_ != nullptr; }
  // False once a write to the file failed; later lines are dropped.
  bool ok() const;
  void Flush();
  // Flushes and stops; also detaches from any engine it was attached to.
  void Close();

  // One line under construction; fields keep their call order. The line is
  // written by Done() or when the builder goes out of scope.
  class Line {
   public:
    Line(Line&&) noexcept;
    Line& operator=(Line&&) = delete;
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line();

    Line& Int(std::string_view key, std::int64_t value);
    Line& Bool(std::string_view key, bool value);
    Line& Float(std::string_view key, float value);
    Line& Double(std::string_view key, double value);
    Line& Str(std::string_view key, std::string_view value);
    Line& Ints(std::string_view key, std::span<const std::int64_t> values);
    Line& Strs(std::string_view key, std::span<const std::string> values);
    // [[sector,"w"],...]
    Line& Pairs(std::string_view key, std::span<const std::pair<std::int64_t, std::string>> values);
    Line& Field(const eng::TraceField& field);
    void Done();

   private:
    friend class TraceWriter;
    explicit Line(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void Key(std::string_view key);
    std::shared_ptr<State> state_;  // null: disabled or already done
    std::string text_;
  };

  Line Event(double time, std::uint64_t frame, std::string_view event);
  void Write(double time, std::uint64_t frame, std::string_view event, std::span<const eng::TraceField> fields);

  // Routes engine.trace() events here, stamped with the engine's game time
  // and frame, and the engine's log lines at `minLog` and above as "log"
  // events (level, message). An error line also flushes the file. Does
  // nothing when the writer is disabled.
  void Attach(eng::Engine& engine, eng::LogLevel minLog = eng::LogLevel::Warning);

 private:
  std::shared_ptr<State> state_;
};

}  // namespace rf::app
