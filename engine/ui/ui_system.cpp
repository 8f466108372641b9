/*
 * Flattens the enabled canvas trees into one back-to-front list; drawing reads it forwards, hit
 * testing and lookup by name read it backwards, and each rebuilds it on every call. The late hook
 * sends each touch through scroll tracking first and press tracking second, so a touch that turns
 * into a drag can no longer end as a tap. Text focus is one shared reference, which a touch
 * elsewhere clears. Presses, scrolls and focus are kept as Refs and resolved again at each use,
 * because their objects may be destroyed between touches.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/render/render_system.h"

namespace eng {

namespace {

// Press() taps with a finger no real touch uses.
constexpr int kPressFinger = -1000;

GroupState Combine(GroupState s, const GameObject& obj) {
  for (auto* g : obj.GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    s.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    s.interactable = s.interactable && g->interactable;
    s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
  }
  return s;
}

// Rectangles under a negative scale come out inside-out.
UIRect Normalised(UIRect r) {
  // A rectangle at x 100 with width -40 becomes x 60 with width 40: the same area, now with the
  // non-negative size that Intersect counts on.
  if (r.size.x < 0) {
    r.min.x += r.size.x;
    r.size.x = -r.size.x;
  }
  if (r.size.y < 0) {
    r.min.y += r.size.y;
    r.size.y = -r.size.y;
  }
  return r;
}

}  // namespace

UISystem& UISystem::Of(Engine& engine) {
  UISystem* ui = engine.FindContext<UISystem>();
  if (!ui) {
    auto created = std::make_shared<UISystem>(engine);
    // Must be set before the first Attach, which copies self_ into the hooks it installs; an empty
    // self_ would leave those hooks doing nothing.
    created->self_ = created;
    std::weak_ptr<UISystem> weak = created;
    // The hook holds only a weak reference, so it neither keeps the service alive nor touches it
    // after it is gone. Attaching again each frame picks up a replaced service before its touches
    // are read.
    engine.hooks().late.push_back([weak](float) {
      if (auto live = weak.lock()) {
        live->Attach();
        live->ProcessInput();
      }
    });
    engine.SetContext<UISystem>(created);
    ui = created.get();
  }
  ui->Attach();
  return *ui;
}

UISystem::UISystem(Engine& engine) : engine_(engine) {}

void UISystem::Attach() {
  // Both services may be replaced (a fresh Input, a new render target): hook
  // into whichever is current.
  Input& input = Input::Of(engine_);
  // The empty uiHitTest check also catches a new Input that happens to sit at the old one's
  // address.
  if (&input != inputOwner_ || !input.uiHitTest) {
    inputOwner_ = &input;
    std::weak_ptr<UISystem> weak = self_;
    input.uiHitTest = [weak](Vec2 p) {
      auto live = weak.lock();
      return live && live->IsOverUI(p);
    };
    presses_.clear();
  }
  RenderSystem* rs = engine_.FindContext<RenderSystem>();
  if (rs && rs != overlayOwner_) {
    overlayOwner_ = rs;
    std::weak_ptr<UISystem> weak = self_;
    rs->AddOverlay([weak](Draw2D& d) {
      if (auto live = weak.lock()) live->Draw(d);
    });
  }
}

Vec2 UISystem::targetSize() const {
  if (const auto* rs = engine_.FindContext<RenderSystem>())
    return {static_cast<float>(rs->width()), static_cast<float>(rs->height())};
  return targetSize_;
}

// ------------------------------------------------------------------ trees

std::vector<Canvas*> UISystem::RootCanvases() const {
  std::vector<Canvas*> roots;
  for (Canvas* c : engine_.FindComponents<Canvas>())
    if (c->enabled() && Canvas::RootOf(c->gameObject()) == c) roots.push_back(c);
  // The sort has to be stable so that canvases with equal sortOrder keep the order FindComponents
  // gave them.
  std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return roots;
}

namespace {

UIRect Intersect(const UIRect& a, const UIRect& b) {
  // Where the two don't overlap the size is clamped to 0: x ranges 0 to 10 and 20 to 30 give x0 =
  // 20, x1 = 10 and width 0, not -10.
  const float x0 = std::max(a.min.x, b.min.x), y0 = std::max(a.min.y, b.min.y);
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {{x0, y0}, {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)}};
}

}  // namespace

// Appends obj and then its children depth first, which produces the back-to-front order. An
// inactive object, or one with a disabled Canvas, drops its whole subtree. group and clip are
// passed by value, so changes made for one branch don't leak into its siblings.
void UISystem::Walk(Tree& tree, GameObject& obj, const UIFrame& frame, GroupState group,
                    std::optional<UIRect> clip) const {
  if (!obj.activeInHierarchy() || obj.isBeingDestroyed()) return;
  if (auto* c = obj.GetComponent<Canvas>(); c && !c->enabled()) return;
  group = Combine(group, obj);
  // The grid has to place its children before their frames are computed below.
  if (auto* grid = obj.GetComponent<GridLayout>(); grid && grid->enabled()) grid->Apply();
  // Kept as an index because the recursion grows the nodes vector, which can move its elements.
  const std::size_t node = tree.nodes.size();
  tree.nodes.push_back({&obj, frame, group, clip});
  for (auto* g : obj.GetComponents<Graphic>())
    if (g->enabled()) tree.graphics.push_back({g, node});
  // The clip is narrowed only after obj's own node was stored, so a scroll view's own graphics are
  // not cut by its window, while its descendants are. Nested windows intersect.
  if (auto* sv = obj.GetComponent<ScrollView>(); sv && sv->enabled()) {
    const UIRect window = Normalised(frame.World());
    clip = clip ? Intersect(*clip, window) : window;
  }
  const std::vector<GameObject*> children = obj.transform().children();
  for (GameObject* child : children) Walk(tree, *child, ChildFrame(frame, *child), group, clip);
}

// The tree holds plain pointers to objects and graphics, so use it within the call that built it
// and don't store it.
UISystem::Tree UISystem::Collect() const {
  Tree tree;
  for (Canvas* root : RootCanvases()) Walk(tree, root->gameObject(), RootFrame(), GroupState{}, std::nullopt);
  return tree;
}

// ------------------------------------------------------------------ hit testing

Graphic* UISystem::RaycastGraphic(Vec2 screen) const {
  const Tree tree = Collect();
  const Vec2 p = mapping().ToCanvas(screen);
  // Goes from front to back, so the first match is the topmost. Group alpha isn't consulted here,
  // unlike in Draw and FindControl.
  for (auto it = tree.graphics.rbegin(); it != tree.graphics.rend(); ++it) {
    const Node& n = tree.nodes[it->node];
    if (!n.group.blocksRaycasts || !it->graphic->IsRaycastable()) continue;
    if (n.clip && !n.clip->Contains(p)) continue;
    if (Normalised(n.frame.World()).Contains(p)) return it->graphic;
  }
  return nullptr;
}

// A control that is not interactable is still returned; HandleTouch then refuses to press it, so
// the touch is not passed on to a control further up.
Selectable* UISystem::SelectableAt(Vec2 screen) const {
  Graphic* g = RaycastGraphic(screen);
  if (!g) return nullptr;
  for (const Transform* t = &g->transform(); t; t = t->parent())
    for (auto* s : t->gameObject().GetComponents<Selectable>())
      if (s->component().enabled()) return s;
  return nullptr;
}

Selectable* UISystem::AsSelectable(const Ref<Component>& ref) {
  Component* c = ref.Get();
  return c ? dynamic_cast<Selectable*>(c) : nullptr;
}

ScrollView* UISystem::ScrollViewAt(Vec2 screen) const {
  Graphic* g = RaycastGraphic(screen);
  if (!g) return nullptr;
  for (const Transform* t = &g->transform(); t; t = t->parent())
    if (auto* sv = t->gameObject().GetComponent<ScrollView>(); sv && sv->enabled()) return sv;
  return nullptr;
}

// ------------------------------------------------------------------ touches

bool UISystem::TrackScroll(const Touch& touch) {
  auto it = std::find_if(scrolls_.begin(), scrolls_.end(),
                         [&](const FingerScroll& s) { return s.fingerId == touch.fingerId; });
  if (touch.phase == TouchPhase::Began) {
    // A second Began for the same finger replaces whatever was left from an earlier touch.
    if (it != scrolls_.end()) scrolls_.erase(it);
    if (ScrollView* sv = ScrollViewAt(touch.position))
      scrolls_.push_back({touch.fingerId, RefOf(*sv), touch.position, touch.position, false});
    return false;
  }
  if (it == scrolls_.end()) return false;
  ScrollView* sv = it->view.Get();
  // The view was destroyed while the finger was down, so the touch goes back to being an ordinary
  // one.
  if (!sv) {
    scrolls_.erase(it);
    return false;
  }
  const float scale = mapping().scale;
  // Distances are measured in canvas units: at scale 2 a move of 40 pixels counts as 20. Once set,
  // dragging stays set even if the finger returns to its start.
  if (!it->dragging && (touch.position - it->start).Length() / scale >= sv->dragThreshold) it->dragging = true;
  bool dragging = it->dragging;
  if (dragging && touch.phase != TouchPhase::Cancelled) {
    // A finger moving up the screen (target y falling) lifts the content.
    sv->ScrollBy((it->last.y - touch.position.y) / scale);
    // Updated only while dragging, so the first ScrollBy covers the whole distance from the start
    // and the content catches up with the finger.
    it->last = touch.position;
  }
  // Erasing invalidates it, which is why dragging was copied out above.
  if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled) scrolls_.erase(it);
  return dragging;
}

bool UISystem::HandleTouch(const Touch& touch) {
  auto it = std::find_if(presses_.begin(), presses_.end(),
                         [&](const FingerPress& p) { return p.fingerId == touch.fingerId; });
  // Undoes this finger's share of pressed_, which was counted only while the finger was over the
  // control, then forgets the press. Calling it with no press does nothing.
  auto release = [&] {
    if (it == presses_.end()) return;
    if (Selectable* s = AsSelectable(it->target); s && it->over) --s->pressed_;
    presses_.erase(it);
    it = presses_.end();
  };
  if (TrackScroll(touch)) {
    release();  // the control the drag began on is let go
    return false;
  }

  switch (touch.phase) {
    case TouchPhase::Began: {
      release();
      Selectable* s = SelectableAt(touch.position);
      // A touch anywhere but on the field being edited ends the edit.
      if (InputField* f = focused_.Get(); f && static_cast<Selectable*>(f) != s) SetFocus(nullptr);
      if (s && s->IsInteractable()) {
        presses_.push_back({touch.fingerId, RefOf(&s->component()), true});
        // pressed_ is a count, not a flag, because several fingers can hold the same control.
        ++s->pressed_;
      }
      return false;
    }
    case TouchPhase::Moved:
    case TouchPhase::Stationary: {
      if (it == presses_.end()) return false;
      Selectable* s = AsSelectable(it->target);
      if (!s) {
        presses_.erase(it);
        return false;
      }
      const bool over = SelectableAt(touch.position) == s;
      // Adjusts the count only when the finger crosses the control's edge. Sliding off and back on
      // gives -1 and then +1, and the touch can still end as a tap.
      if (over != it->over) s->pressed_ += over ? 1 : -1;
      it->over = over;
      return false;
    }
    case TouchPhase::Ended: {
      if (it == presses_.end()) return false;
      Ref<Component> target = it->target;
      // The target is copied first because release() erases the entry. The press is gone before
      // OnTap runs, so a handler may destroy the control or call Press itself.
      release();
      Selectable* s = AsSelectable(target);
      if (!s || SelectableAt(touch.position) != s || !s->IsInteractable()) return false;
      s->OnTap();
      return true;
    }
    case TouchPhase::Cancelled:
      release();
      return false;
  }
  return false;
}

void UISystem::ProcessInput() {
  Input* input = engine_.FindContext<Input>();
  if (!input) return;
  const int n = input->touchCount();
  for (int i = 0; i < n; ++i) HandleTouch(input->GetTouch(i));
  if (const float notches = input->wheelThisFrame(); notches != 0)
    if (ScrollView* sv = ScrollViewAt(input->wheelPosition())) sv->ScrollBy(-notches * sv->wheelStep);
  // Enter comes through Input like every key, so a scripted or recorded
  // Enter ends editing just as the keyboard's does.
  if (input->KeyPressedThisFrame(Key::Enter)) HandleKey(EditKey::Enter);
}

// ------------------------------------------------------------------ keyboard

void UISystem::SetFocus(InputField* field) {
  InputField* old = focused_.Get();
  if (old == field) return;
  focused_ = field ? RefOf(*field) : Ref<InputField>();
  if (field) field->focused_ = true;
  if (old) old->focused_ = false;
  if ((old == nullptr) != (field == nullptr) && onTextInputChanged) onTextInputChanged(field != nullptr);
  if (old) old->onEndEdit.Invoke(old->text_);
}

// Drops the focus without raising onEndEdit, unlike SetFocus(nullptr). A field that isn't focused
// is ignored.
void UISystem::ForgetFocus(InputField& field) {
  if (focused_.Get() != &field) return;
  focused_ = {};
  if (onTextInputChanged) onTextInputChanged(false);
}

bool UISystem::HandleTextInput(std::string_view utf8) {
  InputField* f = focused_.Get();
  return f && f->HandleTextInput(utf8);
}

bool UISystem::HandleKey(EditKey key) {
  InputField* f = focused_.Get();
  return f && f->HandleKey(key);
}

// ------------------------------------------------------------------ controls by name

GameObject* UISystem::FindControl(std::string_view name) const {
  const Tree tree = Collect();
  for (auto it = tree.nodes.rbegin(); it != tree.nodes.rend(); ++it) {
    GameObject* obj = it->object;
    // Written as a negation so that a NaN alpha is rejected along with 0.
    if (obj->name() != name || !(it->group.alpha > 0)) continue;
    bool control = false;
    for (auto* g : obj->GetComponents<Graphic>()) control = control || g->enabled();
    for (auto* s : obj->GetComponents<Selectable>()) control = control || s->component().enabled();
    if (control) return obj;
  }
  return nullptr;
}

Vec2 UISystem::ScreenCenter(const GameObject& control) const {
  return mapping().ToScreen(FrameOf(control).World().center());
}

Vec2 UISystem::ReferenceCenter(const GameObject& control) const {
  return CanvasToReference(FrameOf(control).World().center());
}

bool UISystem::Press(std::string_view name) {
  GameObject* obj = FindControl(name);
  if (!obj) {
    engine_.log().Warn("ui: no visible control named \"" + std::string(name) + "\" to press");
    return false;
  }
  // Works outwards through every enabled scroll view around the control. It must come before
  // ScreenCenter, because scrolling moves the point to tap.
  for (const Transform* t = obj->transform().parent(); t; t = t->parent())
    if (auto* sv = t->gameObject().GetComponent<ScrollView>(); sv && sv->enabled()) sv->ScrollIntoView(*obj);
  Touch t;
  t.fingerId = kPressFinger;
  t.position = ScreenCenter(*obj);
  t.phase = TouchPhase::Began;
  HandleTouch(t);
  t.phase = TouchPhase::Ended;
  // Both phases use the same position, yet the tap can still miss, for example when another
  // raycast target covers the centre.
  if (HandleTouch(t)) return true;
  engine_.log().Warn("ui: pressing \"" + std::string(name) + "\" reached no control");
  return false;
}

// ------------------------------------------------------------------ drawing

void UISystem::Draw(Draw2D& draw) const {
  const Tree tree = Collect();
  // Scales to the surface being drawn on, which need not have the size targetSize() reports.
  const CanvasMapping m = CanvasMapping::ForTarget(draw.size());
  for (const Element& e : tree.graphics) {
    const Node& n = tree.nodes[e.node];
    if (!(n.group.alpha > 0)) continue;
    UIDrawContext ctx{draw, m, n.frame, ToRect(m.ToScreen(Normalised(n.frame.World()))), n.group.alpha};
    if (n.clip) {
      // An empty clip shows nothing, so the graphic is skipped before PushClip and pushes and pops
      // stay paired.
      if (!(n.clip->size.x > 0 && n.clip->size.y > 0)) continue;
      draw.PushClip(ToRect(m.ToScreen(*n.clip)));
    }
    e.graphic->Draw(ctx);
    if (n.clip) draw.PopClip();
  }
}

}  // namespace eng
