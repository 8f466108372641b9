#pragma once
// Each level's colour set: ring colour for pieces and the back button, floor
// colour, breaker colour. Repeats every ten levels.
#include "engine/core/engine.h"

namespace eng {
class Renderer;
class Image;
}  // namespace eng

namespace rf {

class ColorGen : public eng::Component {
 public:
  eng::Color colorRings;
  eng::Color colorFloor;
  eng::Color colorBreaker;
  eng::ObjectHandle world;
  // The floor's and the breakers' materials: every renderer listed shares the colour.
  std::vector<eng::Ref<eng::Renderer>> floor;
  std::vector<eng::Ref<eng::Renderer>> breaker;
  eng::Ref<eng::Image> backButton;

  void SetColorsByLevel(int currentLevel, int totalLevels);
  void SetColors(eng::Color ringsCol, eng::Color floorCol, eng::Color color3);
  eng::Color GetColorRings() const { return colorRings; }

  // The set of a level, without applying it.
  struct Set {
    eng::Color rings, floor, breaker;
  };
  static Set ColorsOfLevel(int level);
};

// Gives its object's renderers a fixed colour of their own.
class ColorSetter : public eng::Component {
 public:
  eng::Color color;
  void Start() override;
};

}  // namespace rf
