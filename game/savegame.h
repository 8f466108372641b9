#pragma once
// The save object: survives scene loads and carries the skip-menu flag.
#include "engine/core/engine.h"

namespace eng {
class Preferences;
}

namespace rf {

class Savegame : public eng::Component {
 public:
  bool skipMenu = false;

  // The one live save object, or nullptr.
  static Savegame* Save(eng::Engine& engine);

  void Awake() override;
};

// The game's preference store: the one the program installed, or an
// in-memory one so that a scene built in a test still runs.
eng::Preferences& PreferencesOf(eng::Engine& engine);

}  // namespace rf
