/*
 * Works out how far a list can scroll and moves its content within that range. The offset is not
 * stored separately: it is the content's local y, read and written in place. Scrolling an element
 * into view also ends in SetOffset, which does the clamping.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/controls.h"

namespace eng {

float ScrollView::ViewHeight() const {
  const auto* rt = gameObject().GetComponent<RectTransform>();
  return rt ? FrameOf(gameObject()).local.size.y : kReferenceHeight;
}

float ScrollView::ContentHeight() const {
  GameObject* c = content.Get();
  if (!c) return 0;
  float h = FrameOf(*c).local.size.y;
  if (auto* grid = c->GetComponent<GridLayout>()) {
    int kids = 0;
    for (GameObject* child : c->transform().children())
      if (child->activeSelf() && !child->isBeingDestroyed()) ++kids;
    const int cols = grid->ColumnCount();
    // Rounds up: 7 children in 3 columns need 3 rows, and no children need none, which is why the
    // gap count below is held at zero.
    const int rows = (kids + cols - 1) / cols;
    const float need = grid->padding.top + grid->padding.bottom + static_cast<float>(rows) * grid->cellSize.y +
                       static_cast<float>(std::max(0, rows - 1)) * grid->spacing.y;
    h = std::max(h, need);
  }
  return h;
}

float ScrollView::maxOffset() const { return std::max(0.0f, ContentHeight() - ViewHeight()); }

float ScrollView::offset() const {
  GameObject* c = content.Get();
  return c ? c->transform().localPosition().y : 0;
}

void ScrollView::SetOffset(float value) {
  GameObject* c = content.Get();
  if (!c) return;
  // A NaN would pass through std::clamp into the position.
  if (!std::isfinite(value)) value = 0;
  Vec3 p = c->transform().localPosition();
  p.y = std::clamp(value, 0.0f, maxOffset());
  c->transform().SetLocalPosition(p);
}

void ScrollView::ScrollIntoView(const GameObject& element) {
  GameObject* c = content.Get();
  if (!c || !element.transform().IsChildOf(c->transform())) return;
  // Places the cells first, so the element's frame is current when measured.
  if (auto* grid = c->GetComponent<GridLayout>()) grid->Apply();
  const UIRect view = FrameOf(gameObject()).World();
  // An element whose bottom is at 80 in a window starting at 100 scrolls by 20. If it sticks out
  // at both ends, the bottom wins.
  const UIRect r = FrameOf(element).World();
  // Canvas y is up: content moving up (a larger offset) lifts the element.
  if (r.min.y < view.min.y)
    ScrollBy(view.min.y - r.min.y);
  else if (r.yMax() > view.yMax())
    ScrollBy(view.yMax() - r.yMax());
}

}  // namespace eng
