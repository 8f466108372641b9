/*
 * Runs the process-wide reporting component, which checks the store in the background and then
 * passes events to the trace and the store. Awake claims the single slot, Start launches the
 * worker that opens the store, and Update takes up the answer and drains the upload results. Until
 * TakeUpCheck sets ready_, Report drops events; it does not queue them. With an endpoint set, each
 * commit of the store pokes the uploader.
 */
#include "services/analytics.h"

#include <mutex>
#include <optional>
#include <thread>

#include "services/analytics_store.h"
#include "services/analytics_uploader.h"
#include "services/console.h"

namespace rf {

namespace {

struct AnalyticsInstance {
  eng::Ref<AnalyticsManager> manager;
};

}  // namespace

// The start-up check's worker and its answer.
struct AnalyticsManager::Check {
  std::thread worker;
  std::mutex mutex;
  bool done = false;                       // guarded
  std::string failure;                     // guarded; empty on success
  std::unique_ptr<AnalyticsStore> store;   // guarded
  // Destroying a joinable std::thread ends the program, so it is joined first; this also keeps the
  // fields alive until the worker has finished with them.
  ~Check() {
    if (worker.joinable()) worker.join();
  }
};

AnalyticsManager::AnalyticsManager() = default;

AnalyticsManager::~AnalyticsManager() {
  // The uploader goes first: it reads the file the store writes.
  uploader_.reset();
  if (store_) store_->SetOnCommitted(nullptr);
  store_.reset();
  // If the check is still running, this waits for its worker.
  check_.reset();
}

AnalyticsManager* AnalyticsManager::Instance(eng::Engine& engine) {
  auto* slot = engine.FindContext<AnalyticsInstance>();
  return slot ? slot->manager.Get() : nullptr;
}

void AnalyticsManager::Awake() {
  auto& slot = engine().Context<AnalyticsInstance>();
  // The first manager keeps the slot. A later copy leaves here with instance_ false, which makes
  // its Start do nothing as well.
  if (slot.manager) return;
  slot.manager = eng::RefOf(this);
  instance_ = true;
  engine().DontDestroyOnLoad(gameObject());
}

void AnalyticsManager::Start() {
  // A later copy is never reached; it would only open the store a second time.
  if (!instance_) return;
  engine().log().Info("analytics: start-up check begins");
  const AnalyticsSettings& s = engine().Context<AnalyticsSettings>();
  auto check = std::make_shared<Check>();
  check_ = check;
  // A plain pointer is enough, because ~Check joins the worker. A shared one could be released
  // last on the worker, which would then try to join itself.
  Check* c = check.get();
  check->worker = std::thread([c, file = s.storeFile, limit = s.limit, scratch = s.scratchStore, hook = s.check] {
    std::string failure;
    std::unique_ptr<AnalyticsStore> store;
    if (hook) {
      // With a hook the store stays null even on success, so ready_ does not imply store_; later
      // code tests both.
      failure = hook();
    } else if (file.empty()) {
      failure = "no store configured";
    } else {
      std::string error;
      store = AnalyticsStore::Open(file, &error, limit, scratch);
      if (!store) failure = "store unavailable (" + error + ")";
    }
    // Locked only to hand over the answer, so a frame that looks at done never waits for the store
    // to open.
    std::lock_guard lock(c->mutex);
    c->failure = std::move(failure);
    c->store = std::move(store);
    c->done = true;
  });
}

void AnalyticsManager::Update() {
  if (check_) TakeUpCheck();
  uploads_->Drain();
}

void AnalyticsManager::TakeUpCheck() {
  const AnalyticsSettings& s = engine().Context<AnalyticsSettings>();
  if (s.waitForCheck) {
    check_->worker.join();
  } else {
    std::lock_guard lock(check_->mutex);
    if (!check_->done) return;
  }
  // Emptying check_ ends the polling whatever the outcome. After the join the worker is gone, so
  // the fields can be read without the mutex.
  std::shared_ptr<Check> c = std::move(check_);
  if (c->worker.joinable()) c->worker.join();
  if (!c->failure.empty()) {
    engine().log().Error("analytics: not all dependencies of the analytics service could be resolved: " + c->failure);
    ConsoleLine(engine(), "Analytics dependency missing");
    engine().trace().Emit("analytics_ready", {{"ok", false}, {"status", c->failure}});
    // A failure is final: ready_ stays false and nothing starts the check again.
    return;
  }
  store_ = std::move(c->store);
  ready_ = true;
  engine().log().Info("analytics: ready");
  engine().trace().Emit("analytics_ready", {{"ok", true}});
  // ready_ is already set here, so the early returns below give up uploads only; events still
  // reach the trace and the store.
  if (!s.endpoint.empty() && store_) {
    if (!IsWebAddress(s.endpoint)) {
      engine().log().Error("analytics: the endpoint must be an http or https address; reports stay local");
      return;
    }
    eng::ModuleApi<Http> http = LoadHttpModule();
    if (!http.api) {
      engine().log().Warn("analytics: uploads are unavailable, reports stay local: " + http.error);
      return;
    }
    if (http.first) engine().log().Info("analytics: uploads through " + http.path);
    // The result callback posts to the queue instead of tracing directly, and the weak pointer
    // lets it drop a result once the queue is gone.
    std::weak_ptr<FrameQueue> queue = uploads_;
    eng::Engine* ep = &engine();
    UploadOptions options;
    options.url = s.endpoint;
    uploader_ = std::make_unique<AnalyticsUploader>(store_->file(), options, [queue, ep](UploadResult r) {
      if (auto q = queue.lock())
        q->Post([ep, r] { ep->trace().Emit("upload", {{"batch", r.batch}, {"result", r.result}}); });
    });
    AnalyticsUploader* up = uploader_.get();
    store_->SetOnCommitted([up] { up->Poke(); });
  }
}

void AnalyticsManager::Report(AnalyticsEvent event) {
  if (!ready_) return;
  std::vector<eng::TraceField> fields;
  fields.reserve(event.params.size() + 1);
  fields.push_back({"event", event.name});
  for (const auto& [k, v] : event.params) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
      fields.push_back({k, *i});
    else
      fields.push_back({k, std::get<std::string>(v)});
  }
  // Traced first, because the next step moves the event away.
  engine().trace().Emit("analytics", fields);
  if (store_) store_->Append(std::move(event));
}

void AnalyticsManager::OnLevelStart(int level) {
  Report({analytics_names::kLevelStart, {{analytics_names::kLevelName, std::to_string(level)}}});
}

// Shares its event name with OnPostScore; the parameters tell them apart. This one carries a
// success and no score, the other a score and no success, and the per-level query depends on that.
void AnalyticsManager::OnLevelEnd(int level, bool success) {
  Report({analytics_names::kPostScore,
          {{analytics_names::kLevel, std::int64_t{level}}, {analytics_names::kSuccess, std::int64_t{success ? 1 : 0}}}});
}

void AnalyticsManager::OnPostScore(int score, int level) {
  Report({analytics_names::kPostScore,
          {{analytics_names::kScore, std::int64_t{score}}, {analytics_names::kLevel, std::int64_t{level}}}});
}

void AnalyticsManager::SetScreen(const std::string& name) {
  // Report has the same gate, but the console line must be held back too.
  if (!ready_) return;
  Report({analytics_names::kScreenView, {{analytics_names::kScreenName, std::string("Main")},
                                         {analytics_names::kScreenClass, name}}});
  ConsoleLine(engine(), name);
}

void AnalyticsManager::OnClickVideoGameAd() {
  if (!ready_) return;
  ReportCustom("ad_game_video_open");
  engine().log().Info("ad now");
}

void AnalyticsManager::ReportCustom(const std::string& name) { Report({name, {}}); }

}  // namespace rf
