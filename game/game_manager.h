#pragma once
// The spine of the play scene: starts the stored level, spawns its waves,
// scores suck-ins, completes the level, handles death, pause and revive.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "levels/level.h"

namespace eng {
class Button;
class ProgressBar;
class Text;
class AudioSource;
struct AudioClip;
class Preferences;
}  // namespace eng

namespace rf {

class AdManager;
class Arm;
class LoseSequence;
class TouchTurnControl;
class HudModel;
class ColorGen;

// Process-wide statics of the game manager, kept in the engine's context so a
// simulated restart drops them.
struct GameManagerStatics {
  eng::Ref<class GameManager> instance;
  std::map<PieceCode, eng::Template> pieceTemplates;
};

class GameManager : public eng::Component {
 public:
  // Scene references.
  eng::Ref<AdManager> adManager;
  eng::Ref<LoseSequence> loseSequence;
  eng::Ref<TouchTurnControl> ctrl;
  eng::Ref<eng::Button> startButton;
  eng::ObjectHandle controlsHint;
  eng::Ref<eng::ProgressBar> levelProgressBar;
  std::shared_ptr<const eng::AudioClip> soundGameStart;
  std::shared_ptr<const eng::AudioClip> soundGameOver;
  eng::ObjectHandle center;
  eng::Ref<eng::Text> countLeftMesh;
  eng::ObjectHandle floorCircle;
  eng::ObjectHandle buttonResumeGame;
  eng::ObjectHandle buttonPause;  // offered only once play has started
  std::array<eng::ObjectHandle, kArms> players;
  std::array<eng::ObjectHandle, kArms> breakers;
  eng::ObjectHandle world;
  eng::Template circle12, breakableCircle12, line12, thickcircle12, edgyCircle, ball, pointy,
      circle12SpawnKillBalls, circle12Unbreakable, annoyerEnemy, circle12Move;

  // Constants.
  static constexpr float rotOff = 45.0f;
  static constexpr float killBallSpeed = 3.0f;
  static constexpr float colorChangeOnTouch = -0.05f;
  static constexpr float startCircleSize = 60.0f;
  static constexpr float suckInTime = 0.2f;

  static const std::map<PieceCode, eng::Template>& PieceTemplates(eng::Engine& engine);

  void Start() override;
  void OnEnable() override;
  void Update() override;

  // Level start and spawning.
  void InitLevel();
  void SpawnPattern();
  void StartPlaying();
  void SpawnKillBalls();

  // Recolouring while a finger is down.
  void OnFingerDown();
  void OnFingerUp();
  void ColorAllObstacles(float lighten);
  void ColorObstacle(eng::Transform& piece);

  // Scoring and level end.
  // `wave` is the row the sucked-in piece came from (-1: none, e.g. an enemy).
  void OnRingSuckIn(bool ignoreCooldown, int wave = -1);
  void OnRingDestroyed();
  void PlaySuckInSound();
  int GetLevelLength() const;
  void SetCountLeft();
  void UpdateLevelText();
  float GetLevelCompletePerc() const;
  static int GetLastLevelIndex();
  static int GetMaxTotalScore();
  void GoToNextLevel();
  void UpdateHighscore();
  void ResetGame();
  void SetSkipMenu();

  // Death, pause, revive.
  void OnPlayerCollided(eng::GameObject& other);
  void PauseGame();
  void ResumeGame();
  void RevivePlayer();

  // Getters.
  float GetShrinkSpeed() const;
  float GetKillBallSpeed() const { return killBallSpeed; }
  float GetSuckInTime() const { return suckInTime; }
  bool GetPaused() const { return paused; }
  bool GetPlayerDead() const { return playerDead; }
  void SetPlayerDead() { SetRunEnded(true); }
  int GetCurrentLevel() const { return currentLevel; }
  // The level number texts name: the index being played, and once the level
  // is complete the one-based number of the level just completed (100 at the
  // wrap, where the next index is 0).
  int GetLevelForTexts() const { return levelComplete ? playedLevel + 1 : currentLevel; }
  int GetCurrentScore() const { return currentScore; }
  int GetScoreThisLevel() const { return scoreThisLevel; }
  int GetCountLeft() const { return countLeft; }
  int GetWave() const { return wave; }
  bool GetWaitingForNextLevel() const { return waitingForNextLevel; }
  bool GetLevelComplete() const { return levelComplete; }
  bool GetFingerDown() const { return fingerDown; }
  float GetSpawnWallDelaySecs() const { return spawnWallDelaySecs; }
  float GetSpawnCooldownTime() const { return spawnCooldownTime; }
  const Level& CurrentLevelRecord() const;

 private:
  eng::Preferences& Prefs() const;
  HudModel& Hud() const;
  // The values the texts' placeholders read, after any of them changed.
  void WriteHudPlaceholders();
  std::array<eng::GameObject*, kArms> Objects(const std::array<eng::ObjectHandle, kArms>& handles) const;
  void ScheduleGoToNextLevel(float delay);
  // One step of the level's count: the progress bar, and the completion once it runs out.
  void CountDown();
  void CountRowsThatLeftTheField();
  // What happens in the arena reaches the manager through here.
  void ReadArenaEvents();
  void SetRunEnded(bool ended);
  // The pieces' tweens and running suck-ins stop where they are, or go on.
  void HoldPieces(bool hold);
  void ForEachArm(const std::function<void(Arm&)>& fn);

  // A counted row of the grid and its pieces on the field. A row counts down
  // once: at its first scored suck-in, or, when none of its pieces was scored
  // (struck by a breaker, a shot, a kill ball, an invincible arm), when its
  // last piece has left the field.
  struct CountedRow {
    int wave = -1;
    std::vector<eng::ObjectHandle> pieces;
  };
  std::vector<CountedRow> countedRows;

  int currentLevel = 0;
  // The level this scene load plays; currentLevel moves on at completion while
  // the rest of this level's pieces are still coming.
  int playedLevel = 0;
  int currentScore = 0;
  int scoreThisLevel = 0;
  int countLeft = 0;
  int wave = 0;
  float spawnWallDelaySecs = 0;
  float spawnCooldownTime = 0;
  bool waitingForNextLevel = false;
  bool paused = false;
  bool levelComplete = false;
  bool playerDead = false;
  bool fingerDown = false;
  eng::Ref<ColorGen> colorGenerator;
  eng::Vec3 centerInitScale{1, 1, 1};
  float lastSuckedTime = 0;
  float lastDestroyedTime = 0;
  bool setUp = false;
};

}  // namespace rf
