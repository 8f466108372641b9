#pragma once
// Work handed to the frame thread: posted from any thread, run only when the
// frame thread drains the queue. This is how notifications that arrive on a
// provider's thread reach the game.
#include <functional>
#include <mutex>
#include <vector>

namespace rf {

class FrameQueue {
 public:
  void Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
  }
  // Frame thread only. Runs what was posted before the call, in order; work
  // posted meanwhile waits for the next drain.
  void Drain() {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(pending_);
    }
    for (auto& w : batch) w();
  }
  std::size_t Pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace rf
