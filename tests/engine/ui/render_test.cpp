/*
 * Draws a small UI tree through the software renderer into a 360 x 640 target and checks single
 * pixels of the result. The renderer is installed before the tree is built, and each Draw must
 * come before the ReadPixels that looks at it. Pixel unpacks one packed word into channels, and
 * Near compares them with a tolerance so that small rounding differences do not fail a probe. The
 * checks of the label and the pressed tint come last, because they run only where a font is
 * installed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/render_system.h"
#include "tests/engine/ui/ui_fixture.h"

namespace eng {
namespace {

struct Rgb {
  int r, g, b;
};
// Red sits in bits 16 to 23, green in 8 to 15 and blue in the lowest eight; the top byte is
// ignored. Rows run from the top, so with w = 360 the point (25, 25) is index 25 * 360 + 25 =
// 9025. The index is not checked: x and y must lie inside the buffer.
Rgb Pixel(const std::vector<std::uint32_t>& px, int w, int x, int y) {
  const std::uint32_t p = px[static_cast<std::size_t>(y * w + x)];
  return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}
::testing::AssertionResult Near(Rgb got, Rgb want, int tol = 8) {
  // Each channel is judged on its own: with the default tolerance 247 still passes for 255, 246
  // does not.
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r
                                       << "," << want.g << "," << want.b << ")";
}

// A half-size target (scale 0.5): a rounded red button with a white label and
// a green disc filled a quarter of the way round from twelve o'clock.
TEST(UiRender, ButtonWithTextAndQuarterRadialImage) {
  Engine engine;
  engine.log().SetEcho(false);
  RenderOptions o;
  o.target = RenderTarget::Software;
  o.width = 360;
  o.height = 640;
  auto rs = RenderSystem::Install(engine, o);
  ASSERT_TRUE(rs);
  UISystem& ui = UISystem::Of(engine);
  auto& canvas = testing_ui::UiScene::MakeCanvas(engine, "Canvas", 0);

  // Canvas centre (360, 440): screen x 105..255, y 390..450.
  auto& play = engine.CreateObject("play", &canvas.transform());
  play.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {300, 120}, {0, -200});
  auto& face = play.AddComponent<Image>();
  face.color = {1, 0, 0, 1};
  face.shape = Image::Shape::RoundedRectangle;
  face.cornerRadius = 20;
  play.AddComponent<Button>();
  auto& label = engine.CreateObject("label", &play.transform());
  label.AddComponent<RectTransform>().Stretch();
  auto& text = label.AddComponent<Text>("Play");
  text.fontSize = 48;
  text.bold = true;

  // Canvas centre (360, 940): screen centre (180, 170), radius 50.
  auto& dial = engine.CreateObject("dial", &canvas.transform());
  dial.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {200, 200}, {0, 300});
  auto& ring = dial.AddComponent<Image>();
  ring.color = {0, 1, 0, 1};
  ring.shape = Image::Shape::Circle;
  ring.fillMethod = Image::FillMethod::Radial360;
  // The probes sit 25 pixels from the centre both ways, one in each quarter, so a wrong start
  // angle or direction lights the wrong one.
  ring.fillAmount = 0.25f;

  // A 2 x 2 blue pixel buffer stretched over the top-left 50 x 50 pixels.
  auto& raw = engine.CreateObject("raw", &canvas.transform());
  raw.AddComponent<RectTransform>().Place({0, 1}, {100, 100}, {0, 0}, {0, 1});
  std::vector<std::uint8_t> blue;
  // Each pass appends one opaque pixel of four bytes, 16 bytes in all for 2 x 2.
  for (int i = 0; i < 4; ++i) blue.insert(blue.end(), {0, 0, 255, 255});
  raw.AddComponent<RawImage>().SetPixels(2, 2, blue);

  rs->Draw();
  const std::vector<std::uint32_t> px = rs->ReadPixels();
  // Guards the unchecked indices of the probes below.
  ASSERT_EQ(px.size(), 360u * 640u);
  const std::string dir = std::string(RINGFALL_BINARY_DIR) + "/ui_test_out";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(rs->SaveScreenshot(dir + "/ui_render.png"));

  const Rgb red{255, 0, 0}, green{0, 255, 0}, black{0, 0, 0};
  struct Probe {
    const char* what;
    int x, y;
    Rgb want;
  };
  // (106, 391) is one pixel in from the button's corner, so it is black only if the corner is cut.
  // (225, 125) lies in the filled quarter and inside the dial's square, but about 64 pixels from
  // the centre, beyond the radius of 50.
  const Probe probes[] = {
      {"button, left of the label", 112, 420, red},
      {"button, right of the label", 248, 420, red},
      {"button's rounded corner", 106, 391, black},
      {"outside the button", 100, 420, black},
      {"dial, top right quarter", 205, 145, green},
      {"dial, top left", 155, 145, black},
      {"dial, bottom right", 205, 195, black},
      {"dial, bottom left", 155, 195, black},
      {"dial, outside the disc", 225, 125, black},
      {"raw image", 25, 25, {0, 0, 255}},
      {"beside the raw image", 55, 25, black},
  };
  for (const Probe& p : probes) EXPECT_TRUE(Near(Pixel(px, 360, p.x, p.y), p.want)) << p.what;

  // Skipping leaves the test here, so the pressed tint below goes unchecked too.
  if (!rs->text().hasFont()) GTEST_SKIP() << "no font installed";
  int bright = 0;
  // The window is 100 x 50 pixels around the button's centre. The bare red face cannot count, as
  // its green and blue are near zero.
  for (int y = 395; y < 445; ++y)
    for (int x = 130; x < 230; ++x) {
      Rgb c = Pixel(px, 360, x, y);
      if (c.r > 220 && c.g > 220 && c.b > 220) ++bright;
    }
  EXPECT_GT(bright, 40) << "the label is drawn over the button";

  // The pressed tint darkens the face.
  ui.HandleTouch(testing_ui::At({180, 420}, TouchPhase::Began));
  // px still holds the first frame, so the tint shows only after another draw and read.
  rs->Draw();
  // Left of the label, where no white text can mix into the face's red.
  Rgb pressed = Pixel(rs->ReadPixels(), 360, 112, 420);
  EXPECT_LT(pressed.r, 230);
  EXPECT_GT(pressed.r, 150);
}

}  // namespace
}  // namespace eng
