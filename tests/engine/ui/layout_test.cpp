#include <gtest/gtest.h>

#include "engine/tween/tween.h"
#include "tests/engine/ui/ui_fixture.h"

namespace eng {
namespace {

using testing_ui::kDt;
using testing_ui::UiScene;

void ExpectRect(const UIRect& got, const UIRect& want, const char* what) {
  EXPECT_NEAR(got.min.x, want.min.x, 1e-3f) << what;
  EXPECT_NEAR(got.min.y, want.min.y, 1e-3f) << what;
  EXPECT_NEAR(got.size.x, want.size.x, 1e-3f) << what;
  EXPECT_NEAR(got.size.y, want.size.y, 1e-3f) << what;
}

// A 100 x 50 box whose top-left corner sits 10 right of and 20 below the
// reference screen's top-left corner, on targets of several shapes.
TEST(CanvasScaling, ReferenceRectsLandOnTheTarget) {
  struct Case {
    Vec2 target;
    float scale;
    Vec2 offset;
    UIRect screen;  // top-left origin
  };
  const Case cases[] = {
      {{720, 1280}, 1.0f, {0, 0}, {{10, 20}, {100, 50}}},
      {{1080, 1920}, 1.5f, {0, 0}, {{15, 30}, {150, 75}}},
      {{360, 640}, 0.5f, {0, 0}, {{5, 10}, {50, 25}}},
      // Landscape: height decides, bars at the sides.
      {{1280, 720}, 0.5625f, {437.5f, 0}, {{437.5f + 5.625f, 11.25f}, {56.25f, 28.125f}}},
      // Taller than the reference: bars at top and bottom.
      {{720, 1600}, 1.0f, {0, 160}, {{10, 180}, {100, 50}}},
  };
  UiScene s;
  auto& box = s.Box("box", {100, 50}, {10, -20}, nullptr, {0, 1}, {0, 1});
  for (const Case& c : cases) {
    CanvasMapping m = CanvasMapping::ForTarget(c.target);
    EXPECT_FLOAT_EQ(m.scale, c.scale) << c.target.x << "x" << c.target.y;
    EXPECT_FLOAT_EQ(m.offset.x, c.offset.x) << c.target.x << "x" << c.target.y;
    EXPECT_FLOAT_EQ(m.offset.y, c.offset.y) << c.target.x << "x" << c.target.y;
    ExpectRect(box.GetComponent<RectTransform>()->ScreenRect(c.target), c.screen, "screen rect");
    // And back: the target pixel of the box's centre maps to its canvas centre.
    Vec2 back = m.ToCanvas(m.ToScreen(Vec2{60, 1235}));
    EXPECT_NEAR(back.x, 60, 1e-3f);
    EXPECT_NEAR(back.y, 1235, 1e-3f);
  }
  // Nonsense sizes fall back to the reference screen.
  EXPECT_FLOAT_EQ(CanvasMapping::ForTarget({0, 0}).scale, 1.0f);
  EXPECT_FLOAT_EQ(CanvasMapping::ForTarget({-5, 100}).scale, 1.0f);
}

TEST(RectLayout, AnchorsPivotsSizesAndScale) {
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, position;
    Vec3 scale;
    UIRect world;  // canvas units, y up
  };
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {1, 1, 1}, {{310, 590}, {100, 100}}},
      {"top left", {0, 1}, {0, 1}, {0, 1}, {200, 100}, {20, -30}, {1, 1, 1}, {{20, 1150}, {200, 100}}},
      {"bottom right", {1, 0}, {1, 0}, {1, 0}, {50, 60}, {-10, 10}, {1, 1, 1}, {{660, 10}, {50, 60}}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40}, {0, 0}, {1, 1, 1}, {{20, 20}, {680, 1240}}},
      {"stretched across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 80}, {0, 0}, {1, 1, 1}, {{0, 1200}, {720, 80}}},
      {"scaled about a centre pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {2, 2, 1},
       {{260, 540}, {200, 200}}},
      {"scaled about a corner pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0, 0}, {2, 0.5f, 1},
       {{360, 640}, {200, 50}}},
  };
  for (const Case& c : cases) {
    UiScene s;
    auto& o = s.Box("e", {1, 1});
    auto* rt = o.GetComponent<RectTransform>();
    rt->SetAnchors(c.anchorMin, c.anchorMax);
    rt->pivot = c.pivot;
    rt->sizeDelta = c.sizeDelta;
    rt->SetAnchoredPosition(c.position);
    o.transform().SetLocalScale(c.scale);
    ExpectRect(rt->WorldRect(), c.world, c.what);
  }
}

TEST(RectLayout, ChildrenFollowTheirParentsRectAndScale) {
  UiScene s;
  auto& panel = s.Box("panel", {200, 200});  // (260, 540) .. (460, 740)
  auto& top = s.Box("top", {50, 50}, {0, 0}, &panel, {0.5f, 1}, {0.5f, 1});
  ExpectRect(top.GetComponent<RectTransform>()->WorldRect(), {{335, 690}, {50, 50}}, "top child");
  auto& fill = s.Box("fill", {0, 0}, {}, &panel);
  fill.GetComponent<RectTransform>()->Stretch();
  panel.transform().SetLocalScale({0.5f, 0.5f, 1});
  ExpectRect(fill.GetComponent<RectTransform>()->WorldRect(), {{310, 590}, {100, 100}}, "scaled parent");
  // An object without a RectTransform fills its parent.
  auto& plain = s.engine.CreateObject("plain", &panel.transform());
  ExpectRect(FrameOf(plain).World(), {{310, 590}, {100, 100}}, "plain child");
  // The canvas's own rectangle is the reference screen whatever its transform says.
  s.canvas.transform().SetLocalPosition({50, 50, 0});
  ExpectRect(s.canvas.GetComponent<RectTransform>()->rect(), {{0, 0}, {720, 1280}}, "canvas");
}

// The anchored position is the local position, so a tween of local Y by +200
// lifts the element 200 reference pixels up the screen.
TEST(RectLayout, LocalYTweenRisesOnScreen) {
  UiScene s;
  auto& label = s.Box("label", {300, 60}, {0, -100});
  const Vec2 before = s.ui.ScreenCenter(label);
  EXPECT_NEAR(before.y, 740, 1e-3f);  // 100 below the middle, y down
  Tweens::Of(s.engine).MoveLocalY(label, -100 + 200, 0.3f);
  s.Frames(20);
  const Vec2 after = s.ui.ScreenCenter(label);
  EXPECT_NEAR(after.x, before.x, 1e-3f);
  EXPECT_NEAR(after.y, before.y - 200, 1e-3f);
  EXPECT_NEAR(s.ui.ReferenceCenter(label).y, 540, 1e-3f);
}

TEST(GridLayout, PlacesActiveChildrenInRowsOfCells) {
  UiScene s;
  // 400 x 300 panel with its top-left corner at canvas (100, 1000).
  auto& panel = s.Box("grid", {400, 300}, {100, -280}, nullptr, {0, 1}, {0, 1});
  auto& grid = panel.AddComponent<GridLayout>();
  grid.cellSize = {100, 50};
  grid.spacing = {10, 20};
  grid.columns = 3;
  grid.padding.left = 5;
  grid.padding.top = 7;
  std::vector<GameObject*> kids;
  for (int i = 0; i < 6; ++i) kids.push_back(&s.Box("cell" + std::to_string(i), {1, 1}, {}, &panel));
  kids[1]->SetActive(false);  // takes no cell
  kids[4]->GetComponent<RectTransform>()->pivot = {0, 0};  // pivots are kept
  grid.Apply();
  struct Want {
    int child;
    Vec2 topLeft;
  };
  const Want wants[] = {{0, {105, 993}}, {2, {215, 993}}, {3, {325, 993}}, {4, {105, 923}}, {5, {215, 923}}};
  for (const Want& w : wants) {
    UIRect r = kids[static_cast<std::size_t>(w.child)]->GetComponent<RectTransform>()->WorldRect();
    EXPECT_NEAR(r.min.x, w.topLeft.x, 1e-3f) << "child " << w.child;
    EXPECT_NEAR(r.yMax(), w.topLeft.y, 1e-3f) << "child " << w.child;
    EXPECT_NEAR(r.size.x, 100, 1e-3f);
    EXPECT_NEAR(r.size.y, 50, 1e-3f);
  }
  // With no column count the width decides: (400 - 5 + 10) / 110 = 3.
  grid.columns = 0;
  EXPECT_EQ(grid.ColumnCount(), 3);
}

}  // namespace
}  // namespace eng
