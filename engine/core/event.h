#pragma once
// A list of listeners raised without arguments, wired up by the scene.
#include <functional>
#include <vector>

namespace eng {

class Event {
 public:
  using Listener = std::function<void()>;
  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t ListenerCount() const { return listeners_.size(); }
  // Listeners added while raising run from the next raise on.
  void Invoke() {
    auto copy = listeners_;
    for (auto& l : copy) l();
  }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace eng
