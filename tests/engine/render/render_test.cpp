#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/draw2d.h"
#include "engine/render/geometry.h"
#include "engine/render/render_system.h"
#include "engine/render/shape_renderer.h"

namespace eng {
namespace {

struct Rgb {
  int r, g, b;
};
Rgb Unpack(std::uint32_t p) {
  return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}
::testing::AssertionResult Near(Rgb got, Rgb want, int tol = 3) {
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want ("
                                       << want.r << "," << want.g << "," << want.b << ")";
}

std::string OutDir() {
  std::string d = std::string(RINGFALL_BINARY_DIR) + "/render_test_out";
  std::filesystem::create_directories(d);
  return d;
}

constexpr Color kBackground{0.1f, 0.1f, 0.1f, 1};
constexpr Rgb kBackgroundRgb{26, 26, 26};

// A headless engine with a small target, its camera 10 units above the
// ground looking down with a 90 degree view: 10 pixels per ground unit.
struct Headless {
  Engine engine;
  std::shared_ptr<RenderSystem> rs;
  Camera* camera = nullptr;

  explicit Headless(int w = 200, int h = 200, FontFiles fonts = {}, RenderTarget target = RenderTarget::Offscreen) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine.log().SetEcho(false);
    RenderOptions o;
    o.target = target;
    o.width = w;
    o.height = h;
    o.fonts = std::move(fonts);
    rs = RenderSystem::Install(engine, o);
    if (rs) rs->clearColor = kBackground;
    auto& cam = engine.CreateObject("Main Camera");
    cam.transform().SetPosition({0, 10, 0});
    cam.transform().SetEulerAngles({90, 0, 0});
    camera = &cam.AddComponent<Camera>();
    camera->isMain = true;
    camera->fieldOfView = 90;
  }

  ShapeRenderer& Shape(Vec3 pos, Color c, Vec3 euler = {}) {
    auto& o = engine.CreateObject("shape");
    o.transform().SetPosition(pos);
    o.transform().SetEulerAngles(euler);
    auto& s = o.AddComponent<ShapeRenderer>();
    s.SetColor(c);
    return s;
  }

  Rgb At(const std::vector<std::uint32_t>& px, Vec3 world) const {
    Vec3 s = camera->WorldToScreenPoint(world);
    int x = static_cast<int>(std::floor(s.x)), y = static_cast<int>(std::floor(s.y));
    return At(px, x, y);
  }
  Rgb At(const std::vector<std::uint32_t>& px, int x, int y) const {
    return Unpack(px[static_cast<std::size_t>(y * rs->width() + x)]);
  }
};

// The scene of the pixel checks, laid out on the 20 x 20 visible ground.
void BuildScene(Headless& h) {
  h.Shape({0, 0, 0}, {1, 0, 0}).SetRingSegment(6, 9, -20, 20);  // at the top of the screen
  h.Shape({5, 0, -5}, {0, 1, 0}).SetDisc(2.05f, 64);           // its right edge mid-pixel
  const Vec2 square[4] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
  h.Shape({-5, 0, -5}, {0, 0, 1, 0.5f}).SetPolygon(square);
  // A bar 1 wide and 8 deep, turned a quarter: it lies along x.
  h.Shape({0, 0, -9}, {1, 1, 1}, {0, 90, 0}).SetRectangle(1, 8);
  // Created first but higher: drawn over the later, lower square.
  h.Shape({-5, 0.5f, 5}, {1, 1, 0}).SetDisc(1.5f);
  h.Shape({-5, 0, 5}, {1, 0, 1}).SetRectangle(3, 3);
}

TEST(RenderSystem, ScenePixels) {
  Headless h;
  ASSERT_TRUE(h.rs);
  BuildScene(h);
  h.rs->Draw();
  auto px = h.rs->ReadPixels();
  ASSERT_EQ(px.size(), 200u * 200u);

  struct Case {
    const char* what;
    Vec3 world;
    Rgb want;
  } cases[] = {
      {"ring segment", {0, 0, 7.5f}, {255, 0, 0}},
      {"ring's inner side", {0, 0, 5}, kBackgroundRgb},
      {"beyond the segment's end angle", {4.5f, 0, 6}, kBackgroundRgb},
      {"disc", {5, 0, -5}, {0, 255, 0}},
      {"half-transparent blue over the background", {-5, 0, -5}, {13, 13, 140}},
      {"bar along x after its turn", {3.5f, 0, -9}, {255, 255, 255}},
      {"not along z", {0, 0, -6}, kBackgroundRgb},
      {"higher disc over the later square", {-5, 0.5f, 5}, {255, 255, 0}},
      {"square's corner outside the disc", {-3.7f, 0, 3.7f}, {255, 0, 255}},
      {"empty ground", {5, 0, 2}, kBackgroundRgb},
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(h.At(px, c.world), c.want, 3)) << c.what;

  // The disc's right edge passes through the middle of pixel (170, 150): the
  // fringe leaves it part green, part background.
  Rgb edge = h.At(px, 170, 150);
  EXPECT_GT(edge.g, 80);
  EXPECT_LT(edge.g, 200);
  EXPECT_TRUE(Near(h.At(px, 168, 150), {0, 255, 0}, 3));
  EXPECT_TRUE(Near(h.At(px, 172, 150), kBackgroundRgb, 3));
}

TEST(RenderSystem, SameSceneGivesIdenticalBytes) {
  std::vector<std::uint32_t> first, second;
  for (auto* out : {&first, &second}) {
    Headless h;
    ASSERT_TRUE(h.rs);
    BuildScene(h);
    h.rs->Draw();
    *out = h.rs->ReadPixels();
  }
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second);
}

TEST(RenderSystem, HeadlessDrawsOnlyWhenRequested) {
  Headless h(64, 64);
  ASSERT_TRUE(h.rs);
  h.engine.Frame(1.0f / 60);
  EXPECT_EQ(h.rs->framesDrawn(), 0u);
  h.rs->RequestDraw();
  h.engine.Frame(1.0f / 60);
  EXPECT_EQ(h.rs->framesDrawn(), 1u);
  EXPECT_FALSE(h.rs->drawRequested);
  h.engine.Frame(1.0f / 60);
  EXPECT_EQ(h.rs->framesDrawn(), 1u);
}

TEST(RenderSystem, ScreenshotIsReadablePng) {
  Headless h;
  ASSERT_TRUE(h.rs);
  BuildScene(h);
  h.rs->RequestDraw();
  h.engine.Frame(1.0f / 60);
  auto px = h.rs->ReadPixels();
  std::string path = OutDir() + "/scene.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(h.rs->SaveScreenshot(path));

  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> img(IMG_Load(path.c_str()), SDL_FreeSurface);
  ASSERT_TRUE(img) << IMG_GetError();
  ASSERT_EQ(img->w, 200);
  ASSERT_EQ(img->h, 200);
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgb(
      SDL_ConvertSurfaceFormat(img.get(), SDL_PIXELFORMAT_XRGB8888, 0), SDL_FreeSurface);
  ASSERT_TRUE(rgb);
  for (auto [x, y] : {std::pair{100, 25}, {150, 150}, {50, 150}, {5, 5}}) {
    auto* row = static_cast<const std::uint32_t*>(rgb->pixels) + y * (rgb->pitch / 4);
    EXPECT_EQ(row[x] | 0xFF000000u, px[static_cast<std::size_t>(y * 200 + x)]) << x << "," << y;
  }

  Headless none(8, 8);
  ASSERT_TRUE(none.rs);
  EXPECT_FALSE(none.rs->SaveScreenshot("/nonexistent-dir/x.png"));
}

// A target started when drawn keeps its size and overlays from the start but
// makes no SDL renderer until a frame is due; then it draws as any other.
TEST(RenderSystem, TargetStartedWhenDrawnWaitsForTheFirstDraw) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  for (auto target : {RenderTarget::Offscreen, RenderTarget::Software}) {
    SCOPED_TRACE(ToString(target));
    Engine engine;
    engine.log().SetEcho(false);
    RenderOptions o;
    o.target = target;
    o.width = 40;
    o.height = 30;
    o.startWhenDrawn = true;
    auto rs = RenderSystem::Install(engine, o);
    ASSERT_TRUE(rs);
    rs->clearColor = kBackground;
    int overlayCalls = 0;
    rs->AddOverlay([&](Draw2D& d) {
      ++overlayCalls;
      d.FillRect({10, 10, 20, 10}, Color{1, 0, 0, 1});
    });
    for (int i = 0; i < 3; ++i) engine.Frame(1.0f / 60);
    EXPECT_FALSE(rs->started());
    EXPECT_EQ(rs->width(), 40);
    EXPECT_EQ(rs->height(), 30);
    EXPECT_EQ(rs->rendererName(), "no");
    EXPECT_EQ(overlayCalls, 0);

    rs->RequestDraw();
    engine.Frame(1.0f / 60);
    EXPECT_TRUE(rs->started());
    EXPECT_EQ(overlayCalls, 1);
    auto px = rs->ReadPixels();
    ASSERT_EQ(px.size(), 40u * 30u);
    EXPECT_TRUE(Near(Unpack(px[15 * 40 + 20]), {255, 0, 0}));
    EXPECT_TRUE(Near(Unpack(px[2 * 40 + 2]), kBackgroundRgb));
  }
}

TEST(Camera, AxesAndRoundTrip) {
  Engine engine;
  engine.log().SetEcho(false);
  auto& obj = engine.CreateObject("cam");
  obj.transform().SetPosition({0, 30, 0});
  obj.transform().SetEulerAngles({90, 0, 0});
  auto& cam = obj.AddComponent<Camera>();
  EXPECT_EQ(Camera::main(engine), &cam);
  EXPECT_EQ(cam.pixelSize(), (Vec2{720, 1280}));  // the reference without a render system

  Vec3 centre = cam.WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 360, 1e-3);
  EXPECT_NEAR(centre.y, 640, 1e-3);
  EXPECT_NEAR(centre.z, 30, 1e-4);
  Vec3 right = cam.WorldToScreenPoint({1, 0, 0}), up = cam.WorldToScreenPoint({0, 0, 1});
  EXPECT_GT(right.x, centre.x + 1);
  EXPECT_NEAR(right.y, centre.y, 1e-3);
  EXPECT_LT(up.y, centre.y - 1);
  EXPECT_NEAR(up.x, centre.x, 1e-3);
  // Higher reads nearer: the same offset spans more pixels.
  Vec3 highRight = cam.WorldToScreenPoint({1, 5, 0}), high = cam.WorldToScreenPoint({0, 5, 0});
  EXPECT_GT(highRight.x - high.x, right.x - centre.x);

  for (Vec2 s : {Vec2{0, 0}, Vec2{720, 1280}, Vec2{100.5f, 900.25f}, Vec2{360, 640}}) {
    Ray ray = cam.ScreenPointToRay(s);
    EXPECT_NEAR(ray.direction.Length(), 1, 1e-5);
    float t = -ray.origin.y / ray.direction.y;  // down to the ground
    Vec3 back = cam.WorldToScreenPoint(ray.GetPoint(t));
    EXPECT_NEAR(back.x, s.x, 1e-2);
    EXPECT_NEAR(back.y, s.y, 1e-2);
    Vec3 onNear = cam.WorldToScreenPoint(ray.origin);
    EXPECT_NEAR(onNear.z, cam.nearClipPlane, 1e-4);
  }
  Vec3 w{3, 1, -7};
  Vec3 s = cam.WorldToScreenPoint(w);
  Vec3 again = cam.ScreenToWorldPoint(s);
  EXPECT_NEAR(Distance(again, w), 0, 1e-3);

  // The camera is read afresh every time (the game shakes it).
  obj.transform().SetPosition({1, 30, 0});
  EXPECT_NEAR(cam.WorldToScreenPoint({1, 0, 0}).x, 360, 1e-3);

  // A camera marked main wins over an earlier unmarked one.
  auto& other = engine.CreateObject("other");
  auto& tagged = other.AddComponent<Camera>();
  tagged.isMain = true;
  EXPECT_EQ(Camera::main(engine), &tagged);
  tagged.SetEnabled(false);
  EXPECT_EQ(Camera::main(engine), &cam);
}

TEST(ShapeRenderer, IsVisibleTo) {
  Headless h(200, 200);
  ASSERT_TRUE(h.rs);
  struct Case {
    const char* what;
    Vec3 pos;
    bool visible;
  } cases[] = {
      {"centre", {0, 0, 0}, true},
      {"poking in from the left", {-10.5f, 0, 0}, true},
      {"far right", {40, 0, 0}, false},
      {"far below the bottom edge", {0, 0, -40}, false},
      {"behind the camera", {0, 20, 0}, false},
  };
  for (const auto& c : cases) {
    auto& s = h.Shape(c.pos, {1, 1, 1});
    s.SetDisc(1);
    EXPECT_EQ(s.IsVisibleTo(*h.camera), c.visible) << c.what;
  }
  auto& empty = h.Shape({0, 0, 0}, {1, 1, 1});
  EXPECT_FALSE(empty.IsVisibleTo(*h.camera));
}

TEST(Draw2D, ShapesInScreenPixels) {
  Headless h(200, 200);
  ASSERT_TRUE(h.rs);
  h.rs->AddOverlay([](Draw2D& d) {
    d.FillRect({10, 10, 80, 40}, {1, 0, 0}, 12);        // rounded
    d.FillRadial({110, 10, 80, 80}, 0.25f, {0, 1, 0});  // top-right quarter
    d.FillRadialRing({50, 150}, 20, 40, 0.5f, {0, 0, 1});  // right half of a ring
    d.PushClip({100, 100, 50, 100});
    d.FillRect({100, 100, 100, 100}, {1, 1, 1});  // only its left half shows
    d.PopClip();
  });
  h.rs->Draw();
  auto px = h.rs->ReadPixels();
  struct Case {
    const char* what;
    int x, y;
    Rgb want;
  } cases[] = {
      {"rounded rect centre", 50, 30, {255, 0, 0}},
      {"its straight edge", 50, 11, {255, 0, 0}},
      {"its cut corner", 11, 11, kBackgroundRgb},
      {"radial top right", 170, 30, {0, 255, 0}},
      {"radial top left", 130, 30, kBackgroundRgb},
      {"radial bottom right", 170, 70, kBackgroundRgb},
      {"ring right", 80, 150, {0, 0, 255}},
      {"ring left", 20, 150, kBackgroundRgb},
      {"ring hole", 52, 150, kBackgroundRgb},
      {"inside the clip", 120, 150, {255, 255, 255}},
      {"clipped away", 175, 150, kBackgroundRgb},
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(h.At(px, c.x, c.y), c.want, 3)) << c.what;
}

// A translucent fill must cover each pixel once: a second blend along an
// inner triangle edge shows as a dotted line across a pill or a badge.
TEST(Draw2D, TranslucentFillsBlendEveryPixelOnce) {
  struct Case {
    const char* what;
    Rect r;
    float radius;
  } cases[] = {
      {"pill", {20, 20, 320, 96}, 48},
      {"badge", {40, 140, 160, 48}, 24},
      {"card", {20, 200, 300, 90}, 28},
      {"square", {220, 140, 120, 50}, 0},
  };
  Headless h(360, 300);
  ASSERT_TRUE(h.rs);
  const Color fill{1, 1, 1, 0.18f};
  h.rs->AddOverlay([&](Draw2D& d) {
    for (const auto& c : cases) d.FillRect(c.r, fill, c.radius);
  });
  h.rs->Draw();
  auto px = h.rs->ReadPixels();
  const Rgb want{67, 67, 67};  // 0.18 white over the background
  for (const auto& c : cases) {
    int stray = 0;
    // Inside the straight middle, two pixels in from every edge.
    float inset = std::max(c.radius, 2.0f);
    for (int y = static_cast<int>(c.r.y) + 2; y < static_cast<int>(c.r.y + c.r.h) - 2; ++y)
      for (int x = static_cast<int>(c.r.x + inset); x < static_cast<int>(c.r.x + c.r.w - inset); ++x)
        if (!Near(h.At(px, x, y), want, 2)) ++stray;
    EXPECT_EQ(stray, 0) << c.what;
  }
}

// A busy frame reaches the driver in several parts: nothing is lost or
// drawn out of turn across them.
TEST(Draw2D, ABusyFrameKeepsPaintersOrderAcrossItsParts) {
  Headless h(120, 120);
  ASSERT_TRUE(h.rs);
  const Color colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  constexpr int kLayers = 300;
  h.rs->AddOverlay([&](Draw2D& d) {
    d.FillRect({0, 0, 120, 120}, {1, 1, 0});  // the first layer shows round the edge
    for (int i = 0; i < kLayers; ++i) d.FillRect({10, 10, 100, 100}, colours[i % 3], 30);
    d.FillRect({40, 40, 40, 40}, {1, 1, 1, 0.5f});  // blended over the last layer only
  });
  h.rs->Draw();
  ASSERT_GT(h.rs->lastVertices(), 3 * 4096u) << "too few vertices to be sent in parts";
  auto px = h.rs->ReadPixels();
  EXPECT_TRUE(Near(h.At(px, 4, 60), Rgb{255, 255, 0}, 0));
  EXPECT_TRUE(Near(h.At(px, 25, 60), Rgb{0, 0, 255}, 0));  // the last layer, 299, is blue
  EXPECT_TRUE(Near(h.At(px, 60, 60), Rgb{128, 128, 255}, 2));
}

// An opaque fill over the whole target before anything else is drawn is the
// frame's background; whatever only nearly covers it, or comes after other
// drawing, or is clipped, holed or translucent, is still drawn over the clear.
TEST(Draw2D, BackgroundOverTheWholeTarget) {
  const Color red{1, 0, 0}, blue{0, 0, 1};
  const Rgb redRgb{255, 0, 0}, blueRgb{0, 0, 255};
  struct Probe {
    int x, y;
    Rgb want;
  };
  struct Case {
    const char* what;
    std::function<void(Draw2D&)> draw;
    std::vector<Probe> probes;
  } cases[] = {
      {"covers it, then a square on top",
       [&](Draw2D& d) {
         d.FillRect({-10, -10, 120, 120}, red);
         d.FillRect({40, 40, 20, 20}, blue);
       },
       {{0, 0, redRgb}, {99, 99, redRgb}, {50, 50, blueRgb}, {35, 50, redRgb}}},
      {"a column left out", [&](Draw2D& d) { d.FillRect({2, -10, 120, 120}, red); },
       {{0, 50, kBackgroundRgb}, {50, 50, redRgb}}},
      {"a round corner left out", [&](Draw2D& d) { d.FillRect({-1, -1, 102, 102}, red, 30); },
       {{0, 0, kBackgroundRgb}, {50, 50, redRgb}, {50, 0, redRgb}}},
      {"after something translucent",
       [&](Draw2D& d) {
         d.FillRect({0, 0, 30, 30}, {1, 1, 1, 0.5f});
         d.FillRect({-10, -10, 120, 120}, blue);
       },
       {{10, 10, blueRgb}, {80, 80, blueRgb}}},
      {"a ring's hole", [&](Draw2D& d) { d.FillRadialRing({50, 50}, 10, 200, 1, red); },
       {{50, 50, kBackgroundRgb}, {5, 5, redRgb}}},
      {"inside a clip",
       [&](Draw2D& d) {
         d.PushClip({0, 0, 50, 100});
         d.FillRect({-10, -10, 120, 120}, red);
         d.PopClip();
       },
       {{25, 50, redRgb}, {75, 50, kBackgroundRgb}}},
      {"translucent", [&](Draw2D& d) { d.FillRect({-10, -10, 120, 120}, {1, 1, 1, 0.5f}); },
       {{50, 50, {141, 141, 141}}}},
  };
  for (auto target : {RenderTarget::Offscreen, RenderTarget::Software})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(ToString(target)) + ": " + c.what);
      Headless h(100, 100, {}, target);
      ASSERT_TRUE(h.rs);
      h.rs->AddOverlay(c.draw);
      h.rs->Draw();
      auto px = h.rs->ReadPixels();
      for (const auto& p : c.probes) EXPECT_TRUE(Near(h.At(px, p.x, p.y), p.want, 2)) << p.x << "," << p.y;
    }
}

// Circles with a fixed segment count still follow their size on screen: a
// small count on a large target must not show flat sides.
TEST(ShapeRenderer, CirclesStayRoundAtAnySize) {
  for (int size : {200, 800}) {
    Headless h(size, size);
    ASSERT_TRUE(h.rs);
    h.Shape({0, 0, 0}, {1, 1, 1}).SetDisc(8, 12);
    h.Shape({0, 0.1f, 0}, {0, 0, 0}).SetRingSegment(5, 6, 0, 360, 16);
    h.rs->Draw();
    auto px = h.rs->ReadPixels();
    float ppu = static_cast<float>(size) / 20.0f;  // pixels per ground unit
    // Points just inside each edge, halfway between where a coarse polygon's
    // corners would be, must still be the shape's colour.
    for (float deg = 0; deg < 360; deg += 7.5f) {
      float a = deg * kDegToRad;
      auto at = [&](float r) { return h.At(px, Vec3{std::sin(a) * r, 0, std::cos(a) * r}); };
      float in = 1.5f / ppu;  // a pixel and a half inside
      EXPECT_TRUE(Near(at(8 - in), {255, 255, 255}, 3)) << size << " disc at " << deg;
      EXPECT_TRUE(Near(at(6 - in), {0, 0, 0}, 3)) << size << " ring at " << deg;
    }
  }
}

// A large fixed count gives way once the size on screen is known: a rim of
// 160 segments drawn 120 pixels across needs far fewer, each one six thin
// triangles for the rasteriser; drawn 16 times larger it gets more again.
TEST(ShapeRenderer, FixedCountsGiveWayToTheSizeOnScreen) {
  const std::size_t asked = 160 * 18;  // fill and fringes of both edges, three vertices a triangle
  std::size_t small = 0;
  for (int size : {200, 3200}) {
    Headless h(size, size);
    ASSERT_TRUE(h.rs);
    h.Shape({0, 0, 0}, {1, 1, 1}).SetRingSegment(5.75f, 6, 0, 360, 160);
    h.rs->Draw();
    if (size == 200) {
      small = h.rs->lastVertices();
      EXPECT_LT(small, asked / 2);
    } else {
      EXPECT_GT(h.rs->lastVertices(), 3 * small);
    }
  }
}

int CountNonBackground(const Headless& h, const std::vector<std::uint32_t>& px) {
  int n = 0;
  for (int y = 0; y < h.rs->height(); ++y)
    for (int x = 0; x < h.rs->width(); ++x)
      if (!Near(h.At(px, x, y), kBackgroundRgb, 0)) ++n;
  return n;
}

// Outlines sized for the screen put their corners outside the circle and
// their chords' midpoints inside by the same amount: no point strays more than
// a fifth of a pixel, with about a third fewer segments than corners on it.
TEST(Geometry, StraddlingOutlinesStayWithinAFifthOfAPixel) {
  for (float r : {2.0f, 12.0f, 40.0f, 120.0f, 350.0f, 2000.0f}) {
    int n = CircleSegments(r, 0.4f);
    float half = 180.0f / static_cast<float>(n) * kDegToRad;
    float corners = StraddlingRadius(r, 360.0f / static_cast<float>(n));
    EXPECT_LE(corners - r, 0.2001f) << r;
    EXPECT_LE(r - corners * std::cos(half), 0.2001f) << r;
    EXPECT_GE(corners, r) << r;
    if (r >= 40) {
      EXPECT_LE(n * 4, CircleSegments(r) * 3) << r;
    }
  }
}

TEST(Text, DrawsAndMeasures) {
  Headless h(200, 100);
  ASSERT_TRUE(h.rs);
  ASSERT_TRUE(h.rs->text().hasFont());
  Vec2 size;
  h.rs->AddOverlay([&](Draw2D& d) {
    size = d.MeasureText("Level 12 — é", 24);
    d.DrawText("Level 12 — é", 24, {1, 1, 1}, {0, 0, 200, 100}, HAlign::Centre, FontStyle::Bold);
  });
  h.rs->Draw();
  auto px = h.rs->ReadPixels();
  EXPECT_GT(size.x, 60);
  EXPECT_GT(size.y, 20);
  EXPECT_GT(CountNonBackground(h, px), 100);
  // Centred: nothing at the far left or right columns.
  for (int y = 0; y < 100; ++y) {
    EXPECT_TRUE(Near(h.At(px, 2, y), kBackgroundRgb, 0));
    EXPECT_TRUE(Near(h.At(px, 197, y), kBackgroundRgb, 0));
  }
  h.rs->Draw();  // a second frame draws from the cache
  EXPECT_EQ(h.rs->text().size(), 1u);
}

// Sizes and styles share a face each, set to the size asked for: asking for
// one in between must not leak into the next.
TEST(Text, SizesAndStylesAskedInTurnMeasureAsAlone) {
  Headless h(200, 100);
  ASSERT_TRUE(h.rs);
  TextCache& t = h.rs->text();
  const Vec2 small = t.Measure("Level 12", 20, FontStyle::Regular);
  const Vec2 large = t.Measure("Level 12", 40, FontStyle::Regular);
  const Vec2 bold = t.Measure("Level 12", 20, FontStyle::Bold);
  const Vec2 again = t.Measure("Level 34", 20, FontStyle::Regular);  // a new string: not remembered
  EXPECT_EQ(again.x, small.x);  // the digits are all as wide
  EXPECT_EQ(again.y, small.y);
  EXPECT_NEAR(large.x, 2 * small.x, 4);
  EXPECT_GT(bold.x, small.x);
  const TextCache::Entry* drawn = t.Get("Level 56", 20, FontStyle::Regular);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->height, static_cast<int>(small.y));
}

TEST(Text, MissingFontLogsOnceAndSkipsText) {
  FontFiles missing;
  missing.regular = {"/nonexistent/DejaVuSans.ttf"};
  missing.bold = {"/nonexistent/DejaVuSans-Bold.ttf"};
  // Subscribe before the render system exists: the line comes at start-up.
  std::vector<std::string> errors;
  Engine engine;
  engine.log().SetEcho(false);
  engine.log().Subscribe([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  RenderOptions o;
  o.width = 64;
  o.height = 64;
  o.fonts = missing;
  auto rs = RenderSystem::Install(engine, o);
  ASSERT_TRUE(rs);
  rs->AddOverlay([](Draw2D& d) {
    d.DrawText("hello", 20, {1, 1, 1}, {0, 0, 64, 64});
    EXPECT_EQ(d.MeasureText("hello", 20).x, 0);
  });
  rs->Draw();
  rs->Draw();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("/nonexistent/DejaVuSans.ttf"), std::string::npos);
  auto px = rs->ReadPixels();
  for (auto p : px) ASSERT_EQ(p, 0xFF000000u);
}

}  // namespace
}  // namespace eng
