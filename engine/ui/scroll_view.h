#pragma once
// A window onto content taller than itself: the content moves up and down
// under a finger drag or the mouse wheel, and only what lies inside the
// window is drawn or can be touched.
//
// A touch that begins inside the window and moves further than
// dragThreshold becomes a drag of the list: the control it began on is let
// go and never sees a tap. UISystem feeds the touches and the wheel.
//
// The content is the child in `content`, laid out from the window's top
// edge; its local y is the scroll offset (0 at the top, growing as the list
// moves up). Its height is its own rectangle's, or what its GridLayout needs
// when that is taller.
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"

namespace eng {

class ScrollView : public Component {
 public:
  ObjectHandle content;
  float dragThreshold = 14;  // canvas units
  float wheelStep = 120;     // canvas units per notch

  float offset() const;
  float maxOffset() const;
  // Clamped to 0..maxOffset().
  void SetOffset(float offset);
  void ScrollBy(float delta) { SetOffset(offset() + delta); }
  // Moves the least that shows the whole of `element` (a descendant of the
  // content) inside the window; nothing for anything else.
  void ScrollIntoView(const GameObject& element);

  float ContentHeight() const;
  float ViewHeight() const;
};

}  // namespace eng
