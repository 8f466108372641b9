// The game manager's run state: death, pause, revive and resume.
#include "game/game_manager.h"

#include <cmath>
#include <string>

#include "arena/arena_state.h"
#include "arena/touch_turn_control.h"
#include "arena/arm.h"
#include "arena/piece_life.h"
#include "engine/audio/audio_source.h"
#include "engine/device/device.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/tween/tween.h"
#include "game/lose_sequence.h"
#include "game/pref_keys.h"
#include "game/run_events.h"
#include "levels/tags.h"

namespace rf {

// ----------------------------------------------------- death, pause, revive

void GameManager::OnPlayerCollided(eng::GameObject& other) {
  // Pieces can still arrive after completion, when the next level is already stored, so a touch
  // then must not end the run.
  if (levelComplete) return;
  if (soundGameOver) eng::AudioSource::PlayClipOnce(engine(), soundGameOver, 1.0f);
  // Set before PauseGame, whose trace line reports whether the pause came from a death.
  SetRunEnded(true);
  PauseGame();
  UpdateHighscore();
  // The piece that was struck cannot collide again when play goes on after a revive.
  if (auto* col = other.GetComponent<eng::Collider>()) col->SetEnabled(false);
  if (auto* w = world.Get())
    for (auto* s : w->GetComponentsInChildren<PieceLife>()) s->CancelSuckIn();
  ForEachArm([](Arm& p) { p.OnDied(); });
  // PauseGame returns early if the game was already paused, so input is turned off here as well.
  if (auto* c = ctrl.Get()) c->DisableInput();
  if (Prefs().GetInt(prefs::VibrationDisabled, 0) == 0) eng::Device::Of(engine()).Vibrate();
  std::string what = other.HasTag(Tag::KillBall) ? "killball" : "piece";
  int pieceWave = -1;
  // The collider may sit on a child of the piece, so parents are searched too. Without a PieceLife
  // the wave stays -1.
  if (auto* s = other.GetComponentInParent<PieceLife>()) {
    what = std::string(1, s->letter);
    pieceWave = s->wave;
  }
  engine().trace().Emit("death",
                        {{"level", currentLevel}, {"score", currentScore}, {"piece", what}, {"wave", pieceWave}});
  PublishRunEvent(engine(), run_event::Died{currentLevel, currentScore, what, pieceWave});
  if (auto* ps = loseSequence.Get()) ps->ShowLoseScreen();
}

void GameManager::PauseGame() {
  if (paused) return;
  paused = true;
  ArenaStateOf(engine()).paused = true;
  if (auto* b = buttonResumeGame.Get()) b->SetActive(true);
  HoldPieces(true);
  ForEachArm([](Arm& p) { p.HoldSlide(true); });
  // A paused field cannot be lined up for free; a death turns input off anyway.
  if (auto* c = ctrl.Get()) c->DisableInput();
  // The old velocities are not kept; ResumeGame works out new ones from each ball's position.
  for (auto* kb : engine().FindObjectsWithTag(Tag::KillBall))
    if (auto* rb = kb->GetComponent<eng::Rigidbody>()) rb->SetVelocity({0, 0, 0});
  engine().trace().Emit("pause", {{"dead", playerDead}});
}

void GameManager::HoldPieces(bool hold) {
  eng::GameObject* w = world.Get();
  if (!w) return;
  auto& tweens = eng::Tweens::Of(engine());
  const auto children = w->transform().children();
  if (hold)
    tweens.Pause(children);
  else
    tweens.Resume(children);
  // Running suck-ins are held through PieceLife, separately from the tweens paused above.
  for (auto* s : w->GetComponentsInChildren<PieceLife>()) {
    if (hold)
      s->HoldSuckIn();
    else
      s->ResumeSuckIn();
  }
}

void GameManager::ResumeGame() {
  if (!paused) return;
  paused = false;
  ArenaStateOf(engine()).paused = false;
  ForEachArm([](Arm& p) { p.HoldSlide(false); });
  // Suck-ins frozen at a death finish now too, so the piece goes and a cannon gets its shot.
  HoldPieces(false);
  // Balls are aimed at the centre again, or at the origin if it is gone. From (3, 0, 4) towards
  // the origin, the direction (-0.6, 0, -0.8) times 3 gives (-1.8, 0, -2.4).
  eng::Vec3 target = center ? center->transform().position() : eng::Vec3{};
  for (auto* kb : engine().FindObjectsWithTag(Tag::KillBall))
    if (auto* rb = kb->GetComponent<eng::Rigidbody>())
      rb->SetVelocity((target - kb->transform().position()).Normalized() * killBallSpeed);
  if (auto* c = ctrl.Get()) c->EnableInput();
  // CountDown schedules nothing while the player is dead, so a count that ran out then is picked
  // up here. GoToNextLevel ignores a second call.
  if (countLeft <= 0) ScheduleGoToNextLevel(1.0f);
  engine().trace().Emit("resume", {});
}

void GameManager::RevivePlayer() {
  // Cleared before play resumes, because GoToNextLevel does nothing while the player counts as
  // dead.
  SetRunEnded(false);
  // The death showed the resume button; left on the field it would take the
  // drags that start on it.
  if (auto* b = buttonResumeGame.Get()) b->SetActive(false);
  if (auto* c = ctrl.Get()) c->EnableInput();
  ForEachArm([](Arm& p) { p.EnableInvincibility(); });
  engine().trace().Emit("revive", {{"level", currentLevel}});
  // Pieces and kill balls stay held for 1.5 seconds while input already works, which gives time to
  // turn the arms. If play has resumed earlier, the delayed call does nothing.
  Invoke([this] { ResumeGame(); }, 1.5f);
}

}  // namespace rf
