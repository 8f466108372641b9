#pragma once
// The advertising provider as the game sees it: initialise with an app id,
// create one rewarded-video object per ad unit, load it with a request, ask
// whether it is loaded, show it. Like any advertising SDK, a provider may
// deliver its notifications on a thread of its own; whoever subscribes must
// bring them to the frame thread before they touch the game.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {
class Engine;
}

namespace rf {

// How the local provider behaves (headless runs, tests):
//   Reward    a shown video opens, pays the reward, then closes
//   Abort     a shown video opens and is closed early, without the reward
//   FailShow  showing fails
//   FailLoad  loading fails: no video is ever ready
//   SlowLoad  a video is ready only ten seconds after it was requested
enum class AdProviderMode { Reward, Abort, FailShow, FailLoad, SlowLoad };
std::string_view ToString(AdProviderMode mode);
std::optional<AdProviderMode> ParseAdProviderMode(std::string_view text);

// The advertising settings of a run, kept in the engine context
// (engine.Context<rf::AdSettings>()); the program fills them from its command
// line and scenario. The ids are configuration, not code: the publisher's own
// ids are left as obvious placeholders here and are used only with
// useRealAds; otherwise the provider's test ids are used.
struct AdSettings {
  AdProviderMode mode = AdProviderMode::Reward;
  bool useRealAds = false;
  std::string appId = "ringfall-app-id-not-configured";
  std::string rewardedUnitId = "ringfall-rewarded-unit-not-configured";
  std::string testAppId = "test-app-id";
  std::string testRewardedUnitId = "test-rewarded-unit-id";
  // Whether showing a video puts the provider's own full-screen advert on
  // screen; unset means only when the run has a window.
  std::optional<bool> showAdvert;
};

// What a load asks for. The game always sends a plain one.
struct AdRequest {
  std::vector<std::string> keywords;
  std::vector<std::string> testDevices;
  std::vector<std::pair<std::string, std::string>> extras;
};

// Builds requests; with nothing added, the plain request.
class AdRequestBuilder {
 public:
  AdRequestBuilder& AddKeyword(std::string keyword) {
    request_.keywords.push_back(std::move(keyword));
    return *this;
  }
  AdRequest Build() const { return request_; }

 private:
  AdRequest request_;
};

// The six notifications of one rewarded video, raised from any thread. Once
// detached (its video object is gone) nothing more reaches the subscribers,
// and detaching waits for a notification that is being delivered.
class RewardedAdNotifier {
 public:
  void Loaded();
  void FailedToLoad(const std::string& message);
  void Opening();
  void FailedToShow(const std::string& message);
  void UserEarnedReward();
  void Closed();
  void Detach();

 private:
  friend class RewardedAd;
  template <class F>
  void Deliver(F&& f);

  std::mutex mutex_;
  bool detached_ = false;
  std::function<void()> loaded_;
  std::function<void(const std::string&)> failedToLoad_;
  std::function<void()> opening_;
  std::function<void(const std::string&)> failedToShow_;
  std::function<void()> userEarnedReward_;
  std::function<void()> closed_;
};

// One rewarded video. Subscriptions should be made before Load.
class RewardedAd {
 public:
  RewardedAd() : notifier_(std::make_shared<RewardedAdNotifier>()) {}
  virtual ~RewardedAd() { notifier_->Detach(); }
  RewardedAd(const RewardedAd&) = delete;
  RewardedAd& operator=(const RewardedAd&) = delete;

  void OnLoaded(std::function<void()> handler);
  void OnFailedToLoad(std::function<void(const std::string&)> handler);
  void OnOpening(std::function<void()> handler);
  void OnFailedToShow(std::function<void(const std::string&)> handler);
  void OnUserEarnedReward(std::function<void()> handler);
  void OnClosed(std::function<void()> handler);

  virtual void Load(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;

 protected:
  // Providers raise the notifications through this, from any thread.
  const std::shared_ptr<RewardedAdNotifier>& notifier() const { return notifier_; }

 private:
  std::shared_ptr<RewardedAdNotifier> notifier_;
};

class AdProvider {
 public:
  virtual ~AdProvider() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) = 0;

  // The run's provider: the one put in the engine context
  // (SetContext<rf::AdProvider>), or else the local one, made on first use.
  static AdProvider& Of(eng::Engine& engine);
};

}  // namespace rf
