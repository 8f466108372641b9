#include "ui/press_on_key.h"

#include "engine/ui/controls.h"
#include "engine/ui/ui_system.h"

namespace rf {

void PressOnKey::Update() {
  auto& input = eng::Input::Of(engine());
  bool pressed = false;
  for (auto k : keys) pressed = pressed || input.KeyPressedThisFrame(k);
  if (!pressed) return;
  auto& ui = eng::UISystem::Of(engine());
  // Keys typed into a text field are text.
  if (ui.focusedField()) return;
  for (auto& b : buttons) {
    eng::Button* button = b.Get();
    // A button under an open panel is not on screen.
    if (button && button->gameObject().activeInHierarchy() && button->IsInteractable() &&
        ui.SelectableAt(ui.ScreenCenter(button->gameObject())) == button) {
      engine().trace().Emit("press", {{"name", button->gameObject().name()}, {"found", true}, {"key", true}});
      button->Click();
      return;
    }
  }
}

}  // namespace rf
