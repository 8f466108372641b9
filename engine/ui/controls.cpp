/*
 * Implements the behaviour and drawing of the controls, the pop-up and the grid. Focus is not
 * settled here: an input field asks UISystem to give or take it, and the text and key handlers act
 * only while focused_ is set. The progress bar, the pop-up and the caret keep no per-frame state;
 * they compare a clock with a stored time, or read it directly, whenever they are drawn. The bar
 * follows engine time, the other two the unscaled clock. The grid writes its results into its
 * children's RectTransforms.
 */
#include "engine/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_system.h"
#include "engine/ui/utf8.h"

namespace eng {

namespace {

// std::clamp would let a NaN through, so non-finite input is caught first; even positive infinity
// gives 0, an empty bar, not a full one.
float Clamp01(float f) { return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f; }

}  // namespace

// ---------------------------------------------------------------- selectable

bool Selectable::IsInteractable() const {
  return interactable && GroupStateOf(component().gameObject()).interactable;
}

Color Selectable::CurrentTint() const {
  if (!IsInteractable()) return disabledTint;
  return isPressed() ? pressedTint : normalTint;
}

// Public as well as reached from a tap, so it checks the state itself. The button's own sound
// replaces the system one, and with neither set the click is silent but still raised.
void Button::Click() {
  if (!IsInteractable()) return;
  if (clickSound)
    clickSound();
  else if (auto* ui = engine().FindContext<UISystem>(); ui && ui->clickSound)
    ui->clickSound();
  onClick.Invoke();
}

// ---------------------------------------------------------------- input field

InputField::InputField() { color = Color::White(); }

void InputField::SetText(std::string_view utf8) {
  std::size_t dropped = 0;
  text_ = utf8::Sanitize(utf8, &dropped);
  if (dropped) engine().log().Warn("ui: input field \"" + gameObject().name() + "\" dropped invalid UTF-8");
  // Cut after sanitizing and by code points, so a multi-byte character is never split: with a
  // limit of 3, "héllo" becomes "hél", which is 4 bytes.
  if (characterLimit > 0)
    text_ = std::string(utf8::TruncateCodePoints(text_, static_cast<std::size_t>(characterLimit)));
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable() || !isActiveAndEnabled()) return;
  UISystem::Of(engine()).SetFocus(this);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  UISystem::Of(engine()).SetFocus(nullptr);
}

void InputField::OnDisable() {
  // Switched off mid-edit: the edit is dropped quietly, nobody is listening now.
  if (!focused_) return;
  focused_ = false;
  // FindContext may give null, in which case clearing the flag is all that is left to do.
  if (auto* ui = engine().FindContext<UISystem>()) ui->ForgetFocus(*this);
}

bool InputField::HandleTextInput(std::string_view input) {
  if (!focused_) return false;
  std::size_t dropped = 0;
  std::string clean = utf8::Sanitize(input, &dropped);
  if (dropped) engine().log().Warn("ui: input field \"" + gameObject().name() + "\" dropped invalid UTF-8");
  // Drops newlines, tabs and other control characters. Bytes of multi-byte characters are 0x80 or
  // above; without the unsigned cast they could compare as negative and be erased too.
  std::erase_if(clean, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  if (characterLimit > 0) {
    const std::size_t have = utf8::CountCodePoints(text_);
    const auto limit = static_cast<std::size_t>(characterLimit);
    // The room left is worked out unsigned, so a full field must be caught before subtracting or
    // the result would wrap. With a limit of 10 and 8 present, typing "abc" adds "ab".
    clean = std::string(utf8::TruncateCodePoints(clean, have >= limit ? 0 : limit - have));
  }
  text_ += clean;
  return true;
}

// While focused, a key counts as taken even if it changes nothing.
bool InputField::HandleKey(EditKey key) {
  if (!focused_) return false;
  switch (key) {
    case EditKey::Backspace:
      utf8::PopBack(text_);
      break;
    case EditKey::Enter:
      DeactivateInputField();
      break;
  }
  return true;
}

void InputField::Draw(UIDrawContext& ctx) const {
  const Color bg = ctx.Faded(DrawColor());
  const Rect r = ctx.screen;
  if (bg.a > 0) ctx.draw.FillRect(r, bg, ctx.Pixels(cornerRadius));
  const float px = ctx.Pixels(fontSize * std::fabs(ctx.frame.scale.y));
  // Written as a negation so that a NaN size also stops here. The background is already drawn, and
  // no clip has been pushed that would need popping.
  if (!(px >= 1)) return;
  const bool empty = text_.empty();
  const std::string& shown = empty ? placeholder : text_;
  const Color tc = ctx.Faded(empty ? placeholderColor : textColor);
  const float pad = px * 0.4f;
  const Rect inner{r.x + pad, r.y, std::max(0.0f, r.w - 2 * pad), r.h};
  const float width = shown.empty() ? 0.0f : ctx.draw.MeasureText(shown, px).x;
  // Too long a text shows its end, where the typing happens.
  const bool overflow = width > inner.w;
  ctx.draw.PushClip(inner);
  if (!shown.empty()) ctx.draw.DrawText(shown, px, tc, inner, overflow ? HAlign::Right : HAlign::Left);
  if (focused_) {
    const double t = engine().clock().unscaledTime;
    if (std::fmod(t, 1.0) < 0.5) {
      // The caret follows the text but stops 2 pixels short of the right edge, where the clip
      // would hide it. With an inner width of 184 and text 300 wide, it stands at inner.x + 182.
      // Over a placeholder it stays at the left.
      const float caretX = empty ? inner.x : std::min(inner.x + width, inner.x + inner.w - 2);
      const float h = px * 1.1f;
      ctx.draw.FillRect(Rect{caretX, r.y + (r.h - h) * 0.5f, std::max(2.0f, px * 0.08f), h},
                        ctx.Faded(textColor));
    }
  }
  ctx.draw.PopClip();
}

// ---------------------------------------------------------------- progress bar

void ProgressBar::SetFraction(float f) {
  // Must come first: displayed() reads the target and start time replaced below. A bar halfway
  // from 0 to 1 that is sent to 0.2 starts at 0.5 and takes the full 0.1 s again.
  from_ = displayed();
  target_ = Clamp01(f);
  startTime_ = engine().time();
}

void ProgressBar::SetFractionImmediate(float f) {
  target_ = from_ = Clamp01(f);
  // A start this far in the past makes displayed() treat the animation as finished.
  startTime_ = -1e9;
}

float ProgressBar::displayed() const {
  const double elapsed = engine().time() - startTime_;
  // A few frames of float time summing to a hair under 0.1 s still arrive.
  if (elapsed >= kAnimationSeconds - 1e-6) return target_;
  if (elapsed <= 0) return from_;
  return from_ + (target_ - from_) * static_cast<float>(elapsed / kAnimationSeconds);
}

void ProgressBar::Draw(UIDrawContext& ctx) const {
  const Rect r = ctx.screen;
  const float corner = ctx.Pixels(cornerRadius);
  const Color track = ctx.Faded(trackColor);
  if (track.a > 0) ctx.draw.FillRect(r, track, corner);
  const float d = displayed();
  const Color fill = ctx.Faded(DrawColor());
  // Keeps the corner within half the fill's width: a 200-pixel bar at 0.05 is 10 pixels wide, so
  // its radius is at most 5.
  if (d > 0 && fill.a > 0) ctx.draw.FillRect(Rect{r.x, r.y, r.w * d, r.h}, fill, std::min(corner, r.w * d * 0.5f));
}

// ---------------------------------------------------------------- notification pop-up

NotificationPopup::NotificationPopup() {
  color = Color{0.12f, 0.12f, 0.14f, 0.92f};
  raycastTarget = false;  // a notice never swallows the taps meant for what lies below
}

void NotificationPopup::Open(std::string title, std::string text) {
  title_ = std::move(title);
  text_ = std::move(text);
  // Restamping an open notice replays its fade-in from zero. Under an inactive parent isOpen()
  // stays false, though the time still runs.
  openedAt_ = engine().clock().unscaledTime;
  gameObject().SetActive(true);
}

bool NotificationPopup::isOpen() const {
  const double t = engine().clock().unscaledTime - openedAt_;
  return gameObject().activeInHierarchy() && t >= 0 && t < kShowSeconds;
}

// Fades in, holds, then fades out inside the same 2 seconds: 0.075 s after opening gives 0.5, and
// so does 1.85 s, with 0.15 s left.
float NotificationPopup::Visibility() const {
  const double t = engine().clock().unscaledTime - openedAt_;
  if (t < 0 || t >= kShowSeconds) return 0;
  if (t < kFadeInSeconds) return static_cast<float>(t / kFadeInSeconds);
  const double left = kShowSeconds - t;
  if (left < kFadeOutSeconds) return static_cast<float>(left / kFadeOutSeconds);
  return 1;
}

void NotificationPopup::Draw(UIDrawContext& ctx) const {
  if (!isOpen()) return;
  const float v = Visibility();
  if (v <= 0) return;
  auto fade = [&](Color c) { return ctx.Faded(Color{c.r, c.g, c.b, c.a * v}); };
  const Rect r = ctx.screen;
  ctx.draw.FillRect(r, fade(DrawColor()), ctx.Pixels(cornerRadius));
  const float scaleY = std::fabs(ctx.frame.scale.y);
  const float tp = ctx.Pixels(titleSize * scaleY), mp = ctx.Pixels(textSize * scaleY);
  if (text_.empty()) {
    if (tp >= 1) ctx.draw.DrawText(title_, tp, fade(titleColor), r, HAlign::Centre, FontStyle::Bold);
    return;
  }
  if (tp >= 1 && !title_.empty())
    ctx.draw.DrawText(title_, tp, fade(titleColor), Rect{r.x, r.y, r.w, r.h * 0.5f}, HAlign::Centre,
                      FontStyle::Bold);
  if (mp >= 1)
    ctx.draw.DrawText(text_, mp, fade(textColor),
                      title_.empty() ? r : Rect{r.x, r.y + r.h * 0.45f, r.w, r.h * 0.5f}, HAlign::Centre);
}

// ---------------------------------------------------------------- grid layout

int GridLayout::ColumnCount() const {
  if (columns > 0) return columns;
  const UIRect own = FrameOf(gameObject()).local;
  // A row of n cells has n - 1 gaps, so one extra gap is added before dividing. Width 320 with
  // cells of 100 and gaps of 10 gives 330 / 110 = 3 columns; without it only 2 would fit.
  const float avail = own.size.x - padding.left - padding.right + spacing.x;
  const float step = cellSize.x + spacing.x;
  // Callers divide by the result, so a degenerate size, NaN included, still gives one column.
  if (!(step > 0) || !(avail > 0)) return 1;
  return std::max(1, static_cast<int>(std::floor(avail / step)));
}

void GridLayout::Apply() {
  std::vector<GameObject*> kids;
  // Skipped children leave no hole in the grid. ScrollView::ContentHeight counts with the same
  // test, and the two must agree or the scroll range would not match the rows.
  for (GameObject* child : transform().children())
    if (child->activeSelf() && !child->isBeingDestroyed()) kids.push_back(child);
  if (kids.empty()) return;
  const int cols = ColumnCount();
  const UIRect own = FrameOf(gameObject()).local;
  float startX = padding.left;
  if (centerHorizontally) {
    // Centres the widest row actually filled, not all possible columns: two cells of 100 with a
    // gap of 10 in a width of 500 form a block of 210 and start at 145. A shorter last row keeps
    // that same left edge.
    const int used = std::min(cols, static_cast<int>(kids.size()));
    const float block = static_cast<float>(used) * cellSize.x + static_cast<float>(used - 1) * spacing.x;
    startX = padding.left + (own.size.x - padding.left - padding.right - block) * 0.5f;
  }
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const int col = static_cast<int>(i) % cols;
    const int row = static_cast<int>(i) / cols;
    RectTransform& rt = EnsureRectTransform(*kids[i]);
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.sizeDelta = cellSize;
    const float left = startX + static_cast<float>(col) * (cellSize.x + spacing.x);
    const float top = padding.top + static_cast<float>(row) * (cellSize.y + spacing.y);
    // The position is that of the pivot, with y pointing up from the top edge. For a cell of 100
    // at left 110, top 0 with a centred pivot this gives (160, -50).
    rt.SetAnchoredPosition({left + rt.pivot.x * cellSize.x, -top - (1 - rt.pivot.y) * cellSize.y});
  }
}

}  // namespace eng
