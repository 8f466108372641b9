#pragma once
// Texts on the screen: the setter the game manager writes through, the
// placeholder filler, and a blinking prompt.
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "game/hud_model.h"

namespace eng {
class Text;
}

namespace rf {

class TextSetter : public eng::Component {
 public:
  eng::Ref<eng::Text> text;

  void Start() override;
  void SetText(float f);
  void SetText(const std::string& str);
  // Shows one entry of the game's texts from now on.
  void BindTo(HudText which);
  void Show(HudModel::Change change, const HudValue& value);
  void SetColor(eng::Color col);
  void PopText(const std::string& str);
  void Hide();

 private:
  eng::Vec3 initPos;
  bool recorded = false;
};

class TextReplacer : public eng::Component {
 public:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void ReplaceText();

 private:
  eng::Ref<eng::Text> text;
  // The text with its placeholders, and what the last fill wrote from it.
  std::string template_;
  std::string written_;
  bool filled_ = false;
};

class BlinkTextAlpha : public eng::Component {
 public:
  float delay = 0;
  void Start() override;
};

// The general decimal text of a number: whole numbers without a fraction.
std::string FormatNumber(float f);
// A fraction 0..1 as a whole percentage, rounded down (0.999 is 99).
std::string PercentText(float fraction);
// Every occurrence of `from` in `s` replaced by `to`.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to);

}  // namespace rf
