/*
 * Waits for the piece to shrink, then swings it once and switches itself off.
 */
#include "arena/moving_obstacle.h"

#include "arena/arena_state.h"
#include "arena/obstacle_enemy.h"
#include "engine/tween/tween.h"

namespace rf {

void MovingObstacle::Update() {
  if (ArenaPaused(engine())) return;
  // For a uniform scale s the length is about 1.73 * s, so the swing starts below roughly 2.31.
  if (transform().localScale().Length() < kTriggerSize) StartMove();
}

void MovingObstacle::StartMove() {
  float heading = ObstacleEnemy::DrawHeading(engine());
  eng::Tweens::Of(engine()).Rotate(gameObject(), {0, heading, 0}, 1.0f).SetEase(eng::Ease::InOutExpo);
  engine().trace().Emit("swing", {{"heading", heading}});
  SetEnabled(false);
}

}  // namespace rf
