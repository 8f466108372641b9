#pragma once
// What the HTTP module (libcurl behind one call, built as ringfall-http.so and
// loaded only when reports are to be sent) offers the analytics uploader. The
// module is built with the program, so the two share these C++ types;
// kHttpAbi tells a module built from other sources.
#include <atomic>
#include <memory>
#include <string>

namespace rf {

constexpr int kHttpAbi = 1;
inline constexpr const char* kHttpModuleFile = "ringfall-http.so";
inline constexpr const char* kHttpModuleEntry = "ringfall_http";

struct HttpAnswer {
  bool answered = false;  // an HTTP answer came (of any status)
  long status = 0;
};

// One connection, kept open between posts; for one thread at a time.
class HttpSession {
 public:
  virtual ~HttpSession() = default;
  // Posts `body` as JSON to `url`, an http or https address (redirects only
  // to those too), giving up after `timeoutSeconds` or as soon as `stop` is set.
  virtual HttpAnswer PostJson(const std::string& url, const std::string& body, double timeoutSeconds,
                              const std::atomic<bool>& stop) = 0;
};

class Http {
 public:
  virtual ~Http() = default;
  // Null if no connection can be made ready.
  virtual std::unique_ptr<HttpSession> Open() = 0;
};

// The module's entry point: its HTTP for this ABI, or null.
using HttpEntry = Http* (*)(int abi);

}  // namespace rf
