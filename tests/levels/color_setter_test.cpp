#include <gtest/gtest.h>

#include "engine/render/shape_renderer.h"
#include "levels/color_gen.h"

namespace rf {
namespace {

// A fixed colour is the object's own: its renderers take it before the first
// frame, and a child's renderer keeps what it has.
TEST(ColorSetter, PaintsItsOwnObjectsRenderersOnce) {
  eng::Engine engine;
  engine.log().SetEcho(false);
  const eng::Color own{0.1f, 0.6f, 0.3f, 0.8f};
  const eng::Color child{0.9f, 0.9f, 0.1f, 1};
  eng::GameObject& o = engine.CreateObject("tinted");
  auto& r = o.AddComponent<eng::ShapeRenderer>();
  eng::GameObject& c = engine.CreateObject("child", &o.transform());
  auto& cr = c.AddComponent<eng::ShapeRenderer>();
  cr.SetColor(child);
  o.AddComponent<ColorSetter>().color = own;
  engine.Frame(1.0f / 60);
  EXPECT_EQ(r.GetColor(), own);
  EXPECT_EQ(cr.GetColor(), child);
  // Only before the first frame: a later colour stays.
  r.SetColor(child);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(r.GetColor(), child);
}

}  // namespace
}  // namespace rf
