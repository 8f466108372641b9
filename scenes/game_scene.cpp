#include "scenes/game_scene.h"

#include "game/game_manager.h"
#include "scenes/scene_parts.h"

namespace rf::scene {

// The parts are built in this order, which is also the order their
// components run in every frame.
void BuildGameScene(eng::Engine& e) {
  BuildServices(e);
  ArenaParts arena = BuildArena(e);
  GameManager& gm = BuildManager(e, arena);
  eng::GameObject& canvas = BuildHud(e, gm);
  eng::Button& start = BuildStartScreen(e, canvas, gm);
  eng::Button& hint = BuildHint(e, canvas, gm);
  BuildLoseScreenAndLevelEnd(e, canvas, gm, start, hint);
}

void RegisterScenes(eng::Engine& e) { e.RegisterScene("Game", BuildGameScene); }

}  // namespace rf::scene
