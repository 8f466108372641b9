/*
 * Keeps one rewarded video requested at a time and turns the provider's callbacks into work on the
 * frame thread. Callbacks wrapped by OnFrame only post to the queue; Update drains it, and the
 * Handle methods then raise the game's events. A number raised with each request ties queued
 * notifications to their video, so those of a replaced one are dropped. Closing a video requests
 * the next.
 */
#include "services/ad_manager.h"

#include <type_traits>
#include <utility>

namespace rf {

template <class... Args, class F>
std::function<void(Args...)> AdManager::OnFrame(F handler) {
  // Held weakly, so a provider callback that outlives this component finds no queue and returns.
  std::weak_ptr<FrameQueue> queue = queue_;
  std::uint64_t video = video_;
  return [queue, video, handler, self = eng::RefOf(this)](Args... args) {
    auto q = queue.lock();
    if (!q) return;
    // Arguments are copied by value, since a message passed by reference may be gone by the time
    // the queue is drained.
    q->Post([video, handler, self, ... args = std::decay_t<Args>(args)] {
      AdManager* m = self.Get();
      // Checked when drained, not when posted: a notification queued for video 1 is dropped once a
      // new request has made video_ 2.
      if (!m || m->video_ != video) return;
      handler(*m, args...);
    });
  };
}

void AdManager::Awake() {
  const AdSettings& s = engine().Context<AdSettings>();
  // Tests whether the scene set a value at all, so an explicit false is kept.
  if (!useRealAds) useRealAds = s.useRealAds;
  if (appIDAndroid.empty()) appIDAndroid = s.appId;
  if (idRewardedAndroid.empty()) idRewardedAndroid = s.rewardedUnitId;
  appId_ = *useRealAds ? appIDAndroid : s.testAppId;
  rewardedUnitId_ = *useRealAds ? idRewardedAndroid : s.testRewardedUnitId;
}

void AdManager::Start() {
  AdProvider::Of(engine()).Initialize(appId_);
  RequestRewardedAd();
}

void AdManager::Update() { queue_->Drain(); }

void AdManager::OnDestroy() {
  rewardedAd.reset();
  // Makes notifications already queued stale, as resetting the video stops only later ones.
  ++video_;
}

bool AdManager::GetRewardedAdReady() const { return rewardedAd && rewardedAd->IsLoaded(); }

void AdManager::ShowRewardedAd() {
  if (GetRewardedAdReady()) {
    rewardedAd->Show();
    return;
  }
  // Without a loaded video the abort is raised at once, within this call; otherwise the outcome
  // arrives through Update.
  onRewardedAdAborted.Invoke();
}

void AdManager::RequestRewardedAd() {
  // Must come before the subscriptions below, because OnFrame captures the number at that moment.
  ++video_;
  rewardedAd = AdProvider::Of(engine()).CreateRewardedAd(rewardedUnitId_);
  if (!rewardedAd) {
    engine().log().Error("ads: the provider gave no rewarded video");
    return;
  }
  rewardedAd->OnLoaded(OnFrame<>([](AdManager& m) { m.HandleRewardedAdLoaded(); }));
  rewardedAd->OnFailedToLoad(
      OnFrame<const std::string&>([](AdManager& m, const std::string& msg) { m.HandleRewardedAdFailedToLoad(msg); }));
  rewardedAd->OnOpening(OnFrame<>([](AdManager& m) { m.HandleRewardedAdOpening(); }));
  rewardedAd->OnFailedToShow(
      OnFrame<const std::string&>([](AdManager& m, const std::string& msg) { m.HandleRewardedAdFailedToShow(msg); }));
  rewardedAd->OnUserEarnedReward(OnFrame<>([](AdManager& m) { m.HandleUserEarnedReward(); }));
  rewardedAd->OnClosed(OnFrame<>([](AdManager& m) { m.HandleRewardedAdClosed(); }));
  rewardedAd->Load(GetNewAdRequest());
}

void AdManager::HandleRewardedAdLoaded() { engine().trace().Emit("ad", {{"event", "loaded"}}); }

void AdManager::HandleRewardedAdFailedToLoad(const std::string& message) {
  engine().trace().Emit("ad", {{"event", "failed_to_load"}, {"message", message}});
  engine().log().Info("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void AdManager::HandleRewardedAdOpening() {
  engine().trace().Emit("ad", {{"event", "opening"}});
  engine().log().Info("HandleRewardedAdOpening event received");
}

void AdManager::HandleRewardedAdFailedToShow(const std::string& message) {
  engine().trace().Emit("ad", {{"event", "failed_to_show"}, {"message", message}});
  onRewardedAdAborted.Invoke();
  engine().log().Info("HandleRewardedAdFailedToShow event received with message: " + message);
}

void AdManager::HandleUserEarnedReward() {
  engine().trace().Emit("ad", {{"event", "reward"}});
  rewardEarned = true;
  onRewardedAdCompleted.Invoke();
}

void AdManager::HandleRewardedAdClosed() {
  engine().trace().Emit("ad", {{"event", "closed"}});
  // A reward handled before the close has set the flag, so opening, reward, closed raises only the
  // completed event, while opening, closed raises the aborted one.
  if (!rewardEarned) onRewardedAdAborted.Invoke();
  RequestRewardedAd();
  rewardEarned = false;
}

}  // namespace rf
