/*
 * Handles the end of a run: ShowLoseScreen picks the plain message or a five-second revive offer,
 * which Update counts down. Timeout, a decline, an aborted video and a closed interstitial all go
 * through ResetLevel to the game manager's ResetGame; a completed rewarded video revives the
 * player instead. That marks the revive as used, so later deaths get the plain screen until
 * ResetUsedRevive.
 */
#include "game/lose_sequence.h"

#include <cmath>
#include <string>

#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/game_manager.h"
#include "services/ad_manager.h"

namespace rf {

void LoseSequence::ShowLoseScreen() {
  gameObject().SetActive(true);
  bool ready = adManager && adManager->GetRewardedAdReady();
  if (hasUsedRevive || !ready) {
    isOfferingRevive = false;
    if (auto* o = reviveOffer.Get()) o->SetActive(false);
    if (auto* o = noReviveOffer.Get()) o->SetActive(true);
    engine().trace().Emit("lose_screen", {{"kind", "plain"}});
    return;
  }
  isOfferingRevive = true;
  if (auto* o = reviveOffer.Get()) o->SetActive(true);
  if (auto* o = noReviveOffer.Get()) o->SetActive(false);
  if (auto* bar = reviveOfferCircleBar.Get()) bar->fillAmount = 1.0f;
  reviveOfferStayTimer = engine().sceneTime() + reviveOfferStay;
  // Forgets the digit of an earlier offer, so this countdown traces its first digit even if both
  // are the same.
  lastDigit = -1;
  engine().trace().Emit("lose_screen", {{"kind", "offer"}});
}

void LoseSequence::Update() {
  if (!isOfferingRevive) return;
  float now = engine().sceneTime();
  float remaining = reviveOfferStayTimer - now;
  if (auto* bar = reviveOfferCircleBar.Get()) bar->fillAmount = remaining / reviveOfferStay;
  // Rounds up for display: 4.2 seconds left gives floor(5.2) = 5 and 0.3 left gives 1, so 0
  // appears only after time runs out.
  int digit = static_cast<int>(std::floor(remaining + 1.0f));
  if (auto* t = textTimeLeft.Get()) t->SetText(std::to_string(digit));
  if (digit != lastDigit) {
    lastDigit = digit;
    engine().trace().Emit("countdown", {{"digit", digit}});
  }
  if (reviveOfferStayTimer < engine().sceneTime()) {
    // Cleared before the reset so that a further Update returns early and does not reset again.
    isOfferingRevive = false;
    ResetLevel();
  }
}

void LoseSequence::OnPanelPressed() {
  // The plain message says "try again": a video that finished loading after
  // the death must not turn it into a revive.
  if (isOfferingRevive && !hasUsedRevive && adManager && adManager->GetRewardedAdReady()) {
    adManager->ShowRewardedAd();
    return;
  }
  ResetLevel();
}

void LoseSequence::OnDeclineReviveOfferPress() { ResetLevel(); }

void LoseSequence::OnRewardedAdCompleted() {
  if (auto* g = gm.Get()) g->RevivePlayer();
  hasUsedRevive = true;
}

void LoseSequence::OnRewardedAdAborted() { ResetLevel(); }

void LoseSequence::ShowInterstitial() {
  if (auto* ads = adManager.Get()) ads->ShowInterstitial();
}

void LoseSequence::OnInterstitialClosed() { ResetLevel(); }

void LoseSequence::OnLevelCompleted() {
  if (auto* p = panelLevelCompleted.Get()) p->SetActive(true);
}

void LoseSequence::ResetLevel() {
  if (auto* g = gm.Get()) g->ResetGame();
}

}  // namespace rf
