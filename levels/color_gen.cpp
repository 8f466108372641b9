/*
 * Turns a level number into three colours built on one base hue, then paints them on whatever is
 * alive at that moment. SetColorsByLevel computes the set and SetColors stores and applies it, so
 * pieces added to the world later must be given colorRings separately.
 */
#include "levels/color_gen.h"

#include <cmath>

#include "engine/render/renderer.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "levels/tags.h"

namespace rf {

namespace {
float Frac(float x) { return x - std::floor(x); }
}  // namespace

ColorGen::Set ColorGen::ColorsOfLevel(int level) {
  // Level 1 gives 0.6, so a = 216; its rings then get 381 / 360, which Frac wraps to a hue of
  // about 0.06.
  float a = Frac((static_cast<float>(level) + 5.0f) / 10.0f) * 360.0f;
  Set s;
  s.floor = eng::Color::HSV(Frac((a + 12.0f) / 360.0f), 0.34f, 0.72f);
  s.rings = eng::Color::HSV(Frac((a + 165.0f) / 360.0f), 0.75f, 0.9f);
  // With saturation 0 the hue has no effect: breakers are the same grey in each level.
  s.breaker = eng::Color::HSV(Frac(a / 360.0f), 0.0f, 0.6f);
  return s;
}

void ColorGen::SetColorsByLevel(int currentLevel, int /*totalLevels*/) {
  Set s = ColorsOfLevel(currentLevel);
  SetColors(s.rings, s.floor, s.breaker);
}

void ColorGen::SetColors(eng::Color ringsCol, eng::Color floorCol, eng::Color color3) {
  colorRings = ringsCol;
  if (auto* b = backButton.Get()) b->SetColor(ringsCol);
  colorFloor = floorCol;
  for (auto& r : floor)
    if (auto* f = r.Get()) f->SetColor(floorCol);
  colorBreaker = color3;
  for (auto& r : breaker)
    if (auto* b = r.Get()) b->SetColor(color3);
  if (auto* w = world.Get()) {
    for (auto* r : w->GetComponentsInChildren<eng::Renderer>()) {
      eng::GameObject& o = r->gameObject();
      // Tested first, so an object carrying both tags is still painted grey.
      if (o.HasTag(Tag::Unbreakable))
        r->SetColor({0.2f, 0.2f, 0.2f, 1});
      else if (!o.HasTag(Tag::DontColor))
        r->SetColor(colorRings);
    }
  }
}

void ColorSetter::Start() {
  for (auto* r : gameObject().GetComponents<eng::Renderer>()) r->SetColor(color);
}

}  // namespace rf
