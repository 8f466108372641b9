#include "services/ad_manager.h"

namespace rf {

void AdManager::ShowRewardedAd() {
  if (!rewardedReady) {
    onRewardedAdAborted.Invoke();
    return;
  }
  onRewardedAdAborted.Invoke();
}

}  // namespace rf
