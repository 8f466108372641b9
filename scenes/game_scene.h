#pragma once
// The "Game" scene: arena, arms, HUD, start screen, lose screen and panels.
#include <string>

#include "engine/core/engine.h"
#include "engine/device/device.h"

namespace rf::scene {

// What the controls hint says: a finger on phones, the mouse and keys on a
// desktop.
struct ControlsWords {
  std::string turn;   // how to turn the rings
  std::string start;  // how to dismiss the hint and play
};
ControlsWords ControlsWordsFor(eng::RuntimePlatform platform);

void BuildGameScene(eng::Engine& e);
// The "Menu" scene: the level selector.
void BuildMenuScene(eng::Engine& e);
// Registers every scene of the game with the engine.
void RegisterScenes(eng::Engine& e);

}  // namespace rf::scene
