#include "services/analytics_uploader.h"

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

#include <algorithm>
#include <memory>

#include "services/analytics_event.h"
#include "services/analytics_store.h"

namespace rf {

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

std::once_flag curlInit;

std::size_t Discard(char*, std::size_t size, std::size_t n, void*) { return size * n; }

int Progress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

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
  std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  worker_ = std::thread([this] { Run(); });
}

AnalyticsUploader::~AnalyticsUploader() {
  stop_ = true;
  wake_.notify_all();
  worker_.join();
}

void AnalyticsUploader::Poke() {
  {
    std::lock_guard lock(mutex_);
    poked_ = true;
  }
  wake_.notify_one();
}

bool AnalyticsUploader::Wait(double seconds, bool poke) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stop_.load() || (poke && poked_); });
  if (poke) poked_ = false;
  return !stop_;
}

void AnalyticsUploader::Run() {
  std::string error;
  auto db = AnalyticsDb::Open(file_, &error, false);
  if (!db || !IsWebAddress(options_.url)) return;
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return;
  double backoff = options_.backoffFirst;
  while (!stop_) {
    std::vector<StoredEvent> batch = db->Oldest(options_.batchSize);
    if (batch.empty()) {
      if (!Wait(options_.idlePoll, true)) return;
      continue;
    }
    std::string body = BatchJson(batch);
    CURL* c = curl.get();
    curl_easy_reset(c);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"), curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_URL, options_.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeoutSeconds * 1000));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stop_);
    CURLcode rc = curl_easy_perform(c);
    if (stop_) return;
    UploadResult r;
    r.batch = static_cast<int>(batch.size());
    if (rc == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    bool acknowledged = rc == CURLE_OK && r.status >= 200 && r.status < 300;
    r.result = acknowledged ? "ok" : rc == CURLE_OK ? "refused" : "failed";
    if (acknowledged) {
      // Should this delete fail, the batch goes again: the ids let the endpoint see it.
      db->Remove(batch.front().id, batch.back().id);
      backoff = options_.backoffFirst;
    }
    if (onResult_) onResult_(r);
    if (!acknowledged) {
      if (!Wait(backoff, false)) return;
      backoff = std::min(backoff * 2, options_.backoffMax);
    }
  }
}

#endif

}  // namespace rf
