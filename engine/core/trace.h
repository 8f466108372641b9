/*
 * Carries named events with keyed values from the game to a single sink, called synchronously
 * inside Emit, and drops them when no sink is set. TraceField's constructors settle which variant
 * type a value is stored as, so a sink handles only those types. Event names, keys and the field
 * span are views, so a sink that keeps them past the call must copy them.
 */
#pragma once
// Structured game events for the run trace. The game emits; the program
// decides where they go (a JSON-lines file, stdout, nowhere).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

using TracePairs = std::vector<std::pair<std::int64_t, std::string>>;
using TraceValue =
    std::variant<std::int64_t, double, bool, std::string, std::vector<std::int64_t>, std::vector<std::string>, TracePairs>;

struct TraceField {
  // Not owned, unlike the value: the text must outlive the field.
  std::string_view key;
  TraceValue value;
  TraceField(std::string_view k, int v) : key(k), value(static_cast<std::int64_t>(v)) {}
  TraceField(std::string_view k, long v) : key(k), value(static_cast<std::int64_t>(v)) {}
  TraceField(std::string_view k, long long v) : key(k), value(static_cast<std::int64_t>(v)) {}
  // Values above the signed 64-bit maximum come out negative.
  TraceField(std::string_view k, unsigned long v) : key(k), value(static_cast<std::int64_t>(v)) {}
  TraceField(std::string_view k, unsigned long long v) : key(k), value(static_cast<std::int64_t>(v)) {}
  TraceField(std::string_view k, float v) : key(k), value(static_cast<double>(v)) {}
  TraceField(std::string_view k, double v) : key(k), value(v) {}
  TraceField(std::string_view k, bool v) : key(k), value(v) {}
  // Without this overload a string literal would pick the bool constructor, since pointer to bool
  // is a built-in conversion and beats string_view. The pointer must not be null.
  TraceField(std::string_view k, const char* v) : key(k), value(std::string(v)) {}
  TraceField(std::string_view k, std::string_view v) : key(k), value(std::string(v)) {}
  TraceField(std::string_view k, std::string v) : key(k), value(std::move(v)) {}
  TraceField(std::string_view k, std::vector<std::int64_t> v) : key(k), value(std::move(v)) {}
  TraceField(std::string_view k, std::vector<std::string> v) : key(k), value(std::move(v)) {}
  TraceField(std::string_view k, TracePairs v) : key(k), value(std::move(v)) {}
};

class Trace {
 public:
  using Sink = std::function<void(std::string_view event, std::span<const TraceField> fields)>;
  // Fields are built before Emit tests the sink, so callers can check this first to skip costly
  // ones.
  bool enabled() const { return static_cast<bool>(sink_); }
  void SetSink(Sink sink) { sink_ = std::move(sink); }
  void Emit(std::string_view event, std::initializer_list<TraceField> fields = {}) {
    if (sink_) sink_(event, std::span<const TraceField>(fields.begin(), fields.size()));
  }
  void Emit(std::string_view event, std::span<const TraceField> fields) {
    if (sink_) sink_(event, fields);
  }

 private:
  Sink sink_;
};

}  // namespace eng
