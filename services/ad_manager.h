#pragma once
// The one component through which the game talks to the advertising
// provider: keeps a rewarded video loaded and turns its notifications into
// three events.
#include "engine/core/engine.h"

namespace rf {

class AdManager : public eng::Component {
 public:
  eng::Event onRewardedAdCompleted;
  eng::Event onRewardedAdAborted;
  eng::Event onInterstitialLeft;

  bool GetRewardedAdReady() const { return rewardedReady; }
  void ShowRewardedAd();
  bool GetInterstitialReady() const { return false; }
  void ShowInterstitial() { onInterstitialLeft.Invoke(); }
  void DestroyAllAds() {}

  // Until a provider is wired in, nothing ever loads.
  bool rewardedReady = false;
};

}  // namespace rf
