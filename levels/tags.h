#pragma once
// The game's object tags; templates and the scene set them, contact rules and
// colouring test them.
#include <cstdint>

namespace rf {

enum class Tag : std::uint8_t {
  Ignore,       // takes part in no contact rule
  Player,       // an arm: a destructible that hits it ends the run
  KillBall,     // fired by the arms; cleared at level start, held by a pause
  Unbreakable,  // never destroyed by a breaker or a hit; painted dark grey
  DontColor,    // keeps its template's colours when the level's set is applied
};

}  // namespace rf
