#pragma once
// The user-interface service: draws every active canvas tree as a render
// overlay, answers Input's "is this point over the UI" question, and turns
// touches into taps on buttons and input fields.
//
// Order of everything: root canvases by ascending sortOrder (ties in creation
// order), each tree depth first with a parent before its children and
// children in order, an object's graphics in component order. Later is drawn
// over earlier, and the topmost hit is the last in that order.
//
// Touches are handled in the engine's late hook, on the frame thread, after
// every Update of the frame, touch by touch in Input's order. A tap is a touch
// that began over a control and ended over the same control (the topmost
// raycast-target graphic under the finger, then the first control on its
// object or above it).
//
// Keyboard text reaches the focused input field through HandleTextInput and
// HandleKey, which the window loop calls for SDL_TEXTINPUT and Backspace; a
// press of Input's Enter key ends editing in the late hook.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/draw2d.h"
#include "engine/ui/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"

namespace eng {

class RenderSystem;

class UISystem {
 public:
  // The engine's UI service, created on first use; hooks itself into the
  // frame, into Input and, once there is one, into the RenderSystem.
  static UISystem& Of(Engine& engine);

  explicit UISystem(Engine& engine);
  UISystem(const UISystem&) = delete;
  UISystem& operator=(const UISystem&) = delete;

  // ---- the target ----
  // The render system's target size, or the one set here when there is none
  // (720 x 1280 by default).
  Vec2 targetSize() const;
  void SetTargetSize(Vec2 pixels) { targetSize_ = pixels; }
  CanvasMapping mapping() const { return CanvasMapping::ForTarget(targetSize()); }

  // ---- the trees ----
  struct Node {
    GameObject* object;
    UIFrame frame;
    GroupState group;
    // Inside a scroll view's window: only this part (canvas units) shows.
    std::optional<UIRect> clip;
  };
  struct Element {
    Graphic* graphic;
    std::size_t node;
  };
  struct Tree {
    std::vector<Node> nodes;        // every active object of every active canvas tree
    std::vector<Element> graphics;  // enabled graphics, back to front
  };
  std::vector<Canvas*> RootCanvases() const;
  // Applies grid layouts on the way.
  Tree Collect() const;

  // ---- hit testing (target pixels) ----
  // The topmost raycast-target graphic under the point.
  Graphic* RaycastGraphic(Vec2 screen) const;
  bool IsOverUI(Vec2 screen) const { return RaycastGraphic(screen) != nullptr; }
  // The control a touch at the point would reach.
  Selectable* SelectableAt(Vec2 screen) const;

  // ---- touches ----
  // Feeds one touch; true when it completed a tap.
  bool HandleTouch(const Touch& touch);
  // This frame's touches from Input; the late hook calls it.
  void ProcessInput();

  // ---- keyboard ----
  bool HandleTextInput(std::string_view utf8);
  bool HandleKey(EditKey key);
  InputField* focusedField() const { return focused_.Get(); }
  // Called with true when a field takes the focus and false when none has it
  // any more: the window loop starts and stops SDL text input here.
  std::function<void(bool)> onTextInputChanged;

  // Played on a click of a button that has no clickSound of its own.
  std::function<void()> clickSound;

  // ---- controls by name ----
  // The topmost active, visible (group alpha above 0) object of an active
  // canvas tree with that name that holds a graphic or a control.
  GameObject* FindControl(std::string_view name) const;
  // The centre of its rectangle, in target pixels and in reference pixels
  // (720 x 1280, origin top left, y down).
  Vec2 ScreenCenter(const GameObject& control) const;
  Vec2 ReferenceCenter(const GameObject& control) const;
  // A tap at the centre of the named control, at once; false (with a log
  // line) when there is no such control or the tap reached nothing. A
  // control in a scroll view is scrolled into its window first.
  bool Press(std::string_view name);

  // ---- drawing ----
  void Draw(Draw2D& draw) const;

 private:
  friend class InputField;
  struct FingerPress {
    int fingerId;
    Ref<Component> target;
    bool over;
  };
  void Attach();
  void SetFocus(InputField* field);
  void ForgetFocus(InputField& field);
  struct FingerScroll {
    int fingerId;
    Ref<ScrollView> view;
    Vec2 start, last;  // target pixels
    bool dragging;
  };
  void Walk(Tree& tree, GameObject& obj, const UIFrame& frame, GroupState group,
            std::optional<UIRect> clip) const;
  ScrollView* ScrollViewAt(Vec2 screen) const;
  // Follows a touch that may drag a list; true while it does (the touch is
  // then no tap).
  bool TrackScroll(const Touch& touch);
  static Selectable* AsSelectable(const Ref<Component>& ref);

  Engine& engine_;
  std::weak_ptr<UISystem> self_;
  Vec2 targetSize_{kReferenceWidth, kReferenceHeight};
  RenderSystem* overlayOwner_ = nullptr;
  Input* inputOwner_ = nullptr;
  std::vector<FingerPress> presses_;
  std::vector<FingerScroll> scrolls_;
  Ref<InputField> focused_;
};

}  // namespace eng
