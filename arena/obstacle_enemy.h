#pragma once
// The enemy piece: it stops shrinking at scale 1 and keeps adding pieces to
// the world every two seconds until a ball's destruction effect scores it.
#include "arena/destroy_on_touch.h"
#include "engine/core/engine.h"

namespace rf {

class ObstacleEnemy : public eng::Component, public OnDestroyedReceiver {
 public:
  eng::Template obstacleTemplate;  // the piece it adds, set in its template
  float spawnCooldown = 2;

  // The target size goes to the piece's PieceLife here, when the object is
  // complete: PieceLife reads it in its Start, which always comes later.
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroyed() override;

  // A heading of the form 12 + 8k degrees, k uniform in 0..44.
  static float DrawHeading(eng::Engine& engine);

  float SpawnCooldownTime() const { return spawnCooldownTime; }
  bool Scored() const { return scored; }

 private:
  eng::ObjectHandle world;
  float spawnCooldownTime = 0;
  bool scored = false;
};

}  // namespace rf
