#pragma once
// The "Game" scene: arena, arms, HUD, start screen, lose screen and panels.
#include "engine/core/engine.h"

namespace rf::scene {

void BuildGameScene(eng::Engine& e);
// Registers every scene of the game with the engine.
void RegisterScenes(eng::Engine& e);

}  // namespace rf::scene
