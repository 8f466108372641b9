// The game scene's flow that belongs to no one screen: the frame rate, the
// first start and the back key.
#include "game/game_manager.h"
#include "scenes/scene_parts.h"
#include "ui/open_panels.h"
#include "ui/screen_flow.h"

namespace rf::scene {

void BuildScreenFlow(eng::Engine& e, eng::GameObject& canvas, GameManager& /*gm*/) {
  canvas.AddComponent<SetFramerate>();
  auto& first = canvas.AddComponent<OnFirstStart>();
  eng::Engine* engine = &e;
  first.onFirstStart.AddListener([engine] { engine->log().Info("flow: first start of the game"); });
  // Back closes the panel opened last; on the bare start screen, or in play,
  // it does nothing: leaving the app is the phone's own gesture.
  canvas.AddComponent<OnAndroidBackPress>().onBackPress.AddListener(
      [engine] { OpenPanels::Of(*engine).CloseTop(); });
}

}  // namespace rf::scene
