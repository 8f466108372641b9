#include "ui/press_on_key.h"

#include "engine/ui/controls.h"

namespace rf {

void PressOnKey::Update() {
  auto& input = eng::Input::Of(engine());
  bool pressed = false;
  for (auto k : keys) pressed = pressed || input.KeyPressedThisFrame(k);
  if (!pressed) return;
  for (auto& b : buttons) {
    eng::Button* button = b.Get();
    if (button && button->gameObject().activeInHierarchy() && button->IsInteractable()) {
      engine().trace().Emit("press", {{"name", button->gameObject().name()}, {"found", true}, {"key", true}});
      button->Click();
      return;
    }
  }
}

}  // namespace rf
