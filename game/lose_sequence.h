#pragma once
// The screens after a run ends: the lose screen with its revive offer and
// countdown, and the level-completed panel.
#include "engine/core/engine.h"

namespace eng {
class Image;
class Text;
}  // namespace eng

namespace rf {

class AdManager;
class GameManager;

class LoseSequence : public eng::Component {
 public:
  eng::Ref<AdManager> adManager;
  eng::ObjectHandle reviveOffer;
  eng::ObjectHandle noReviveOffer;
  eng::ObjectHandle panelLevelCompleted;
  eng::Ref<GameManager> gm;
  eng::Ref<eng::Image> reviveOfferCircleBar;
  eng::Ref<eng::Text> textTimeLeft;

  static constexpr float reviveOfferStay = 5.0f;

  void Update() override;

  void ShowLoseScreen();
  void OnPanelPressed();
  void OnDeclineReviveOfferPress();
  void OnRewardedAdCompleted();
  void OnRewardedAdAborted();
  void ShowInterstitial();
  void OnInterstitialClosed();
  void OnLevelCompleted();
  void ResetUsedRevive() { hasUsedRevive = false; }
  void ResetLevel();

  bool IsOfferingRevive() const { return isOfferingRevive; }
  bool HasUsedRevive() const { return hasUsedRevive; }
  float ReviveOfferStayTimer() const { return reviveOfferStayTimer; }

 private:
  float reviveOfferStayTimer = 0;
  bool isOfferingRevive = false;
  bool hasUsedRevive = false;
  int lastDigit = -1;
};

}  // namespace rf
