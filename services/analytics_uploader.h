#pragma once
// Sends the store's reports to an analytics endpoint, oldest first, in
// batches of JSON over HTTP(S) (through the HTTP module), on a thread of its own with its own
// connection to the file. A batch leaves the file only once the endpoint has
// acknowledged it (any 2xx answer); anything else is tried again after a
// back-off that doubles up to a ceiling. Each report carries its store id, so
// an endpoint can tell a batch sent again (its answer lost) from a new one.
//
// Nothing here is reached from a frame except Poke and the results, which
// the owner takes up on the frame thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/module.h"

namespace rf {

class Http;

// The HTTP module, loaded on first use (once per process).
eng::ModuleApi<Http> LoadHttpModule();

// http:// or https:// with a host; nothing else is ever contacted.
bool IsWebAddress(const std::string& url);

struct UploadOptions {
  std::string url;
  int batchSize = 50;
  double timeoutSeconds = 10;  // a whole request, connection included
  double backoffFirst = 1;
  double backoffMax = 60;
  double idlePoll = 2;  // looks at the file this often even without a poke
};

struct UploadResult {
  int batch = 0;          // reports in the batch
  std::string result;     // "ok", "refused" (an HTTP answer other than 2xx), "failed" (no answer)
  long status = 0;        // the HTTP status when there was one
};

class AnalyticsUploader {
 public:
  // `onResult` runs on the uploader's thread. Without the HTTP module
  // nothing is sent (see LoadHttpModule) and the reports stay in the file.
  AnalyticsUploader(std::filesystem::path file, UploadOptions options, std::function<void(UploadResult)> onResult);
  ~AnalyticsUploader();  // stops at once, abandoning a request in flight
  AnalyticsUploader(const AnalyticsUploader&) = delete;
  AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

  // Something new is in the file (any thread).
  void Poke();

 private:
  void Run();
  // false once stopping; a poke ends only an idle wait, never a back-off.
  bool Wait(double seconds, bool poke);

  std::filesystem::path file_;
  UploadOptions options_;
  Http* http_ = nullptr;
  std::function<void(UploadResult)> onResult_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool poked_ = false;            // guarded
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace rf
