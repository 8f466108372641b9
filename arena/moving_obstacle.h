#pragma once
// The moving piece: once it has shrunk below a size it swings, once, to a
// random absolute heading.
#include "engine/core/engine.h"

namespace rf {

class MovingObstacle : public eng::Component {
 public:
  static constexpr float kTriggerSize = 4.0f;  // length of the local scale vector

  void Update() override;
  void StartMove();
};

}  // namespace rf
