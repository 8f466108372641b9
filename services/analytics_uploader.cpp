/*
 * Loads the HTTP module and runs one worker thread that takes the oldest stored reports, posts
 * them as one JSON body and deletes them after a 2xx answer. The worker opens its own database
 * connection and HTTP session, then loops between sending, idling when the file is empty and
 * backing off after a failure. Poke and the destructor reach it through a flag and a condition
 * variable. In a web build the same class only stores its arguments.
 */
#include "services/analytics_uploader.h"

#include <algorithm>
#include <memory>


#include "services/analytics_event.h"
#include "services/analytics_store.h"
#include "services/http_module.h"

namespace rf {

eng::ModuleApi<Http> LoadHttpModule() { return eng::LoadModuleApi<Http>(kHttpModuleFile, kHttpModuleEntry, kHttpAbi); }

// The scheme must be lower case, as the prefix is compared exactly. Bytes are compared unsigned,
// so those from 0x80 up pass instead of counting as negative control characters.
bool IsWebAddress(const std::string& url) {
  std::string_view u = url;
  std::size_t rest;
  if (u.starts_with("http://"))
    rest = 7;
  else if (u.starts_with("https://"))
    rest = 8;
  else
    return false;
  if (u.size() <= rest) return false;
  // No spaces or control characters: the address goes to other programs as it is.
  for (char c : u)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  char first = u[rest];
  return first != '/' && first != '?' && first != '#';
}

#ifdef __EMSCRIPTEN__
// The page carries no HTTP library: its uploader starts no thread and sends
// nothing, so the reports stay in the local store.
AnalyticsUploader::AnalyticsUploader(std::filesystem::path file, UploadOptions options,
                                     std::function<void(UploadResult)> onResult)
    : file_(std::move(file)), options_(std::move(options)), onResult_(std::move(onResult)) {}
AnalyticsUploader::~AnalyticsUploader() = default;
void AnalyticsUploader::Poke() {}
#else
namespace {

// Names are quoted here, but paramsJson goes in as it is and so must already be valid JSON. One
// report gives {"events":[{"id":7,"name":"x","params":{}}]}.
std::string BatchJson(const std::vector<StoredEvent>& batch) {
  std::string body = "{\"events\":[";
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (i) body += ',';
    body += "{\"id\":" + std::to_string(batch[i].id) + ",\"name\":" + JsonQuoted(batch[i].name) +
            ",\"params\":" + batch[i].paramsJson + "}";
  }
  body += "]}";
  return body;
}

}  // namespace

AnalyticsUploader::AnalyticsUploader(std::filesystem::path file, UploadOptions options,
                                     std::function<void(UploadResult)> onResult)
    : file_(std::move(file)), options_(std::move(options)), onResult_(std::move(onResult)) {
  http_ = LoadHttpModule().api;
  // Without the module no thread exists, which is why the destructor tests joinable.
  if (http_) worker_ = std::thread([this] { Run(); });
}

AnalyticsUploader::~AnalyticsUploader() {
  stop_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void AnalyticsUploader::Poke() {
  {
    // The flag outlives the notification, so a poke that comes during a post ends the next idle
    // wait at once.
    std::lock_guard lock(mutex_);
    poked_ = true;
  }
  wake_.notify_one();
}

bool AnalyticsUploader::Wait(double seconds, bool poke) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stop_.load() || (poke && poked_); });
  // A back-off leaves the flag set for the idle wait that follows it.
  if (poke) poked_ = false;
  return !stop_;
}

void AnalyticsUploader::Run() {
  std::string error;
  auto db = AnalyticsDb::Open(file_, &error, false);
  // Returning here ends the thread for good; nothing starts it again.
  if (!db || !IsWebAddress(options_.url)) return;
  std::unique_ptr<HttpSession> session = http_->Open();
  if (!session) return;
  double backoff = options_.backoffFirst;
  while (!stop_) {
    std::vector<StoredEvent> batch = db->Oldest(options_.batchSize);
    if (batch.empty()) {
      if (!Wait(options_.idlePoll, true)) return;
      continue;
    }
    HttpAnswer answer = session->PostJson(options_.url, BatchJson(batch), options_.timeoutSeconds, stop_);
    // Once stopping, the answer is not acted on: no result is reported and the batch stays in the
    // file, even if it was acknowledged.
    if (stop_) return;
    UploadResult r;
    r.batch = static_cast<int>(batch.size());
    r.status = answer.status;
    bool acknowledged = answer.answered && r.status >= 200 && r.status < 300;
    r.result = acknowledged ? "ok" : answer.answered ? "refused" : "failed";
    if (acknowledged) {
      // Should this delete fail, the batch goes again: the ids let the endpoint see it.
      db->Remove(batch.front().id, batch.back().id);
      backoff = options_.backoffFirst;
    }
    if (onResult_) onResult_(r);
    if (!acknowledged) {
      if (!Wait(backoff, false)) return;
      // With the default options the waits run 1, 2, 4, 8, 16, 32, 60, 60 seconds; a success
      // returns to 1.
      backoff = std::min(backoff * 2, options_.backoffMax);
    }
  }
}

#endif

}  // namespace rf
