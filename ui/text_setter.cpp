/*
 * Writes and animates the texts on screen. TextSetter registers a callback with the HUD model, and
 * each change it receives goes through Show, which sets, pops or hides the text. TextReplacer
 * fills placeholders from the same model and the stored highscore, at each enabling and at the
 * start. BlinkTextAlpha hides its text for a delay and then starts a repeating fade. Where a text
 * element is missing, the write to it is skipped.
 */
#include "ui/text_setter.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "engine/device/device.h"
#include "engine/prefs/preferences.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/hud_model.h"
#include "game/pref_keys.h"
#include "game/savegame.h"

namespace rf {

std::string FormatNumber(float f) {
  // Whole numbers take the integer route, so 12.0 becomes "12". The finite test and the 1e9 bound
  // keep the cast within the range of long long. Other values, such as 0.5, get the shortest text
  // that reads back as the same float.
  if (std::isfinite(f) && std::floor(f) == f && std::fabs(f) < 1e9f) return std::to_string(static_cast<long long>(f));
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, res.ptr);
}

std::string PercentText(float fraction) {
  return std::to_string(static_cast<int>(std::floor(fraction * 100.0f)));
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  // An empty `from` matches at every position and would keep the loop going forever.
  if (from.empty()) return;
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa".
    pos += to.size();
  }
}

// ---------------------------------------------------------------- TextSetter

void TextSetter::Start() {
  // PopText may have recorded the position already and started moving the text; recording again
  // would take a moved position as home.
  if (!recorded) {
    initPos = transform().localPosition();
    recorded = true;
  }
}

void TextSetter::SetText(float f) {
  if (auto* t = text.Get()) t->SetText(FormatNumber(f));
}

void TextSetter::SetText(const std::string& str) {
  if (auto* t = text.Get()) t->SetText(str);
}

void TextSetter::Show(HudModel::Change change, const HudValue& value) {
  switch (change) {
    case HudModel::Change::Show:
      if (auto* f = std::get_if<float>(&value))
        SetText(*f);
      else
        SetText(std::get<std::string>(value));
      break;
    case HudModel::Change::Pop:
      if (auto* str = std::get_if<std::string>(&value)) PopText(*str);
      break;
    case HudModel::Change::Hide: gameObject().SetActive(false); break;
  }
}

void TextSetter::BindTo(HudText which) {
  // The callback captures a reference and not `this`, so a change that arrives after the component
  // is gone is ignored.
  auto self = eng::RefOf(this);
  HudModel::Of(engine()).Bind(which, [self](HudModel::Change change, const HudValue& value) {
    if (TextSetter* t = self.Get()) t->Show(change, value);
  });
}

void TextSetter::SetColor(eng::Color col) {
  if (auto* t = text.Get()) t->SetColor(col);
}

void TextSetter::PopText(const std::string& str) {
  // The game manager pops before this component's first frame: the position
  // it has then is the one to come back to.
  if (!recorded) {
    initPos = transform().localPosition();
    recorded = true;
  }
  // An earlier pop leaves the text 200 higher, so each one starts by going back. From y 100 the
  // text rises to 300 in 0.3 seconds, stands still, and is hidden at 0.7 seconds.
  transform().SetLocalPosition(initPos);
  gameObject().SetActive(true);
  if (auto* t = text.Get()) t->SetText(str);
  eng::Tweens::Of(engine()).MoveLocalY(gameObject(), initPos.y + 200.0f, 0.3f).SetEase(eng::Ease::Linear);
  if (auto* own = gameObject().GetComponent<eng::Text>()) own->SetColor({0, 0, 0, 1});
  Invoke([this] { Hide(); }, 0.7f);
}

void TextSetter::Hide() { gameObject().SetActive(false); }

// -------------------------------------------------------------- TextReplacer

void TextReplacer::Awake() { text = eng::RefOf(gameObject().GetComponent<eng::Text>()); }

void TextReplacer::OnEnable() { ReplaceText(); }

// Fills once more after OnEnable, which catches values that became valid in between. Since filling
// starts from template_, a repeat with equal values gives the same text.
void TextReplacer::Start() { ReplaceText(); }

void TextReplacer::ReplaceText() {
  auto* t = text.Get();
  if (!t) return;
  int highscore = PreferencesOf(engine()).GetInt(prefs::Highscore, 0);
  const HudPlaceholders& values = HudModel::Of(engine()).placeholders;
  // Until the values are marked valid, the text keeps its placeholders and no template is taken.
  if (!values.valid) return;
  // Every fill starts again from the template, so each showing has the values
  // of that moment; content that someone else set since the last fill is the
  // new template.
  if (!filled_ || t->text() != written_) template_ = t->text();
  std::string s = template_;
  ReplaceAll(s, "(app name)", eng::Device::Of(engine()).productName());
  ReplaceAll(s, "(percentFinished)", PercentText(values.levelCompletePerc));
  ReplaceAll(s, "(currentLevel)", std::to_string(values.currentLevel));
  ReplaceAll(s, "(currentScore)", std::to_string(values.currentScore));
  ReplaceAll(s, "(pointsThisLevel)", std::to_string(values.pointsThisLevel));
  ReplaceAll(s, "(highscore)", std::to_string(highscore));
  t->SetText(s);
  // written_ has to match what the element now holds; otherwise the next fill would mistake the
  // filled text for a new template and find no placeholders in it.
  written_ = std::move(s);
  filled_ = true;
}

// ------------------------------------------------------------ BlinkTextAlpha

void BlinkTextAlpha::Start() {
  auto* t = gameObject().GetComponent<eng::Text>();
  if (!t) return;
  // The laid-out colour is read before the text is made transparent, because the fade later needs
  // it as its target.
  eng::Color c = t->GetColor();
  t->SetColor({0, 0, 0, 0});
  Invoke(
      [this, c] {
        // The element is looked up again, as it may have been removed during the delay.
        auto* txt = gameObject().GetComponent<eng::Text>();
        if (!txt) return;
        txt->SetColor({c.r, c.g, c.b, 0.25f});
        // The alpha swings between 0.25 and that of the laid-out colour, 0.6 seconds each way.
        eng::Tweens::Of(engine()).Color(gameObject(), c, 0.6f).SetEase(eng::Ease::InSine).SetLoopPingPong(-1);
      },
      delay);
}

}  // namespace rf
