#pragma once
// Desktop play: a key presses the first of its buttons that is on screen.
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace eng {
class Button;
}

namespace rf {

class PressOnKey : public eng::Component {
 public:
  std::vector<eng::Key> keys{eng::Key::Space, eng::Key::Enter};
  std::vector<eng::Ref<eng::Button>> buttons;  // by priority
  void Update() override;
};

}  // namespace rf
