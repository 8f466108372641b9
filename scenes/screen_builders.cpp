// The screens of play: the HUD with pause and resume, the start screen and
// the first level's controls hint.
#include "scenes/scene_parts.h"

#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/game_manager.h"
#include "game/run_events.h"
#include "scenes/game_scene.h"
#include "scenes/object_names.h"
#include "services/analytics.h"
#include "ui/screen_flow.h"
#include "ui/text_setter.h"

namespace rf::scene {

// The two phone platforms get touch wording; everything else falls to the default, which speaks of
// mouse and keys. A new touch platform needs its own case here, or its players are told to press
// Space.
ControlsWords ControlsWordsFor(eng::RuntimePlatform platform) {
  switch (platform) {
    case eng::RuntimePlatform::IPhonePlayer:
    case eng::RuntimePlatform::Android:
      return {"Drag anywhere to turn the rings.\nLine the gaps up with the white arm.", "Tap to start"};
    default:
      return {"Drag with the mouse or hold the arrow keys to turn the rings.\nLine the gaps up with the white arm.",
              "Click or press Space to start"};
  }
}

// Creates the root canvas that the other screens are parented to, so it has to run before them.
// The count, the progress bar and the pause and resume buttons are handed to the manager as refs
// or handles; the remaining texts are bound to HudText values through SetterOn instead.
eng::GameObject& BuildHud(eng::Engine& e, GameManager& gm) {
  auto gmRef = eng::RefOf(&gm);
  eng::GameObject& canvas = e.CreateObject("HUD");
  canvas.AddComponent<eng::Canvas>();
  canvas.AddComponent<eng::RectTransform>().Stretch();

  eng::GameObject& count = UiNode(e, "count", canvas, {0.5f, 0.5f}, {160, 90}, {0, 0});
  Label(count, "0", 30, kPaper, true);  // two digits fit inside the dark core
  gm.countLeftMesh = eng::RefOf(count.GetComponent<eng::Text>());

  eng::GameObject& score = UiNode(e, "score", canvas, {0.5f, 1}, {400, 110}, {0, -95});
  Label(score, "0", 92, kPaper, true);
  SetterOn(score).BindTo(HudText::Score);

  eng::GameObject& best = UiNode(e, "highscore", canvas, {0.5f, 1}, {400, 44}, {0, -168});
  Label(best, "0", 30, {1, 1, 1, 0.8f});
  SetterOn(best).BindTo(HudText::Best);

  eng::GameObject& barObj = UiNode(e, "progress", canvas, {0.5f, 1}, {420, 22}, {0, -222});
  auto& bar = barObj.AddComponent<eng::ProgressBar>();
  bar.color = kPaper;
  bar.trackColor = {0.2f, 0.21f, 0.26f, 1};
  bar.cornerRadius = 11;
  gm.levelProgressBar = eng::RefOf(&bar);

  // The level circles flank the bar: it spans x -210 to 210, and a 64-wide circle centred at -260
  // ends at -228, leaving a gap of 18. The next level's circle mirrors this, so a wider bar means
  // moving both.
  eng::GameObject& curLevel = UiNode(e, "current level", canvas, {0.5f, 1}, {64, 64}, {-260, -222});
  Panel(curLevel, kPaper, eng::Image::Shape::Circle);
  eng::GameObject& curLevelText = FullScreen(e, "current level text", curLevel);
  Label(curLevelText, "1", 28, kInk, true);
  SetterOn(curLevelText).BindTo(HudText::Level);
  eng::GameObject& nextLevel = UiNode(e, "next level", canvas, {0.5f, 1}, {64, 64}, {260, -222});
  Panel(nextLevel, {0, 0, 0, 0.25f}, eng::Image::Shape::Circle);
  eng::GameObject& nextLevelText = FullScreen(e, "next level text", nextLevel);
  Label(nextLevelText, "2", 28, kPaper, true);
  SetterOn(nextLevelText).BindTo(HudText::NextLevel);

  eng::GameObject& pop = UiNode(e, "level pop", canvas, {0.5f, 0.5f}, {600, 100}, {0, -330});
  Label(pop, "Level 1", 64, kPaper, true);
  SetterOn(pop).BindTo(HudText::LevelPop);

  auto& pauseButton = MakeButton(e, "pause", canvas, {0, 1}, {88, 88}, {70, -70}, "II", {0, 0, 0, 0.25f}, kPaper, 36);
  pauseButton.onClick.AddListener([gmRef] {
    if (auto* g = gmRef.Get()) g->PauseGame();
  });
  gm.buttonPause = pauseButton.gameObject().handle();
  auto& resume = MakeButton(e, "resume", canvas, {0.5f, 0.5f}, {360, 120}, {0, -330}, "Resume", kAccent, kInk, 48);
  auto resumeHandle = resume.gameObject().handle();
  // The listener hides its own button after resuming. The hiding does not depend on the manager:
  // if that is gone, the button still goes away.
  resume.onClick.AddListener([gmRef, resumeHandle] {
    if (auto* g = gmRef.Get()) g->ResumeGame();
    if (auto* r = resumeHandle.Get()) r->SetActive(false);
  });
  // Starts hidden, and nothing in this builder shows it again; the manager receives its handle
  // below.
  resume.gameObject().SetActive(false);
  gm.buttonResumeGame = resumeHandle;
  return canvas;
}

// A small round control under the title card, at the left of a row of three.
static void BuildLevelsControl(eng::Engine& e, eng::GameObject& startScreen, GameManager& gm) {
  // The empty caption stops MakeButton from adding a label, which leaves the face free for the
  // drawn mark. At 96 x 96 the button is a circle.
  auto& levels = MakeButton(e, std::string(names::kLevels), startScreen, {0.5f, 0.5f}, {96, 96}, {-150, -220}, "",
                            kPanel, kPaper);
  // A grid of four squares says "levels" without words.
  for (int i = 0; i < 4; ++i) {
    // For i = 0 to 3 this gives upper left, upper right, lower left and lower right. Squares of 18
    // centred 12 from the middle leave a gap of 6 between them.
    const eng::Vec2 at{(i % 2 == 0) ? -12.0f : 12.0f, (i < 2) ? 12.0f : -12.0f};
    eng::GameObject& cell = UiNode(e, "levels mark", levels.gameObject(), {0.5f, 0.5f}, {18, 18}, at);
    // The squares take no touches of their own, so a tap on the mark counts for the button below
    // it.
    Panel(cell, kPaper, eng::Image::Shape::RoundedRectangle, 4).raycastTarget = false;
  }
  eng::GameObject& caption = UiNode(e, "levels caption", startScreen, {0.5f, 0.5f}, {160, 30}, {-150, -290});
  Label(caption, "Levels", 24, kPaper);
  auto& go = levels.gameObject().AddComponent<GotoMenu>();
  // The manager's adManager is read at this moment, so it must be set before the start screen is
  // built.
  go.adManager = gm.adManager;
  auto goRef = eng::RefOf(&go);
  eng::Engine* ep = &e;
  levels.onClick.AddListener([goRef, ep] {
    WithAnalytics(*ep, [](AnalyticsManager& a) { a.OnOpenLevelsMenu(); });
    if (auto* g = goRef.Get()) g->GotoMenuNow();
  });
}

// The returned button must stay a direct child of the start screen: BuildSettingsAndLeaderboard
// finds that screen by taking the button's parent.
eng::Button& BuildStartScreen(eng::Engine& e, eng::GameObject& canvas, GameManager& gm) {
  auto gmRef = eng::RefOf(&gm);
  eng::GameObject& startScreen = FullScreen(e, "start screen", canvas);
  // The title and best score sit on a card of their own, so the arms and
  // breakers of the arena behind never run through the words.
  eng::GameObject& titleCard = UiNode(e, "title card", startScreen, {0.5f, 0.5f}, {660, 230}, {0, 195});
  // The title and best line are siblings of this card, not its children, so moving the card does
  // not move them. It covers y 80 to 310, and their boxes, 150 to 290 and 100 to 160, must stay
  // within that.
  Panel(titleCard, kPanel).raycastTarget = false;
  eng::GameObject& title = UiNode(e, "title", startScreen, {0.5f, 0.5f}, {640, 140}, {0, 220});
  Label(title, "RINGFALL", 104, kPaper, true);
  eng::GameObject& bestLine = UiNode(e, "best line", startScreen, {0.5f, 0.5f}, {600, 60}, {0, 130});
  Label(bestLine, "Best (highscore)", 36, {1, 1, 1, 0.85f});
  bestLine.AddComponent<TextReplacer>();
  auto& start = MakeButton(e, std::string(names::kStart), startScreen, {0.5f, 0.5f}, {420, 130}, {0, -380}, "PLAY", kAccent, kInk, 56);
  eng::GameObject& tap = UiNode(e, "tap prompt", startScreen, {0.5f, 0.5f}, {680, 50}, {0, -480});
  Label(tap, "Drag to turn the rings", 32, kPaper);
  tap.AddComponent<BlinkTextAlpha>().delay = 0.5f;
  BuildLevelsControl(e, startScreen, gm);
  auto startHandle = startScreen.handle();
  // The button sits on the very screen it hides, so the listener relies on its own captured ref,
  // not on the button, to go on to StartPlaying.
  start.onClick.AddListener([gmRef, startHandle] {
    if (auto* s = startHandle.Get()) s->SetActive(false);
    if (auto* g = gmRef.Get()) g->StartPlaying();
  });
  gm.startButton = eng::RefOf(&start);
  // The panel goes on the canvas and its opening button on the start screen, so both must exist by
  // now.
  BuildPromoPanel(e, canvas, startScreen);
  return start;
}

eng::Button& BuildHint(eng::Engine& e, eng::GameObject& canvas, GameManager& gm) {
  auto gmRef = eng::RefOf(&gm);
  // The first level's controls hint: its dismissal starts play.
  eng::GameObject& hint = FullScreen(e, std::string(names::kHint), canvas);
  Panel(hint, {0, 0, 0, 0.45f}, eng::Image::Shape::Rectangle);
  // The button is on the full-screen object itself rather than on the card, so the area around the
  // card is part of it.
  hint.AddComponent<eng::Button>();
  eng::GameObject& hintCard = UiNode(e, "hint card", hint, {0.5f, 0.5f}, {600, 360}, {0, -120});
  Panel(hintCard, kPanel);
  eng::GameObject& hintText = UiNode(e, "hint text", hintCard, {0.5f, 0.5f}, {540, 220}, {0, 40});
  const ControlsWords words = ControlsWordsFor(eng::Device::Of(e).platform());
  auto& ht = Label(hintText, words.turn, 34, kPaper);
  // Wrapping keeps a long line, such as the desktop one, inside the 540-wide box; the line break
  // in the text still applies.
  ht.wrap = true;
  eng::GameObject& hintTap = UiNode(e, "hint tap", hintCard, {0.5f, 0.5f}, {540, 60}, {0, -120});
  Label(hintTap, words.start, 34, kAccent, true);
  auto hintHandle = hint.handle();
  hint.GetComponent<eng::Button>()->onClick.AddListener([gmRef, hintHandle] {
    if (auto* h = hintHandle.Get()) h->SetActive(false);
    if (auto* g = gmRef.Get()) {
      // The manager is enabled before the event goes out, so whoever handles Playing finds it
      // running. The trace and the event carry the same level. If the manager is gone, the hint
      // still closes but nothing is reported.
      g->SetEnabled(true);
      g->engine().trace().Emit("playing", {{"level", g->GetCurrentLevel()}});
      PublishRunEvent(g->engine(), run_event::Playing{g->GetCurrentLevel()});
    }
  });
  // Built hidden; the manager gets the handle with which to bring it up.
  hint.SetActive(false);
  gm.controlsHint = hintHandle;
  return *hint.GetComponent<eng::Button>();
}

}  // namespace rf::scene
