/*
 * Maps provider modes to and from their text names, and carries a rewarded video's notifications
 * from the provider to its subscribers. The video object and its notifier share one mutex:
 * subscribing, delivering and detaching all take it, so a handler is never swapped or cleared
 * while it runs. AdProvider::Of picks the provider, preferring the one in the engine context.
 */
#include "services/ad_provider.h"

#include <array>
#include <utility>

#include "engine/core/engine.h"
#include "services/local_ad_provider.h"

namespace rf {

namespace {

// One table serves both directions, so each name listed here parses back to the mode that printed
// it.
constexpr std::array<std::pair<std::string_view, AdProviderMode>, 5> kModes{{
    {"reward", AdProviderMode::Reward},
    {"abort", AdProviderMode::Abort},
    {"fail-show", AdProviderMode::FailShow},
    {"fail-load", AdProviderMode::FailLoad},
    {"slow-load", AdProviderMode::SlowLoad},
}};

}  // namespace

std::string_view ToString(AdProviderMode mode) {
  for (const auto& [name, m] : kModes)
    if (m == mode) return name;
  // Reached only by a value that is not in the table.
  return "reward";
}

// The match is exact and case-sensitive; other text, including an empty one, gives nullopt,
// leaving the choice of a default to the caller.
std::optional<AdProviderMode> ParseAdProviderMode(std::string_view text) {
  for (const auto& [name, m] : kModes)
    if (name == text) return m;
  return std::nullopt;
}

// ------------------------------------------------------------- notifier

template <class F>
void RewardedAdNotifier::Deliver(F&& f) {
  // Held while the handler runs, so that Detach returns only once no handler
  // of this video is running any more.
  std::lock_guard lock(mutex_);
  // The mutex is not recursive, so a handler must not subscribe on this video or destroy it from
  // within the call; posting the work to a queue, as AdManager does, avoids that.
  if (!detached_) f();
}

void RewardedAdNotifier::Loaded() {
  Deliver([this] {
    if (loaded_) loaded_();
  });
}
void RewardedAdNotifier::FailedToLoad(const std::string& message) {
  Deliver([&] {
    if (failedToLoad_) failedToLoad_(message);
  });
}
void RewardedAdNotifier::Opening() {
  Deliver([this] {
    if (opening_) opening_();
  });
}
void RewardedAdNotifier::FailedToShow(const std::string& message) {
  Deliver([&] {
    if (failedToShow_) failedToShow_(message);
  });
}
void RewardedAdNotifier::UserEarnedReward() {
  Deliver([this] {
    if (userEarnedReward_) userEarnedReward_();
  });
}
void RewardedAdNotifier::Closed() {
  Deliver([this] {
    if (closed_) closed_();
  });
}

// Called from the video's destructor. The notifier is shared and can outlive the video, so the
// flag silences later notifications, and clearing the handlers releases whatever they captured.
void RewardedAdNotifier::Detach() {
  std::lock_guard lock(mutex_);
  detached_ = true;
  loaded_ = nullptr;
  failedToLoad_ = nullptr;
  opening_ = nullptr;
  failedToShow_ = nullptr;
  userEarnedReward_ = nullptr;
  closed_ = nullptr;
}

// ---------------------------------------------------------- rewarded ad

void RewardedAd::OnLoaded(std::function<void()> handler) {
  // Each subscription replaces the previous handler, so a notification has one subscriber at most.
  std::lock_guard lock(notifier_->mutex_);
  notifier_->loaded_ = std::move(handler);
}
void RewardedAd::OnFailedToLoad(std::function<void(const std::string&)> handler) {
  std::lock_guard lock(notifier_->mutex_);
  notifier_->failedToLoad_ = std::move(handler);
}
void RewardedAd::OnOpening(std::function<void()> handler) {
  std::lock_guard lock(notifier_->mutex_);
  notifier_->opening_ = std::move(handler);
}
void RewardedAd::OnFailedToShow(std::function<void(const std::string&)> handler) {
  std::lock_guard lock(notifier_->mutex_);
  notifier_->failedToShow_ = std::move(handler);
}
void RewardedAd::OnUserEarnedReward(std::function<void()> handler) {
  std::lock_guard lock(notifier_->mutex_);
  notifier_->userEarnedReward_ = std::move(handler);
}
void RewardedAd::OnClosed(std::function<void()> handler) {
  std::lock_guard lock(notifier_->mutex_);
  notifier_->closed_ = std::move(handler);
}

// ------------------------------------------------------------- provider

AdProvider& AdProvider::Of(eng::Engine& engine) {
  if (auto* p = engine.FindContext<AdProvider>()) return *p;
  return *LocalAdProvider::Install(engine);
}

}  // namespace rf
