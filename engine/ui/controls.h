#pragma once
// Controls: buttons, the text input field, the progress bar, the notice
// pop-up and the grid layout. Touches reach them through UISystem, which
// finds the topmost raycast-target graphic under the finger and hands the
// touch to the first control on that graphic's object or above it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/ui/graphic.h"

namespace eng {

// A list of listeners raised with a string.
class TextEvent {
 public:
  using Listener = std::function<void(const std::string&)>;
  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t ListenerCount() const { return listeners_.size(); }
  void Invoke(const std::string& value) {
    auto copy = listeners_;
    for (auto& l : copy) l(value);
  }

 private:
  std::vector<Listener> listeners_;
};

// Something a tap acts on. Mixed into a Component; the colour of the first
// Graphic on the same object shows its state.
class Selectable {
 public:
  virtual ~Selectable() = default;
  bool interactable = true;
  Color normalTint = Color::White();
  Color pressedTint{0.78f, 0.78f, 0.78f, 1};
  Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

  // Its own flag and every CanvasGroup above it.
  bool IsInteractable() const;
  // A finger that went down on it is still down and over it.
  bool isPressed() const { return pressed_ > 0; }
  Color CurrentTint() const;

  virtual Component& component() = 0;
  const Component& component() const { return const_cast<Selectable*>(this)->component(); }

 protected:
  friend class UISystem;
  // A tap that began and ended over it.
  virtual void OnTap() = 0;
  int pressed_ = 0;
};

class Button : public Component, public Selectable {
 public:
  Event onClick;
  // Played before the listeners; when empty, UISystem's clickSound is.
  std::function<void()> clickSound;

  // Raises the click as a tap would (sound, then listeners) if interactable.
  void Click();
  Component& component() override { return *this; }

 protected:
  void OnTap() override { Click(); }
};

// Backspace removes one code point; Enter ends editing.
enum class EditKey { Backspace, Enter };

class InputField : public Graphic, public Selectable {
 public:
  InputField();

  std::string placeholder;
  // Code points; 0 or less means no limit.
  int characterLimit = 0;
  float fontSize = 32;  // canvas units
  Color textColor = Color::Black();
  Color placeholderColor{0.5f, 0.5f, 0.5f, 1};
  float cornerRadius = 12;  // of the background, canvas units
  // Raised with the text when editing ends (Enter, a tap elsewhere,
  // DeactivateInputField).
  TextEvent onEndEdit;

  const std::string& text() const { return text_; }
  // Replaces the text (invalid UTF-8 dropped, cut to the limit); raises nothing.
  void SetText(std::string_view utf8);
  bool isFocused() const { return focused_; }

  // Takes the keyboard focus (a tap does this).
  void ActivateInputField();
  // Gives it up and raises onEndEdit when it had it.
  void DeactivateInputField();

  // Appends typed text; ignored without focus. Returns whether it was taken.
  bool HandleTextInput(std::string_view utf8);
  bool HandleKey(EditKey key);

  void Draw(UIDrawContext& ctx) const override;
  Component& component() override { return *this; }
  void OnDisable() override;

 protected:
  void OnTap() override { ActivateInputField(); }

 private:
  friend class UISystem;
  std::string text_;
  bool focused_ = false;
};

// A track with a fill that moves toward its target over 0.1 s of game time,
// linearly, from wherever the display stood when the target was set.
class ProgressBar : public Graphic {
 public:
  static constexpr double kAnimationSeconds = 0.1;

  ProgressBar() { raycastTarget = false; }

  Color trackColor{0.2f, 0.2f, 0.2f, 1};
  float cornerRadius = 0;  // canvas units
  // `color` is the fill's colour.

  void SetFraction(float f);  // clamped to 0..1
  // Jumps there with no animation.
  void SetFractionImmediate(float f);
  float fraction() const { return target_; }
  float displayed() const;

  void Draw(UIDrawContext& ctx) const override;

 private:
  float from_ = 0;
  float target_ = 0;
  double startTime_ = -1e9;
};

// A small panel with a title and a line of text that shows for a couple of
// seconds and fades away. Runs on the unscaled clock, so a notice still
// closes while the game is paused.
class NotificationPopup : public Graphic {
 public:
  static constexpr double kFadeInSeconds = 0.15;
  static constexpr double kShowSeconds = 2.0;  // fade-in and fade-out included
  static constexpr double kFadeOutSeconds = 0.3;

  NotificationPopup();

  Color titleColor = Color::White();
  Color textColor{0.9f, 0.9f, 0.9f, 1};
  float titleSize = 36;  // canvas units
  float textSize = 28;
  float cornerRadius = 18;
  // `color` is the panel's colour.

  // Shows the notice now (activating this object), restarting one showing.
  void Open(std::string title, std::string text);
  bool isOpen() const;
  // 0..1: how much of the panel shows now.
  float Visibility() const;
  const std::string& title() const { return title_; }
  const std::string& message() const { return text_; }

  bool IsRaycastable() const override { return raycastTarget && isOpen(); }
  void Draw(UIDrawContext& ctx) const override;

 private:
  std::string title_, text_;
  double openedAt_ = -1e9;
};

// Lays its active children out in rows of cells, in child order, from the
// top-left corner of its rectangle. Children get top-left anchors and the
// cell size; their pivots are kept.
class GridLayout : public Component {
 public:
  struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
  };
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  // Cells per row; 0 or less fits as many as the width takes (at least one).
  int columns = 0;
  Padding padding;
  // Centres the rows' block horizontally in the rectangle.
  bool centerHorizontally = false;

  // Positions the children now; UISystem does this before each draw and
  // hit test.
  void Apply();
  int ColumnCount() const;
};

}  // namespace eng
