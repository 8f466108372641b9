#pragma once
// Runs a level's start modifiers (levels/start_modifiers.h) on the player arms.
#include <array>

#include "engine/core/engine.h"
#include "levels/level.h"

namespace rf {

// The four player-arm objects in their fixed order 0..3; a missing one is skipped.
using PlayerArms = std::array<eng::GameObject*, kArms>;

// One modifier on every arm it names, arm by arm in index order, whether or not
// the level activates the arm.
void ApplyStartModifier(const StartModifier& modifier, const PlayerArms& arms);

// The level's modifiers in their listed order.
void ApplyStartModifiers(const Level& level, const PlayerArms& arms);

}  // namespace rf
