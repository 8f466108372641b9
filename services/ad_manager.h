#pragma once
// The one component through which the game talks to the advertising
// provider: keeps a rewarded video loaded, shows it on request and turns the
// provider's notifications into three events. The provider may notify from
// any thread; the notifications are queued and handled in this component's
// Update, so the events and everything their listeners do happen on the frame
// thread. Interstitials and banners never appear.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "services/ad_provider.h"
#include "services/frame_queue.h"

namespace rf {

class AdManager : public eng::Component {
 public:
  // Set in the scene; left unset they come from the run's AdSettings. Without
  // useRealAds the provider's test ids are used.
  std::optional<bool> useRealAds;
  std::string appIDAndroid;
  std::string idRewardedAndroid;

  // Plain members, so there is always an event object to raise.
  eng::Event onRewardedAdCompleted;
  eng::Event onRewardedAdAborted;
  eng::Event onInterstitialLeft;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  bool GetRewardedAdReady() const;
  void ShowRewardedAd();
  bool GetInterstitialReady() const { return false; }
  void ShowInterstitial() { onInterstitialLeft.Invoke(); }
  // No advert view stays on screen between scenes, so there is nothing to release.
  void DestroyAllAds() {}
  void RequestRewardedAd();
  AdRequest GetNewAdRequest() const { return AdRequestBuilder().Build(); }

  // The provider's notifications, on the frame thread.
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const std::string& message);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const std::string& message);
  void HandleUserEarnedReward();
  void HandleRewardedAdClosed();

  const std::string& appId() const { return appId_; }
  const std::string& rewardedUnitId() const { return rewardedUnitId_; }
  bool rewardEarnedFlag() const { return rewardEarned; }

 private:
  // Wraps a handler so that it runs on the frame thread, and only while the
  // video it belongs to is still the current one.
  template <class... Args, class F>
  std::function<void(Args...)> OnFrame(F handler);

  std::shared_ptr<FrameQueue> queue_ = std::make_shared<FrameQueue>();
  std::unique_ptr<RewardedAd> rewardedAd;
  std::uint64_t video_ = 0;  // which rewardedAd the queued notifications are for
  bool rewardEarned = false;
  std::string appId_;
  std::string rewardedUnitId_;
};

}  // namespace rf
