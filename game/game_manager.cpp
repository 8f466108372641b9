// The game manager's start-up and level set-up, its reading of the arena's events,
// and the touch colouring of the pieces. Its spawn clock, scoring and run
// state have files of their own (game_waves, game_scoring, game_run).
#include "game/game_manager.h"

#include <string>

#include "arena/arena_events.h"
#include "arena/arena_state.h"
#include "arena/arm_modifiers.h"
#include "arena/breaker.h"
#include "arena/touch_turn_control.h"
#include "arena/arm.h"
#include "engine/prefs/preferences.h"
#include "engine/render/renderer.h"
#include "engine/ui/controls.h"
#include "game/hud_model.h"
#include "game/lose_sequence.h"
#include "game/pref_keys.h"
#include "game/run_events.h"
#include "game/savegame.h"
#include "game/stored_values.h"
#include "levels/catalogue.h"
#include "levels/color_gen.h"
#include "levels/tags.h"
#include "services/analytics.h"

namespace rf {

namespace {

// Shifts red, green and blue by the same amount on each renderer under root. The shift is relative
// to the present colour, so repeated calls add up, and only a call with the opposite sign takes
// one back: 0.60 goes to 0.55 with -0.05 and returns with +0.05.
void AddToColor(eng::GameObject& root, float lighten) {
  for (auto* r : root.GetComponentsInChildren<eng::Renderer>()) {
    eng::Color c = r->GetColor();
    r->SetColor(c + eng::Color(lighten, lighten, lighten, 1));
  }
}

}  // namespace

// The map is filled by Start, so a lookup before the manager has started finds no template.
const std::map<PieceCode, eng::Template>& GameManager::PieceTemplates(eng::Engine& engine) {
  return engine.Context<GameManagerStatics>().pieceTemplates;
}

eng::Preferences& GameManager::Prefs() const { return PreferencesOf(engine()); }

HudModel& GameManager::Hud() const { return HudModel::Of(engine()); }

// Copies the values rather than linking to them, so texts keep showing old numbers until this runs
// again. With 20 to count and 15 left, levelCompletePerc becomes 0.25.
void GameManager::WriteHudPlaceholders() {
  HudPlaceholders& p = Hud().placeholders;
  p.valid = true;
  p.levelCompletePerc = GetLevelCompletePerc();
  p.currentLevel = GetLevelForTexts();
  p.currentScore = currentScore;
  p.pointsThisLevel = scoreThisLevel;
}

// Keeps each object at its own index, with null where the handle's object is gone, so callers can
// still match a slot to the level's per-arm settings.
std::array<eng::GameObject*, kArms> GameManager::Objects(const std::array<eng::ObjectHandle, kArms>& handles) const {
  std::array<eng::GameObject*, kArms> out{};
  for (int i = 0; i < kArms; ++i) out[static_cast<std::size_t>(i)] = handles[static_cast<std::size_t>(i)].Get();
  return out;
}

// Uses playedLevel because GoToNextLevel advances currentLevel while this level's pieces are still
// arriving. The index is not checked here; it relies on Start having brought currentLevel into
// range before InitLevel copies it.
const Level& GameManager::CurrentLevelRecord() const { return Levels()[static_cast<std::size_t>(playedLevel)]; }

float GameManager::GetShrinkSpeed() const { return CurrentLevelRecord().speed; }

// ------------------------------------------------------------------ start-up

void GameManager::Start() {
  auto& statics = engine().Context<GameManagerStatics>();
  // A second manager leaves here while the first is alive, before it touches the arena state, the
  // stored level or the templates.
  if (statics.instance && statics.instance.Get() != this) {
    engine().log().Info("THIS SHOULDNT HAPPEN");
    return;
  }
  colorGenerator = eng::RefOf(gameObject().GetComponent<ColorGen>());
  ArenaState& arena = ArenaStateOf(engine());
  // Replaces the whole state, so the two settings below must be written after it or they would be
  // lost.
  arena = ArenaState{};
  arena.suckInTime = suckInTime;
  arena.killBallSpeed = killBallSpeed;
  ReadArenaEvents();
  // The resting scale is read before any suck-in; OnRingSuckIn hands it to the scale punch as the
  // base.
  if (auto* c = center.Get()) centerInitScale = c->transform().localScale();

  // Mending comes before the first read, so the level and scores used below are the mended ones.
  MendStoredValues(Prefs(), engine().log());
  currentLevel = Prefs().GetInt(prefs::CurrentLevel, 0);
  // Levels are indexed from zero, so with 100 levels a stored 99 is kept and a stored 100 starts
  // again at 0.
  if (currentLevel >= static_cast<int>(Levels().size())) currentLevel = 0;
  if (currentLevel < 0) currentLevel = 0;  // a hand-edited store; the game never writes one

  // Built aside and moved in whole, so no template from an earlier scene load stays in the shared
  // map.
  std::map<PieceCode, eng::Template> map;
  map[piece::w] = circle12;
  map[piece::b] = breakableCircle12;
  map[piece::l] = line12;
  map[piece::t] = thickcircle12;
  map[piece::e] = edgyCircle;
  map[piece::c] = ball;
  map[piece::p] = pointy;
  map[piece::s] = circle12SpawnKillBalls;
  map[piece::u] = circle12Unbreakable;
  map[piece::a] = annoyerEnemy;
  map[piece::m] = circle12Move;
  statics.pieceTemplates = std::move(map);
  statics.instance = eng::RefOf(this);
  setUp = true;

  Hud().Hide(HudText::LevelPop);
  InitLevel();
  Hud().Show(HudText::Best, std::to_string(Prefs().GetInt(prefs::Highscore, 0)));
  // The level is laid out but the manager stays disabled behind the menu until StartPlaying
  // enables it.
  SetEnabled(false);
  if (auto* b = buttonPause.Get()) b->SetActive(false);

  Savegame* save = Savegame::Save(engine());
  if (save && save->skipMenu) {
    // Cleared before the click, so one request skips one menu. Invoking the button's own event
    // starts play the same way a press does.
    save->skipMenu = false;
    if (auto* b = startButton.Get()) b->onClick.Invoke();
  } else {
    WithAnalytics(engine(), [](AnalyticsManager& a) { a.SetScreenStart(); });
  }
}

void GameManager::InitLevel() {
  // Writes back the index Start may have corrected, so the store and the running level agree.
  Prefs().SetInt(prefs::CurrentLevel, currentLevel);
  // The total carries over from the level before, while the score for this level starts at zero.
  currentScore = Prefs().GetInt(prefs::CurrentScore, 0);
  scoreThisLevel = 0;
  levelComplete = false;
  Hud().Show(HudText::Score, static_cast<float>(currentScore));
  WithAnalytics(engine(), [this](AnalyticsManager& a) { a.OnLevelStart(currentLevel); });
  // Must be set before CurrentLevelRecord, GetShrinkSpeed and SetCountLeft are used below, since
  // all of them look the level up through it.
  playedLevel = currentLevel;
  const Level& level = CurrentLevelRecord();
  ArenaStateOf(engine()).shrinkSpeed = level.speed;

  for (auto* kb : engine().FindObjectsWithTag(Tag::KillBall)) engine().Destroy(*kb);

  // Arms and breakers are reset even when the level leaves them out. Then the level's flags decide
  // which are active, and only those receive its rotation setting.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kArms); ++i) {
    eng::GameObject* p = players[i].Get();
    eng::GameObject* b = breakers[i].Get();
    if (p)
      if (auto* pl = p->GetComponent<Arm>()) pl->Reset();
    if (b)
      if (auto* br = b->GetComponent<Breaker>()) br->Reset();
    if (p) p->SetActive(level.players[i]);
    if (b) b->SetActive(level.breakers[i]);
    if (b && level.breakers[i])
      if (auto* br = b->GetComponent<Breaker>()) br->SetRotating(level.rotating);
    if (p && level.players[i])
      if (auto* pl = p->GetComponent<Arm>()) pl->SetRotating(level.rotating);
  }

  if (auto* cg = colorGenerator.Get()) cg->SetColorsByLevel(currentLevel, GetLastLevelIndex());
  wave = 0;
  Hud().Pop(HudText::LevelPop, "Level " + std::to_string(currentLevel + 1));
  if (auto* f = floorCircle.Get()) f->transform().SetLocalScale({startCircleSize, 0.1f, startCircleSize});
  // A faster level spawns its walls closer together in time: a base of 6 at speed 2 gives 3
  // seconds. The speed must not be zero.
  spawnWallDelaySecs = level.spawnWallDelayBase / GetShrinkSpeed();
  // An absolute scene time, not a countdown: at scene time 10 with a delay of 3 it is 13.
  spawnCooldownTime = engine().sceneTime() + spawnWallDelaySecs;
  if (auto* bar = levelProgressBar.Get()) bar->SetFraction(0);
  if (auto* ps = loseSequence.Get()) ps->ResetUsedRevive();
  ApplyStartModifiers(level, Objects(players));
  // The count has to be full before the placeholders are written, because the completion share is
  // worked out from it.
  SetCountLeft();
  UpdateLevelText();
  WriteHudPlaceholders();

  engine().trace().Emit("level_start", {{"level", currentLevel},
                                        {"waves", level.Waves()},
                                        {"count", countLeft},
                                        {"speed", level.speed},
                                        {"rotating", level.rotating},
                                        {"players", std::vector<std::int64_t>(level.players.begin(), level.players.end())},
                                        {"breakers", std::vector<std::int64_t>(level.breakers.begin(), level.breakers.end())}});
}

// The first level shows the controls hint instead and leaves the manager disabled, so neither the
// trace line nor the Playing event is sent from here in that case.
void GameManager::StartPlaying() {
  if (currentLevel != 0) {
    SetEnabled(true);
    engine().trace().Emit("playing", {{"level", currentLevel}});
    PublishRunEvent(engine(), run_event::Playing{currentLevel});
  } else if (auto* hint = controlsHint.Get()) {
    hint->SetActive(true);
  } else {
    SetEnabled(true);  // a scene without a hint must still play
  }
}

void GameManager::ReadArenaEvents() {
  // The reader holds a reference that can go empty, not a bare pointer, so an event arriving after
  // the manager is gone is dropped.
  auto self = eng::RefOf(this);
  ArenaEvents::Of(engine()).SetReader([self](const ArenaEvent& event) {
    GameManager* gm = self.Get();
    if (!gm) return;
    std::visit(
        [gm](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, arena_event::SuckedIn>) {
            // Keeps the 0.1 second cooldown, so pieces of one ring arriving together score once:
            // after a scored suck-in at 2.00, one at 2.05 is ignored.
            gm->OnRingSuckIn(false, e.wave);
          } else if constexpr (std::is_same_v<T, arena_event::EnemyBroken>) {
            // A broken enemy scores even within the cooldown, and the default wave of -1 ties it
            // to no row.
            gm->OnRingSuckIn(true);
          } else if constexpr (std::is_same_v<T, arena_event::SuckedInPieceRemoved>) {
            gm->OnRingDestroyed();
          } else if constexpr (std::is_same_v<T, arena_event::ArmTouched>) {
            // A second touch in the same physics step is the same death.
            if (gm->GetPlayerDead()) return;
            // If the touching object no longer exists, the touch causes no death.
            if (eng::GameObject* by = e.by.Get()) gm->OnPlayerCollided(*by);
          } else if constexpr (std::is_same_v<T, arena_event::KillBallRingSuckedIn>) {
            gm->SpawnKillBalls();
          } else if constexpr (std::is_same_v<T, arena_event::FingerDown>) {
            gm->OnFingerDown();
          } else if constexpr (std::is_same_v<T, arena_event::FingerUp>) {
            gm->OnFingerUp();
          }
        },
        event);
  });
}

// ------------------------------------------------------------ recolouring

void GameManager::OnFingerDown() {
  fingerDown = true;
  ColorAllObstacles(colorChangeOnTouch);
}

void GameManager::OnFingerUp() {
  fingerDown = false;
  // Undoes the shift made at finger down. The two must come in pairs, or the field stays darker or
  // brighter than it was.
  ColorAllObstacles(-colorChangeOnTouch);
}

void GameManager::ColorAllObstacles(float lighten) {
  if (auto* w = world.Get()) AddToColor(*w, lighten);
}

// A piece that joins the world during a touch needs this shift too, or finger up would leave it
// 0.05 brighter than it began.
void GameManager::ColorObstacle(eng::Transform& piece) { AddToColor(piece.gameObject(), colorChangeOnTouch); }

// The manager and the arena each keep a copy of this flag; changing it only through here keeps
// them equal.
void GameManager::SetRunEnded(bool ended) {
  playerDead = ended;
  ArenaStateOf(engine()).runEnded = ended;
}

// Skips slots whose object is gone or has no Arm, but does not check whether the arm is active in
// this level.
void GameManager::ForEachArm(const std::function<void(Arm&)>& fn) {
  for (auto& h : players)
    if (auto* p = h.Get())
      if (auto* pl = p->GetComponent<Arm>()) fn(*pl);
}

void GameManager::SpawnKillBalls() {
  ForEachArm([](Arm& p) { p.SpawnKillBall(); });
}

}  // namespace rf
