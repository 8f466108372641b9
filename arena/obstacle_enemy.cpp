/*
 * Adds pieces to the turning world on a timer, and hands the enemy to its PieceLife for removal
 * once it is destroyed.
 */
#include "arena/obstacle_enemy.h"

#include "arena/arena_state.h"
#include "arena/touch_turn_control.h"
#include "arena/piece_life.h"

namespace rf {

float ObstacleEnemy::DrawHeading(eng::Engine& engine) {
  int k = engine.random().Range(0, 45);
  return 12.0f + 8.0f * static_cast<float>(k);
}

void ObstacleEnemy::Awake() {
  // At scale 1 on each axis the length is about 1.73, above the limit of 1 at which PieceLife
  // begins the suck-in, so the enemy stays.
  if (auto* s = gameObject().GetComponent<PieceLife>()) s->SetShrinkToSize(1);
}

void ObstacleEnemy::Start() {
  // The clock starts as already due, so the first piece comes without a full cool-down.
  spawnCooldownTime = engine().sceneTime();
  if (auto* ctrl = engine().FindComponent<TouchTurnControl>()) world = ctrl->rotateTarget;
}

void ObstacleEnemy::Update() {
  if (ArenaPaused(engine())) {
    // Its clock is held, so it goes on where it stopped after the resume.
    spawnCooldownTime += engine().deltaTime();
    return;
  }
  float now = engine().sceneTime();
  if (!(spawnCooldownTime < now)) return;
  spawnCooldownTime = now + spawnCooldown;
  if (!obstacleTemplate) return;
  float heading = DrawHeading(engine());
  eng::Quat rot = transform().rotation() * eng::Quat::AngleAxis(heading, eng::Vec3::Up());
  eng::GameObject* w = world.Get();
  // As a child of the world, the piece turns with the player's drag.
  eng::GameObject& piece = engine().Instantiate(obstacleTemplate, {0, 0, 0}, rot, w ? &w->transform() : nullptr);
  piece.transform().SetLocalScale(piece.transform().localScale() * 0.5f);
  engine().trace().Emit("enemy_spawn", {{"heading", heading}});
}

void ObstacleEnemy::OnDestroyed() {
  // A second hit during the fade finds the enemy scored already.
  if (scored) return;
  scored = true;
  if (auto* s = gameObject().GetComponent<PieceLife>()) {
    // Must come before ForceShrinkNow, which reads the target size. At 0 the scale falls below the
    // suck-in limit.
    s->SetShrinkToSize(0);
    s->ForceShrinkNow();
  }
  SetEnabled(false);
  engine().trace().Emit("enemy_scored", {});
}

}  // namespace rf
