// The end of a run: the lose screen with its revive offer, the
// level-completed panel, and the advertising outcomes wired to them.
#include "scenes/scene_parts.h"

#include <string>

#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/game_manager.h"
#include "game/lose_sequence.h"
#include "scenes/object_names.h"
#include "services/ad_manager.h"
#include "ui/analytics_screen.h"
#include "ui/press_on_key.h"
#include "ui/text_setter.h"
#include "ui/ui_animations.h"

namespace rf::scene {

// Builds the lose screen and the level-completed panel, both left inactive, and connects their
// buttons and the ad events to one LoseSequence. The manager's adManager must already be set,
// because it is dereferenced here without a test, and the start and hint buttons must exist so
// that the key handler can list them.
void BuildLoseScreenAndLevelEnd(eng::Engine& e, eng::GameObject& canvas, GameManager& gm, eng::Button& start,
                                eng::Button& hint) {
  // The listeners below capture references of this kind and test Get() on each call, so a press or
  // ad event that finds its target gone does nothing.
  auto gmRef = eng::RefOf(&gm);
  AdManager& ads = *gm.adManager.Get();
  eng::GameObject& lose = FullScreen(e, "lose screen", canvas);
  lose.AddComponent<AnalyticsScreen>().screenName = "LoseScreen";
  Panel(lose, {0, 0, 0, 0.7f}, eng::Image::Shape::Rectangle);
  // The sequence sits on the lose screen's own object, so its countdown depends on that object
  // being active.
  auto& loseSeq = lose.AddComponent<LoseSequence>();
  loseSeq.adManager = eng::RefOf(&ads);
  loseSeq.gm = gmRef;
  auto psRef = eng::RefOf(&loseSeq);
  // A button of 720 by 1280 with no label and a fully transparent fill, so a tap need not hit a
  // drawn control. It hangs under the lose screen itself, not under the offer, and therefore
  // serves both the offer and the plain message; OnPanelPressed has to tell the two apart.
  auto& pressArea = MakeButton(e, std::string(names::kRevive), lose, {0.5f, 0.5f}, {720, 1280}, {0, 0}, "", {0, 0, 0, 0}, kPaper);
  pressArea.onClick.AddListener([psRef] {
    if (auto* p = psRef.Get()) p->OnPanelPressed();
  });

  eng::GameObject& offer = FullScreen(e, "revive offer", lose);
  eng::GameObject& offerTitle = UiNode(e, "offer title", offer, {0.5f, 0.5f}, {680, 80}, {0, 300});
  Label(offerTitle, "Continue?", 64, kPaper, true);
  // The words fade in; the controls take a tap from the first frame on.
  offerTitle.AddComponent<UIAnimator>();
  eng::GameObject& ringTrack = UiNode(e, "ring track", offer, {0.5f, 0.5f}, {300, 300}, {0, 40});
  auto& track = Panel(ringTrack, {1, 1, 1, 0.2f}, eng::Image::Shape::Ring);
  track.ringThickness = 22;
  // Neither ring is a raycast target, so they do not catch taps meant for the press area.
  track.raycastTarget = false;
  eng::GameObject& ringFill = UiNode(e, "ring fill", offer, {0.5f, 0.5f}, {300, 300}, {0, 40});
  auto& fill = Panel(ringFill, kAccent, eng::Image::Shape::Ring);
  fill.ringThickness = 22;
  // The fill has the same size, place and thickness as the faint track, so the track shows
  // wherever the radial fill is not drawn.
  fill.fillMethod = eng::Image::FillMethod::Radial360;
  fill.raycastTarget = false;
  loseSeq.reviveOfferCircleBar = eng::RefOf(&fill);
  eng::GameObject& digits = UiNode(e, "time left", offer, {0.5f, 0.5f}, {240, 160}, {0, 40});
  Label(digits, "5", 120, kPaper, true);
  loseSeq.textTimeLeft = eng::RefOf(digits.GetComponent<eng::Text>());
  eng::GameObject& offerHint = UiNode(e, "offer hint", offer, {0.5f, 0.5f}, {680, 60}, {0, -170});
  Label(offerHint, "Tap to watch a video and revive", 34, kPaper);
  // A child of the offer, so it disappears together with it when only the plain message is shown.
  auto& decline = MakeButton(e, std::string(names::kDecline), offer, {0.5f, 0.5f}, {320, 96}, {0, -470}, "No thanks",
                             {1, 1, 1, 0.18f}, kPaper, 36);
  decline.onClick.AddListener([psRef] {
    if (auto* p = psRef.Get()) p->OnDeclineReviveOfferPress();
  });
  loseSeq.reviveOffer = offer.handle();

  // A sibling of the offer with its own root, which lets the sequence show either one through the
  // two handles it holds.
  eng::GameObject& plain = FullScreen(e, "lose message", lose);
  eng::GameObject& plainTitle = UiNode(e, "lose title", plain, {0.5f, 0.5f}, {680, 100}, {0, 200});
  Label(plainTitle, "Game over", 80, kPaper, true);
  plainTitle.AddComponent<UIAnimator>();
  eng::GameObject& plainScore = UiNode(e, "lose score", plain, {0.5f, 0.5f}, {680, 60}, {0, 100});
  // The parenthesised name is a placeholder; in this function each label that contains one also
  // gets a TextReplacer, and the other labels do without.
  Label(plainScore, "(percentFinished)% of the level done", 36, {1, 1, 1, 0.85f});
  plainScore.AddComponent<TextReplacer>();
  eng::GameObject& plainTap = UiNode(e, "lose tap", plain, {0.5f, 0.5f}, {680, 60}, {0, -160});
  Label(plainTap, "Tap to try again", 38, kAccent, true);
  loseSeq.noReviveOffer = plain.handle();
  lose.SetActive(false);

  // Placed under the canvas and not under the lose screen, so it can be shown while the lose
  // screen is off.
  eng::GameObject& done = FullScreen(e, "level completed", canvas);
  done.AddComponent<AnalyticsScreen>().screenName = "LevelCompleted";
  Panel(done, {0, 0, 0, 0.35f}, eng::Image::Shape::Rectangle);
  eng::GameObject& doneCard = UiNode(e, "completed card", done, {0.5f, 0.5f}, {600, 520}, {0, 0});
  Panel(doneCard, kPanel);
  doneCard.AddComponent<TweenScaleUpUI>();
  eng::GameObject& doneTitle = UiNode(e, "completed title", doneCard, {0.5f, 0.5f}, {560, 90}, {0, 170});
  Label(doneTitle, "Level (currentLevel) complete!", 50, kPaper, true);
  doneTitle.AddComponent<TextReplacer>();
  eng::GameObject& doneScore = UiNode(e, "completed score", doneCard, {0.5f, 0.5f}, {560, 70}, {0, 70});
  Label(doneScore, "Score (currentScore)", 40, kAccent, true);
  doneScore.AddComponent<TextReplacer>();
  eng::GameObject& doneBest = UiNode(e, "completed best", doneCard, {0.5f, 0.5f}, {560, 50}, {0, 10});
  Label(doneBest, "Best (highscore)", 32, {1, 1, 1, 0.8f});
  doneBest.AddComponent<TextReplacer>();
  auto& cont = MakeButton(e, std::string(names::kContinue), doneCard, {0.5f, 0.5f}, {380, 120}, {0, -150}, "Continue", kAccent, kInk, 48);
  cont.onClick.AddListener([gmRef] {
    if (auto* g = gmRef.Get()) {
      // The flag is set before the reset so that it is already in place when ResetGame runs.
      g->SetSkipMenu();
      g->ResetGame();
    }
  });
  done.SetActive(false);
  loseSeq.panelLevelCompleted = done.handle();
  // Closes the loop between the two: the sequence got its manager above, but the manager was built
  // before the sequence existed and can only receive it now.
  gm.loseSequence = psRef;

  // Space or Enter presses whichever of these is on screen.
  auto& keys = canvas.AddComponent<PressOnKey>();
  // The revive area and the decline button are not in this list, so these keys neither accept nor
  // refuse the offer.
  keys.buttons = {eng::RefOf(&start), eng::RefOf(&hint), eng::RefOf(&cont)};

  // Advertising outcomes go to the lose sequence; a revive also closes the
  // lose screen, or its countdown would restart the level after the revive.
  auto loseHandle = lose.handle();
  // The screen goes off first, so whatever OnRewardedAdCompleted starts runs with the lose screen
  // already hidden.
  ads.onRewardedAdCompleted.AddListener([psRef, loseHandle] {
    if (auto* l = loseHandle.Get()) l->SetActive(false);
    if (auto* p = psRef.Get()) p->OnRewardedAdCompleted();
  });
  // Here, as with the interstitial below, the lose screen is not hidden by the listener; what
  // happens next is left to the sequence.
  ads.onRewardedAdAborted.AddListener([psRef] {
    if (auto* p = psRef.Get()) p->OnRewardedAdAborted();
  });
  ads.onInterstitialLeft.AddListener([psRef] {
    if (auto* p = psRef.Get()) p->OnInterstitialClosed();
  });
}

}  // namespace rf::scene
