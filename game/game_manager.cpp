#include "game/game_manager.h"

#include <cmath>
#include <string>

#include "arena/arena_state.h"
#include "arena/arm_modifiers.h"
#include "arena/breaker.h"
#include "arena/camera_shaker.h"
#include "arena/character_controller_physics.h"
#include "arena/player.h"
#include "arena/shrink.h"
#include "engine/audio/audio_source.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/pause_sequence_manager.h"
#include "game/pref_keys.h"
#include "game/savegame.h"
#include "game/stored_values.h"
#include "levels/catalogue.h"
#include "levels/color_gen.h"
#include "services/ad_manager.h"
#include "services/analytics.h"
#include "ui/text_setter.h"

namespace rf {

namespace {

void AddToColor(eng::GameObject& root, float lighten) {
  for (auto* r : root.GetComponentsInChildren<eng::Renderer>()) {
    eng::Color c = r->GetColor();
    r->SetColor(c + eng::Color(lighten, lighten, lighten, 1));
  }
}

}  // namespace

eng::Ref<GameManager> GameManager::Instance(eng::Engine& engine) {
  return engine.Context<GameManagerStatics>().instance;
}

const std::map<PieceCode, eng::Template>& GameManager::PieceTemplates(eng::Engine& engine) {
  return engine.Context<GameManagerStatics>().pieceTemplates;
}

eng::Preferences& GameManager::Prefs() const { return PreferencesOf(engine()); }

std::array<eng::GameObject*, kArms> GameManager::Objects(const std::array<eng::ObjectHandle, kArms>& handles) const {
  std::array<eng::GameObject*, kArms> out{};
  for (int i = 0; i < kArms; ++i) out[static_cast<std::size_t>(i)] = handles[static_cast<std::size_t>(i)].Get();
  return out;
}

const Level& GameManager::CurrentLevelRecord() const { return Levels()[static_cast<std::size_t>(playedLevel)]; }

float GameManager::GetShrinkSpeed() const { return CurrentLevelRecord().speed; }

// ------------------------------------------------------------------ start-up

void GameManager::Start() {
  auto& statics = engine().Context<GameManagerStatics>();
  if (statics.instance && statics.instance.Get() != this) {
    engine().log().Info("THIS SHOULDNT HAPPEN");
    return;
  }
  colorGenerator = eng::RefOf(gameObject().GetComponent<ColorGen>());
  ArenaStateOf(engine()).paused = false;
  if (auto* c = center.Get()) centerInitScale = c->transform().localScale();

  MendStoredValues(Prefs(), engine().log());
  currentLevel = Prefs().GetInt(prefs::CurrentLevel, 0);
  if (currentLevel >= static_cast<int>(Levels().size())) currentLevel = 0;
  if (currentLevel < 0) currentLevel = 0;  // a hand-edited store; the game never writes one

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

  if (auto* pop = nextLevelPop.Get()) pop->gameObject().SetActive(false);
  InitLevel();
  if (auto* t = highscoreText2.Get()) t->SetText(std::to_string(Prefs().GetInt(prefs::Highscore, 0)));
  SetEnabled(false);
  if (auto* b = buttonPause.Get()) b->SetActive(false);

  Savegame* save = Savegame::Save(engine());
  if (save && save->skipMenu) {
    save->skipMenu = false;
    if (auto* b = startButton.Get()) b->onClick.Invoke();
  } else {
    AnalyticsManager::Of(engine()).ReportScreen("Start");
  }
}

void GameManager::InitLevel() {
  Prefs().SetInt(prefs::CurrentLevel, currentLevel);
  currentScore = Prefs().GetInt(prefs::CurrentScore, 0);
  scoreThisLevel = 0;
  levelComplete = false;
  if (auto* t = currentScoreText.Get()) t->SetText(static_cast<float>(currentScore));
  AnalyticsManager::Of(engine()).ReportLevelStart(currentLevel);
  playedLevel = currentLevel;
  const Level& level = CurrentLevelRecord();

  for (auto* kb : engine().FindObjectsWithTag("KillBall")) engine().Destroy(*kb);

  for (std::size_t i = 0; i < static_cast<std::size_t>(kArms); ++i) {
    eng::GameObject* p = players[i].Get();
    eng::GameObject* b = breakers[i].Get();
    if (p)
      if (auto* pl = p->GetComponent<Player>()) pl->Reset();
    if (b)
      if (auto* br = b->GetComponent<Breaker>()) br->Reset();
    if (p) p->SetActive(level.players[i]);
    if (b) b->SetActive(level.breakers[i]);
    if (b && level.breakers[i])
      if (auto* br = b->GetComponent<Breaker>()) br->SetRotating(level.rotating);
    if (p && level.players[i])
      if (auto* pl = p->GetComponent<Player>()) pl->SetRotating(level.rotating);
  }

  if (auto* cg = colorGenerator.Get()) cg->SetColorsByLevel(currentLevel, GetLevelsCount());
  wave = 0;
  if (auto* pop = nextLevelPop.Get()) pop->PopText("Level " + std::to_string(currentLevel + 1));
  if (auto* f = floorCircle.Get()) f->transform().SetLocalScale({startCircleSize, 0.1f, startCircleSize});
  spawnWallDelaySecs = level.spawnWallDelayBase / GetShrinkSpeed();
  spawnCooldownTime = engine().time() + spawnWallDelaySecs;
  if (auto* bar = levelProgressBar.Get()) bar->SetFraction(0);
  if (auto* ps = pauseSequence.Get()) ps->ResetUsedRevive();
  ApplyStartModifiers(level, Objects(players));
  SetCountLeft();
  UpdateLevelText();

  engine().trace().Emit("level_start", {{"level", currentLevel},
                                        {"waves", level.Waves()},
                                        {"count", countLeft},
                                        {"speed", level.speed},
                                        {"rotating", level.rotating},
                                        {"players", std::vector<std::int64_t>(level.players.begin(), level.players.end())},
                                        {"breakers", std::vector<std::int64_t>(level.breakers.begin(), level.breakers.end())}});
}

void GameManager::StartPlaying() {
  if (currentLevel != 0) {
    SetEnabled(true);
    engine().trace().Emit("playing", {{"level", currentLevel}});
  } else if (auto* hint = controlsHint.Get()) {
    hint->SetActive(true);
  } else {
    SetEnabled(true);  // a scene without a hint must still play
  }
}

// ----------------------------------------------------------- spawn clock

void GameManager::OnEnable() {
  // Enabled is playing: from now on the pause control is offered.
  if (!setUp) return;
  if (auto* b = buttonPause.Get()) b->SetActive(true);
}

void GameManager::Update() {
  float now = engine().time();
  CountRowsThatLeftTheField();
  // Another window or the phone's home screen took over: pause as the pause
  // control would, and wait for Resume.
  if (eng::Input::Of(engine()).focusLostThisFrame() && !paused && !levelComplete)
    if (auto* b = buttonPause.Get())
      if (b->activeInHierarchy())
        if (auto* button = b->GetComponent<eng::Button>()) button->onClick.Invoke();
  if (paused) {
    spawnCooldownTime = now + spawnWallDelaySecs;
    return;
  }
  if (!waitingForNextLevel && spawnCooldownTime < now) {
    spawnCooldownTime = now + spawnWallDelaySecs;
    SpawnPattern();
  }
}

void GameManager::SpawnPattern() {
  const Level& level = CurrentLevelRecord();
  if (wave >= level.Waves()) {
    waitingForNextLevel = true;
    return;
  }
  eng::GameObject* w = world.Get();
  const auto& templates = PieceTemplates(engine());
  eng::Color ring = colorGenerator ? colorGenerator->colorRings : eng::Color::White();
  eng::TracePairs spawned;
  CountedRow row{wave, {}};
  float angle = 0;
  for (int i = 0; i < kSectors; ++i, angle += rotOff) {
    PieceCode code = level.pattern[static_cast<std::size_t>(wave)][static_cast<std::size_t>(i)];
    if (code == piece::none) continue;
    auto it = templates.find(code);
    if (it == templates.end() || !it->second) {
      engine().log().Error("No template for piece code " + std::to_string(code));
      continue;
    }
    eng::GameObject& piece = engine().Instantiate(it->second, {0, -0.5f, 0}, eng::Quat::Identity(),
                                                  w ? &w->transform() : nullptr);
    piece.transform().SetLocalScale(eng::Scale(piece.transform().localScale(), {2, 3, 2}));
    piece.transform().SetLocalRotation(eng::Quat::AngleAxis(angle, eng::Vec3::Up()));
    bool unbreakable = piece.HasTag("Unbreakable");
    bool dontColor = piece.HasTag("Dont Color");
    for (auto* r : piece.GetComponentsInChildren<eng::Renderer>()) {
      if (unbreakable)
        r->SetColor({0.2f, 0.2f, 0.2f, 1});
      else if (!dontColor)
        r->SetColor(ring);
    }
    if (fingerDown) ColorObstacle(piece.transform());
    if (auto* shrink = piece.GetComponent<Shrink>()) shrink->wave = wave;
    if (code != piece::s && code != piece::a) row.pieces.push_back(piece.handle());
    spawned.emplace_back(i, std::string(1, PieceLetter(code)));
  }
  if (!row.pieces.empty()) countedRows.push_back(std::move(row));
  engine().trace().Emit("wave", {{"wave", wave}, {"pieces", std::move(spawned)}});
  ++wave;
}

// ------------------------------------------------------------ recolouring

void GameManager::OnFingerDown() {
  fingerDown = true;
  ColorAllObstacles(colorChangeOnTouch);
}

void GameManager::OnFingerUp() {
  fingerDown = false;
  ColorAllObstacles(-colorChangeOnTouch);
}

void GameManager::ColorAllObstacles(float lighten) {
  if (auto* w = world.Get()) AddToColor(*w, lighten);
}

void GameManager::ColorObstacle(eng::Transform& piece) { AddToColor(piece.gameObject(), colorChangeOnTouch); }

void GameManager::ForEachPlayer(const std::function<void(Player&)>& fn) {
  for (auto& h : players)
    if (auto* p = h.Get())
      if (auto* pl = p->GetComponent<Player>()) fn(*pl);
}

void GameManager::SpawnKillBalls() {
  for (auto& h : players)
    if (auto* p = h.Get())
      if (auto* pl = p->GetComponent<Player>()) pl->SpawnKillBall();
}

// ----------------------------------------------------------------- scoring

int GameManager::GetLevelLength() const { return LevelCount(CurrentLevelRecord()); }

void GameManager::SetCountLeft() {
  countLeft = GetLevelLength();
  if (auto* t = countLeftMesh.Get()) t->SetText(std::to_string(countLeft));
}

void GameManager::UpdateLevelText() {
  if (auto* t = currentLevelText.Get()) t->SetText(static_cast<float>(currentLevel + 1));
  // After the last level comes the first.
  const int next = (currentLevel + 1) % static_cast<int>(Levels().size());
  if (auto* t = nextLevelText.Get()) t->SetText(static_cast<float>(next + 1));
}

float GameManager::GetLevelCompletePerc() const {
  int length = GetLevelLength();
  if (length <= 0) return 1.0f;
  return static_cast<float>(length - countLeft) / static_cast<float>(length);
}

int GameManager::GetLevelsCount() { return rf::GetLevelsCount(); }

int GameManager::GetMaxTotalScore() { return rf::GetMaxTotalScore(); }

void GameManager::OnRingSuckIn(bool ignoreCooldown, int fromWave) {
  float now = engine().time();
  if (!ignoreCooldown) {
    if (lastSuckedTime + 0.1f > now) return;
    lastSuckedTime = now;
  }
  // This suck-in counts its row down; the row needs nothing more.
  std::erase_if(countedRows, [fromWave](const CountedRow& r) { return r.wave == fromWave; });
  PlaySuckInSound();
  if (auto* cam = eng::Camera::main(engine()))
    if (auto* shaker = cam->gameObject().GetComponent<CameraShaker>()) shaker->Shake();
  currentScore = AddScore(currentScore, 1);
  ++scoreThisLevel;
  if (auto* t = currentScoreText.Get()) t->SetText(static_cast<float>(currentScore));
  if (Prefs().GetInt(prefs::Highscore, 0) < currentScore)
    if (auto* t = highscoreText2.Get()) t->SetText(std::to_string(currentScore));
  --countLeft;
  engine().trace().Emit("score", {{"score", currentScore}, {"scoreThisLevel", scoreThisLevel}, {"countLeft", countLeft}});
  CountDown();
  if (auto* c = center.Get()) {
    c->transform().SetLocalScale(centerInitScale);
    eng::Tweens::Of(engine())
        .Scale(*c, centerInitScale + eng::Vec3{0.5f, 0, 0.5f}, 0.1f)
        .SetEase(eng::Ease::InQuad)
        .SetLoopPingPong(1);
  }
}

void GameManager::CountDown() {
  int length = GetLevelLength();
  if (auto* bar = levelProgressBar.Get())
    bar->SetFraction(length > 0 ? static_cast<float>(length - countLeft) / static_cast<float>(length) : 1.0f);
  if (countLeft <= 0 && !playerDead) ScheduleGoToNextLevel(1.0f);
}

void GameManager::CountRowsThatLeftTheField() {
  std::erase_if(countedRows, [this](const CountedRow& row) {
    for (const auto& h : row.pieces)
      if (h.Get()) return false;
    // Gone without a scored suck-in: it scores nothing, but the level moves on.
    --countLeft;
    engine().trace().Emit("row_gone", {{"wave", row.wave}, {"countLeft", countLeft}});
    CountDown();
    return true;
  });
}

void GameManager::PlaySuckInSound() {
  if (countLeft < 2) {
    if (soundGameStart) eng::AudioSource::PlayClipOnce(engine(), soundGameStart, 0.1f);
    return;
  }
  if (auto* src = gameObject().GetComponent<eng::AudioSource>()) {
    int length = GetLevelLength();
    float progress = length > 0 ? static_cast<float>(length - countLeft) / static_cast<float>(length) : 0.0f;
    src->SetPitch(0.5f + 0.4f * progress);
    src->SetVolume(1.0f);
    src->Play();
  }
}

void GameManager::OnRingDestroyed() {
  float now = engine().time();
  if (lastDestroyedTime + 0.1f > now) return;
  lastDestroyedTime = now;
  for (auto& h : players)
    if (auto* p = h.Get())
      if (auto* pl = p->GetComponent<Player>()) pl->OnRingDestroyed();
}

void GameManager::ScheduleGoToNextLevel(float delay) {
  Invoke([this] { GoToNextLevel(); }, delay);
}

void GameManager::GoToNextLevel() {
  if (playerDead) return;
  // Completing twice in one scene load would advance the stored level and add
  // a bonus twice; late suck-ins and resumes can schedule this again.
  if (levelComplete) return;
  levelComplete = true;
  AnalyticsManager::Of(engine()).ReportLevelEnd(currentLevel, true);
  int finished = currentLevel;
  currentLevel = currentLevel + 1;
  if (currentLevel >= static_cast<int>(Levels().size())) currentLevel = 0;
  // Everything a continue would store goes now, together: quitting on the panel (or the app
  // being killed there) must not leave the next level with the old score or still locked.
  Prefs().Transaction([this] {
    Prefs().SetInt(prefs::CurrentLevel, currentLevel);
    currentScore = AddScore(currentScore, currentLevel);
    UpdateHighscore();
    StoreProgress(Prefs(), currentScore, currentLevel);
  });
  engine().trace().Emit("level_complete", {{"level", finished}, {"next", currentLevel}, {"score", currentScore}});
  if (auto* ps = pauseSequence.Get()) ps->OnLevelCompleted();
}

void GameManager::UpdateHighscore() {
  if (Prefs().GetInt(prefs::Highscore, 0) < currentScore) Prefs().SetInt(prefs::Highscore, currentScore);
  if (auto* t = highscoreText2.Get()) t->SetText(std::to_string(Prefs().GetInt(prefs::Highscore, 0)));
}

void GameManager::ResetGame() {
  UpdateHighscore();
  auto& analytics = AnalyticsManager::Of(engine());
  analytics.ReportLevelEnd(currentLevel, false);
  analytics.ReportScore(currentScore, currentLevel);
  if (playerDead) currentScore = 0;
  StoreProgress(Prefs(), currentScore, currentLevel);
  if (auto* ads = adManager.Get()) ads->DestroyAllAds();
  eng::Tweens::Of(engine()).CancelAll();
  engine().trace().Emit("restart", {{"level", currentLevel}, {"score", currentScore}});
  engine().LoadScene(engine().activeScene());
}

void GameManager::SetSkipMenu() {
  if (Savegame* save = Savegame::Save(engine())) save->skipMenu = true;
}

// ----------------------------------------------------- death, pause, revive

void GameManager::OnPlayerCollided(eng::GameObject& other) {
  if (levelComplete) return;
  if (soundGameOver) eng::AudioSource::PlayClipOnce(engine(), soundGameOver, 1.0f);
  playerDead = true;
  PauseGame();
  UpdateHighscore();
  if (auto* col = other.GetComponent<eng::Collider>()) col->SetEnabled(false);
  if (auto* w = world.Get())
    for (auto* s : w->GetComponentsInChildren<Shrink>()) s->CancelSuckIn();
  for (auto& h : players)
    if (auto* p = h.Get())
      if (auto* pl = p->GetComponent<Player>()) pl->OnDied();
  if (auto* c = ctrl.Get()) c->DisableInput();
  if (Prefs().GetInt(prefs::VibrationDisabled, 0) == 0) eng::Device::Of(engine()).Vibrate();
  std::string what = other.HasTag("KillBall") || other.CompareTag("KillBall") ? "killball" : "piece";
  int pieceWave = -1;
  if (auto* s = other.GetComponentInParent<Shrink>()) {
    what = std::string(1, s->letter);
    pieceWave = s->wave;
  }
  engine().trace().Emit("death",
                        {{"level", currentLevel}, {"score", currentScore}, {"piece", what}, {"wave", pieceWave}});
  if (auto* ps = pauseSequence.Get()) ps->DoLooseSequence();
}

void GameManager::PauseGame() {
  if (paused) return;
  paused = true;
  ArenaStateOf(engine()).paused = true;
  if (auto* b = buttonResumeGame.Get()) b->SetActive(true);
  auto& tweens = eng::Tweens::Of(engine());
  if (auto* w = world.Get()) {
    auto children = w->transform().children();
    for (auto* child : children) tweens.Pause(*child);
    for (auto* s : w->GetComponentsInChildren<Shrink>()) s->HoldSuckIn();
  }
  ForEachPlayer([](Player& p) { p.HoldSlide(true); });
  // A paused field cannot be lined up for free; a death turns input off anyway.
  if (auto* c = ctrl.Get()) c->DisableInput();
  for (auto* kb : engine().FindObjectsWithTag("KillBall"))
    if (auto* rb = kb->GetComponent<eng::Rigidbody>()) rb->SetVelocity({0, 0, 0});
  engine().trace().Emit("pause", {{"dead", playerDead}});
}

void GameManager::ResumeGame() {
  if (!paused) return;
  paused = false;
  ArenaStateOf(engine()).paused = false;
  ForEachPlayer([](Player& p) { p.HoldSlide(false); });
  auto& tweens = eng::Tweens::Of(engine());
  if (auto* w = world.Get()) {
    auto children = w->transform().children();
    for (auto* child : children) tweens.Resume(*child);
    // Suck-ins frozen at a death finish now, so the piece goes and a cannon gets its shot.
    for (auto* s : w->GetComponentsInChildren<Shrink>()) s->ResumeSuckIn();
  }
  eng::Vec3 target = center ? center->transform().position() : eng::Vec3{};
  for (auto* kb : engine().FindObjectsWithTag("KillBall"))
    if (auto* rb = kb->GetComponent<eng::Rigidbody>())
      rb->SetVelocity((target - kb->transform().position()).Normalized() * killBallSpeed);
  if (auto* c = ctrl.Get()) c->EnableInput();
  if (countLeft <= 0) ScheduleGoToNextLevel(1.0f);
  engine().trace().Emit("resume", {});
}

void GameManager::RevivePlayer() {
  playerDead = false;
  // The death showed the resume button; left on the field it would take the
  // drags that start on it.
  if (auto* b = buttonResumeGame.Get()) b->SetActive(false);
  if (auto* c = ctrl.Get()) c->EnableInput();
  for (auto& h : players)
    if (auto* p = h.Get())
      if (auto* pl = p->GetComponent<Player>()) pl->EnableInvincibility();
  engine().trace().Emit("revive", {{"level", currentLevel}});
  Invoke([this] { ResumeGame(); }, 1.5f);
}

}  // namespace rf
