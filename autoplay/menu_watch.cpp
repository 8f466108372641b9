#include "autoplay/menu_watch.h"

#include <algorithm>

#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace rf::autoplay {

bool ShowsOnScreen(const eng::GameObject& o) {
  if (!o.activeInHierarchy()) return false;
  // The way from the object up; the topmost canvas on it is the tree's root.
  std::array<const eng::GameObject*, 32> path{};
  std::size_t depth = 0, root = path.size();
  for (const eng::Transform* t = &o.transform(); t; t = t->parent()) {
    if (depth == path.size()) return false;
    const eng::GameObject& g = t->gameObject();
    if (g.GetComponent<eng::Canvas>()) root = depth;
    path[depth++] = &g;
  }
  if (root == path.size()) return false;
  // Down from the root, as the screen's walk goes, the groups' alpha in the same order.
  float alpha = 1;
  for (std::size_t i = root + 1; i-- > 0;) {
    const eng::GameObject& g = *path[i];
    if (g.isBeingDestroyed()) return false;
    if (auto* c = g.GetComponent<eng::Canvas>(); c && !c->enabled()) return false;
    for (auto* group : g.GetComponents<eng::CanvasGroup>())
      if (group->enabled()) alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
  }
  if (!(alpha > 0)) return false;
  for (auto* g : o.GetComponents<eng::Graphic>())
    if (g->enabled()) return true;
  for (auto* c : o.GetComponents<eng::Selectable>())
    if (c->component().enabled()) return true;
  return false;
}

}  // namespace rf::autoplay
