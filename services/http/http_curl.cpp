// The HTTP module: posts through libcurl. Built as a shared module of its own
// so that only a program that sends reports loads libcurl and what it brings
// (TLS, HTTP/2, SSH, LDAP... some thirty libraries).
#include <curl/curl.h>

#include <memory>

#include "services/http_module.h"

namespace rf {
namespace {

std::size_t Discard(char*, std::size_t size, std::size_t n, void*) { return size * n; }

int Progress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

class CurlSession final : public HttpSession {
 public:
  explicit CurlSession(CURL* c) : curl_(c, curl_easy_cleanup) {}

  HttpAnswer PostJson(const std::string& url, const std::string& body, double timeoutSeconds,
                      const std::atomic<bool>& stop) override {
    CURL* c = curl_.get();
    curl_easy_reset(c);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"), curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    // libcurl hands the pointer back to Progress only, which reads it as const.
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stop));
    HttpAnswer a;
    if (curl_easy_perform(c) == CURLE_OK) {
      a.answered = true;
      curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
    }
    return a;
  }

 private:
  std::unique_ptr<CURL, void (*)(CURL*)> curl_;
};

class CurlHttp final : public Http {
 public:
  // Once, on the thread that loads the module, before any session exists.
  CurlHttp() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  std::unique_ptr<HttpSession> Open() override {
    CURL* c = curl_easy_init();
    return c ? std::make_unique<CurlSession>(c) : nullptr;
  }
};

}  // namespace
}  // namespace rf

extern "C" __attribute__((visibility("default"))) rf::Http* ringfall_http(int abi) {
  static rf::CurlHttp http;
  return abi == rf::kHttpAbi ? &http : nullptr;
}
