#pragma once
// Engine log: information, warning and error lines to stderr, with subscribers
// (the on-screen console and the trace writer listen here).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

const char* ToString(LogLevel level);

class Log {
 public:
  using Subscriber = std::function<void(LogLevel, std::string_view)>;

  void Info(std::string_view message) { Write(LogLevel::Info, message); }
  void Warn(std::string_view message) { Write(LogLevel::Warning, message); }
  void Error(std::string_view message) { Write(LogLevel::Error, message); }
  void Write(LogLevel level, std::string_view message);

  // Returns an id for Unsubscribe.
  int Subscribe(Subscriber subscriber);
  void Unsubscribe(int id);

  // Lines below this level are not echoed to stderr (subscribers still get them).
  void SetEchoLevel(LogLevel level) { echoLevel_ = level; }
  void SetEcho(bool echo) { echo_ = echo; }

 private:
  struct Entry {
    int id;
    Subscriber fn;
  };
  std::vector<Entry> subscribers_;
  int nextId_ = 1;
  bool echo_ = true;
  LogLevel echoLevel_ = LogLevel::Info;
  bool writing_ = false;
};

}  // namespace eng
