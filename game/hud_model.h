#pragma once
// What the game's texts show. The game writes here and nowhere else; the
// screen's text components are bound to its entries by the scene and are told
// the moment an entry changes, and the placeholder filler reads the values.
// So the game knows nothing of the user interface.
#include <array>
#include <functional>
#include <string>
#include <variant>

#include "engine/core/engine.h"

namespace rf {

enum class HudText {
  Score,      // the score during play
  Best,       // the best score shown during play
  Level,      // the level circle on the left
  NextLevel,  // the level circle on the right
  LevelPop,   // the "Level N" pop-up at a level's start
  Count
};

// A number is shown in the game's number form, a string as it is.
using HudValue = std::variant<float, std::string>;

// The values the placeholders of the texts are filled from.
struct HudPlaceholders {
  bool valid = false;  // false outside a game scene: placeholders are left as they are
  float levelCompletePerc = 0;
  int currentLevel = 0;
  int currentScore = 0;
  int pointsThisLevel = 0;
};

class HudModel {
 public:
  enum class Change { Show, Pop, Hide };
  using Listener = std::function<void(Change, const HudValue&)>;

  // The model of this engine; bindings end with the scene that made them.
  static HudModel& Of(eng::Engine& engine);

  // One listener an entry; a later binding replaces it.
  void Bind(HudText which, Listener listener);

  void Show(HudText which, HudValue value) { Tell(which, Change::Show, value); }
  void Pop(HudText which, std::string text) { Tell(which, Change::Pop, text); }
  void Hide(HudText which) { Tell(which, Change::Hide, std::string()); }

  HudPlaceholders placeholders;

 private:
  void Tell(HudText which, Change change, const HudValue& value);

  std::array<Listener, static_cast<std::size_t>(HudText::Count)> listeners_;
};

}  // namespace rf
