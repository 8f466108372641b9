/*
 * Works out where interface elements stand and what their groups allow by walking the transform
 * tree. FrameOf climbs to a canvas or a parentless object, then ChildFrame turns each parent's
 * frame into its child's on the way back down. The rectangle queries read that frame, and
 * CanvasMapping carries the result to target pixels. Nothing is cached, so each query sees the
 * current anchors, positions and scales.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

namespace eng {

CanvasMapping CanvasMapping::ForTarget(Vec2 targetPixels) {
  CanvasMapping m;
  if (!(std::isfinite(targetPixels.x) && std::isfinite(targetPixels.y)) || targetPixels.x <= 0 ||
      targetPixels.y <= 0)
    return m;
  m.targetSize = targetPixels;
  // The smaller ratio fits both axes. A 1440 x 1280 target gives min(2, 1) = 1 and an x offset of
  // (1440 - 720) / 2 = 360, the width of each side bar.
  m.scale = std::min(targetPixels.x / kReferenceWidth, targetPixels.y / kReferenceHeight);
  m.offset = {(targetPixels.x - kReferenceWidth * m.scale) * 0.5f,
              (targetPixels.y - kReferenceHeight * m.scale) * 0.5f};
  return m;
}

UIRect CanvasMapping::ToScreen(const UIRect& r) const {
  // The canvas rectangle's top edge (yMax) becomes the screen rectangle's top.
  Vec2 topLeft = ToScreen(Vec2{r.min.x, r.yMax()});
  return {topLeft, r.size * scale};
}

Canvas* Canvas::RootOf(const GameObject& obj) {
  Canvas* root = nullptr;
  // Later finds overwrite earlier ones, so the canvas nearest the top of the tree wins.
  for (const Transform* t = &obj.transform(); t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<Canvas>()) root = c;
  return root;
}

Vec2 RectTransform::anchoredPosition() const {
  Vec3 p = transform().localPosition();
  return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
  Vec3 old = transform().localPosition();
  transform().SetLocalPosition({p.x, p.y, old.z});
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  pivot = {0.5f, 0.5f};
  SetAnchoredPosition({0, 0});
}

void RectTransform::Place(Vec2 anchor, Vec2 size, Vec2 position, Vec2 pivotFraction) {
  // Equal anchors span nothing, which makes sizeDelta the whole size of the box.
  anchorMin = anchor;
  anchorMax = anchor;
  sizeDelta = size;
  pivot = pivotFraction;
  SetAnchoredPosition(position);
}

UIRect RectTransform::rect() const { return FrameOf(gameObject()).local; }
UIRect RectTransform::WorldRect() const { return FrameOf(gameObject()).World(); }
UIRect RectTransform::ScreenRect(Vec2 targetPixels) const {
  return CanvasMapping::ForTarget(targetPixels).ToScreen(WorldRect());
}

UIFrame RootFrame() { return UIFrame{}; }

UIFrame ChildFrame(const UIFrame& parent, const GameObject& obj) {
  // A nested canvas starts again from the reference screen and takes nothing from its parent's
  // frame.
  if (obj.GetComponent<Canvas>()) return RootFrame();
  const UIRect& pr = parent.local;
  Vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, sizeDelta{0, 0};
  if (const auto* rt = obj.GetComponent<RectTransform>()) {
    anchorMin = rt->anchorMin;
    anchorMax = rt->anchorMax;
    pivot = rt->pivot;
    sizeDelta = rt->sizeDelta;
  }
  // Anchor points are measured in the parent's own units from its pivot, since pr.min is relative
  // to that pivot.
  const Vec2 lo{pr.min.x + anchorMin.x * pr.size.x, pr.min.y + anchorMin.y * pr.size.y};
  const Vec2 hi{pr.min.x + anchorMax.x * pr.size.x, pr.min.y + anchorMax.y * pr.size.y};
  // sizeDelta adds to the anchor span: stretched across 720 with a delta of -40, the width is 680.
  const Vec2 size = (hi - lo) + sizeDelta;
  const Vec2 anchorRef{lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y};
  const Vec3 lp = obj.transform().localPosition();
  const Vec2 pivotInParent = anchorRef + Vec2{lp.x, lp.y};
  const Vec3 ls = obj.transform().localScale();

  UIFrame f;
  // Only the parent's scale moves the origin. The element's own scale enters f.scale alone, so it
  // grows about its pivot, which stays put.
  f.origin = {parent.origin.x + pivotInParent.x * parent.scale.x,
              parent.origin.y + pivotInParent.y * parent.scale.y};
  f.scale = {parent.scale.x * ls.x, parent.scale.y * ls.y};
  // Puts the pivot at local (0, 0). Example: a 200 x 100 box centred on the root with position (0,
  // 200) has origin (360, 840) and local min (-100, -50), so its world min is (260, 790).
  f.local = {{-pivot.x * size.x, -pivot.y * size.y}, size};
  return f;
}

UIFrame FrameOf(const GameObject& obj) {
  const Transform* parent = obj.transform().parent();
  // This ends the recursion; a parentless object gets the whole reference screen even if it has a
  // RectTransform.
  if (!parent || obj.GetComponent<Canvas>()) return RootFrame();
  return ChildFrame(FrameOf(parent->gameObject()), obj);
}

GroupState GroupStateOf(const GameObject& obj) {
  GroupState s;
  for (const Transform* t = &obj.transform(); t; t = t->parent())
    for (auto* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      // Alphas multiply, so two nested groups at 0.5 give 0.25, while a single false flag on the
      // way up settles it for everything below. The object's own groups count too.
      s.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
      s.interactable = s.interactable && g->interactable;
      s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    }
  return s;
}

RectTransform& EnsureRectTransform(GameObject& obj) {
  if (auto* rt = obj.GetComponent<RectTransform>()) return *rt;
  return obj.AddComponent<RectTransform>();
}

GameObject& CreateUiObject(Engine& engine, const std::string& name, GameObject& parent, Vec2 anchor, Vec2 size,
                           Vec2 position) {
  GameObject& o = engine.CreateObject(name, &parent.transform());
  // Place's default pivot is the centre, so position locates the middle of the box relative to the
  // anchor.
  o.AddComponent<RectTransform>().Place(anchor, size, position);
  return o;
}

GameObject& CreateStretchedUiObject(Engine& engine, const std::string& name, GameObject& parent) {
  GameObject& o = engine.CreateObject(name, &parent.transform());
  o.AddComponent<RectTransform>().Stretch();
  return o;
}

}  // namespace eng
