/*
 * Prints a line to stderr when the echo settings let it through, then hands it to the subscribers.
 * A line that a subscriber writes meanwhile is still echoed but reaches no subscriber.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace eng {

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view message) {
  if (echo_ && level >= echoLevel_) {
    std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(message.size()), message.data());
  }
  // A subscriber that logs must not recurse into itself.
  if (writing_) return;
  writing_ = true;
  // Looping over a copy lets a subscriber add or remove entries; one removed midway still gets
  // this line.
  auto copy = subscribers_;
  for (auto& s : copy) s.fn(level, message);
  writing_ = false;
}

int Log::Subscribe(Subscriber subscriber) {
  int id = nextId_++;
  subscribers_.push_back({id, std::move(subscriber)});
  return id;
}

void Log::Unsubscribe(int id) {
  std::erase_if(subscribers_, [id](const Entry& e) { return e.id == id; });
}

}  // namespace eng
