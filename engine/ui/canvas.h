#pragma once
// The layout space of the user interface: canvases, rectangles, groups.
//
// Canvas units are the pixels of a 720 x 1280 portrait reference screen with
// x to the right and y UP, origin at the canvas's bottom-left corner. y up is
// what lets a tween of an element's local Y by +200 carry it up the screen.
// The reference screen is scaled uniformly onto the render target by
// min(w / 720, h / 1280) and centred, so on a target of another shape the
// layout keeps its shape and bars show at the sides (or top and bottom).
//
// An element's anchored position IS its transform's local position (x, y):
// the engine's tweens (MoveLocal, MoveLocalY, Scale) animate UI elements with
// no special case. Local scale scales an element about its pivot, children
// included. Rotation is ignored by the UI.
#include <string>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace eng {

inline constexpr float kReferenceWidth = 720.0f;
inline constexpr float kReferenceHeight = 1280.0f;

// An axis-aligned rectangle. In canvas units `min` is the bottom-left corner;
// in target pixels (y down) it is the top-left corner.
struct UIRect {
  Vec2 min;
  Vec2 size;
  constexpr float xMax() const { return min.x + size.x; }
  constexpr float yMax() const { return min.y + size.y; }
  constexpr Vec2 center() const { return {min.x + size.x * 0.5f, min.y + size.y * 0.5f}; }
  constexpr bool Contains(Vec2 p) const {
    return p.x >= min.x && p.x <= xMax() && p.y >= min.y && p.y <= yMax();
  }
  constexpr bool operator==(const UIRect&) const = default;
};

// Reference screen to render target.
struct CanvasMapping {
  float scale = 1;
  Vec2 offset{};  // target pixel of the canvas's top-left corner
  Vec2 targetSize{kReferenceWidth, kReferenceHeight};

  // Bad sizes (zero, negative, not finite) fall back to the reference size.
  static CanvasMapping ForTarget(Vec2 targetPixels);

  Vec2 ToScreen(Vec2 canvasPoint) const {
    return {offset.x + canvasPoint.x * scale, offset.y + (kReferenceHeight - canvasPoint.y) * scale};
  }
  Vec2 ToCanvas(Vec2 screenPoint) const {
    return {(screenPoint.x - offset.x) / scale, kReferenceHeight - (screenPoint.y - offset.y) / scale};
  }
  UIRect ToScreen(const UIRect& canvasRect) const;
};

// Reference pixels as scenarios write them (origin top left, y down).
constexpr Vec2 ReferenceToCanvas(Vec2 reference) { return {reference.x, kReferenceHeight - reference.y}; }
constexpr Vec2 CanvasToReference(Vec2 canvas) { return {canvas.x, kReferenceHeight - canvas.y}; }

// The root of a user-interface tree. A canvas always spans the whole
// reference screen, whatever its own transform says. Root canvases (no canvas
// above them) draw in ascending sortOrder, ties in creation order, later ones
// over earlier ones; a canvas inside another draws as part of that tree.
class Canvas : public Component {
 public:
  int sortOrder = 0;
  // The root canvas of obj's tree (the topmost Canvas above it), or nullptr.
  static Canvas* RootOf(const GameObject& obj);
};

// Layout of an element within its parent's rectangle.
class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};  // fraction of the own rectangle that sits on the anchored position
  Vec2 sizeDelta{100, 100};  // size beyond the span of the anchors

  Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 p);  // keeps local z
  void SetAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Fills the parent: anchors 0..1, no size delta, centred.
  void Stretch();
  // A fixed-size box at one anchor point.
  void Place(Vec2 anchor, Vec2 size, Vec2 position, Vec2 pivotFraction = {0.5f, 0.5f});

  // Own rectangle in own units before scale; `min` is relative to the pivot.
  UIRect rect() const;
  // In canvas units, scale applied.
  UIRect WorldRect() const;
  // In target pixels for a target of this size.
  UIRect ScreenRect(Vec2 targetPixels) const;
};

// Multiplies the alpha of its subtree; can switch the subtree's controls off
// or let touches pass through it.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Where an element stands: canvas = origin + local * scale (per axis).
struct UIFrame {
  Vec2 origin{};
  Vec2 scale{1, 1};
  UIRect local{{0, 0}, {kReferenceWidth, kReferenceHeight}};
  UIRect World() const {
    return {{origin.x + local.min.x * scale.x, origin.y + local.min.y * scale.y},
            {local.size.x * scale.x, local.size.y * scale.y}};
  }
};

// The frame of a whole reference screen (a canvas, or an object outside any).
UIFrame RootFrame();
// The frame of obj given its parent's; objects without a RectTransform fill
// their parent, offset by their local position.
UIFrame ChildFrame(const UIFrame& parent, const GameObject& obj);
// Walks up from obj.
UIFrame FrameOf(const GameObject& obj);

// What the CanvasGroups from obj up to its root say.
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject& obj);

// The RectTransform of obj, added when missing.
RectTransform& EnsureRectTransform(GameObject& obj);

// A new user-interface object under parent, placed by anchor, size and
// position (see RectTransform::Place), or covering the whole parent.
GameObject& CreateUiObject(Engine& engine, const std::string& name, GameObject& parent, Vec2 anchor, Vec2 size,
                           Vec2 position);
GameObject& CreateStretchedUiObject(Engine& engine, const std::string& name, GameObject& parent);

}  // namespace eng
