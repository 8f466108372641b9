// The game manager's scoring: suck-ins, the level's count and its progress,
// completion, the high score and the end of a scene load.
#include "game/game_manager.h"

#include <cmath>
#include <string>

#include "arena/camera_shaker.h"
#include "arena/arm.h"
#include "engine/audio/audio_source.h"
#include "engine/prefs/preferences.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/hud_model.h"
#include "game/lose_sequence.h"
#include "game/pref_keys.h"
#include "game/run_events.h"
#include "game/savegame.h"
#include "game/stored_values.h"
#include "levels/catalogue.h"
#include "services/ad_manager.h"
#include "services/analytics.h"

namespace rf {

// ----------------------------------------------------------------- scoring

int GameManager::GetLevelLength() const { return LevelCount(CurrentLevelRecord()); }

void GameManager::SetCountLeft() {
  countLeft = GetLevelLength();
  if (auto* t = countLeftMesh.Get()) t->SetText(std::to_string(countLeft));
}

void GameManager::UpdateLevelText() {
  Hud().Show(HudText::Level, static_cast<float>(currentLevel + 1));
  // After the last level comes the first.
  const int next = (currentLevel + 1) % static_cast<int>(Levels().size());
  Hud().Show(HudText::NextLevel, static_cast<float>(next + 1));
}

float GameManager::GetLevelCompletePerc() const {
  int length = GetLevelLength();
  if (length <= 0) return 1.0f;
  return static_cast<float>(length - countLeft) / static_cast<float>(length);
}

int GameManager::GetLastLevelIndex() { return rf::GetLastLevelIndex(); }

int GameManager::GetMaxTotalScore() { return rf::GetMaxTotalScore(); }

void GameManager::OnRingSuckIn(bool ignoreCooldown, int fromWave) {
  float now = engine().sceneTime();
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
  Hud().Show(HudText::Score, static_cast<float>(currentScore));
  if (Prefs().GetInt(prefs::Highscore, 0) < currentScore)
    Hud().Show(HudText::Best, std::to_string(currentScore));
  --countLeft;
  engine().trace().Emit("score", {{"score", currentScore}, {"scoreThisLevel", scoreThisLevel}, {"countLeft", countLeft}});
  PublishRunEvent(engine(), run_event::Scored{currentScore});
  CountDown();
  if (auto* c = center.Get()) eng::Tweens::Of(engine()).PunchScale(*c, centerInitScale, {0.5f, 0, 0.5f}, 0.1f);
}

void GameManager::CountDown() {
  WriteHudPlaceholders();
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
  float now = engine().sceneTime();
  if (lastDestroyedTime + 0.1f > now) return;
  lastDestroyedTime = now;
  ForEachArm([](Arm& p) { p.OnRingDestroyed(); });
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
  WithAnalytics(engine(), [this](AnalyticsManager& a) { a.OnLevelEnd(currentLevel, true); });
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
  PublishRunEvent(engine(), run_event::LevelCompleted{finished, currentScore});
  WriteHudPlaceholders();
  if (auto* ps = loseSequence.Get()) ps->OnLevelCompleted();
}

void GameManager::UpdateHighscore() {
  if (Prefs().GetInt(prefs::Highscore, 0) < currentScore) Prefs().SetInt(prefs::Highscore, currentScore);
  Hud().Show(HudText::Best, std::to_string(Prefs().GetInt(prefs::Highscore, 0)));
}

void GameManager::ResetGame() {
  UpdateHighscore();
  // After a completed level the reset only carries the game on: that level's
  // end was reported when it was completed, and the next one has not ended.
  if (!levelComplete)
    WithAnalytics(engine(), [this](AnalyticsManager& a) {
      a.OnLevelEnd(currentLevel, false);
      a.OnPostScore(currentScore, currentLevel);
    });
  if (playerDead) currentScore = 0;
  WriteHudPlaceholders();
  StoreProgress(Prefs(), currentScore, currentLevel);
  if (auto* ads = adManager.Get()) ads->DestroyAllAds();
  eng::Tweens::Of(engine()).CancelAll();
  engine().trace().Emit("restart", {{"level", currentLevel}, {"score", currentScore}});
  engine().LoadScene(engine().activeScene());
}

void GameManager::SetSkipMenu() {
  if (Savegame* save = Savegame::Save(engine())) save->skipMenu = true;
}

}  // namespace rf
