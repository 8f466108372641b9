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
  BuildSettingsAndLeaderboard(e, canvas, start, gm);
  eng::Button& hint = BuildHint(e, canvas, gm);
  BuildLoseScreenAndLevelEnd(e, canvas, gm, start, hint);
  BuildScreenFlow(e, canvas, gm);
}

void RegisterScenes(eng::Engine& e) {
  e.RegisterScene("Game", BuildGameScene);
  e.RegisterScene("Menu", BuildMenuScene);
}

}  // namespace rf::scene
