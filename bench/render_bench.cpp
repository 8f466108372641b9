// Cost of drawing one frame headless at the 720 x 1280 reference size: an
// arena-like scene (floor, about 150 ring pieces, four arms, a ball, twenty
// labels), and a thousand loose shapes. Each iteration reads one pixel back,
// which waits for the rasteriser, so the figure is the whole frame. Each is
// drawn by the offscreen GL renderer (what the window uses) and by the
// software one (what headless screenshots use).
//
// Set RENDER_BENCH_PNG=path to save the arena frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/shape_renderer.h"

namespace {

using namespace eng;

// Builds what the benchmarks share: an offscreen video driver, a renderer for the requested target
// and a main camera 30 units up, pitched 90 degrees. The driver variable has to be set before
// Install, since SDL reads it when its video part starts. Returns null if the renderer could not
// be installed, so callers must test the result before use.
std::shared_ptr<RenderSystem> Start(Engine& engine, RenderTarget target) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine.log().SetEcho(false);
  RenderOptions o;
  o.target = target;
  // With the fallback on, a run named gl could end up timing the software renderer; off, the
  // benchmark is skipped with an error instead.
  o.fallbackToSoftware = false;
  auto rs = RenderSystem::Install(engine, o);
  if (rs) rs->clearColor = {0.08f, 0.08f, 0.12f, 1};
  auto& cam = engine.CreateObject("Main Camera");
  cam.transform().SetPosition({0, 30, 0});
  cam.transform().SetEulerAngles({90, 0, 0});
  auto& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = 60;
  camera.isMain = true;
  return rs;
}

// The timed unit of work. Drawing may just queue commands, so reading back a single pixel makes
// the call wait until the target is really finished. The last argument is the row pitch: one pixel
// of four bytes.
void DrawAndWait(RenderSystem& rs) {
  rs.Draw();
  std::uint32_t px = 0;
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(rs.sdlRenderer(), &one, SDL_PIXELFORMAT_XRGB8888, &px, 4);
  benchmark::DoNotOptimize(px);
}

// Leaves the geometry unset: the caller picks it with one of the Set calls on the returned
// reference. The engine owns the object, and yaw turns it about the vertical axis.
ShapeRenderer& Shape(Engine& e, Vec3 pos, Color c, float yawDeg = 0) {
  auto& o = e.CreateObject("shape");
  o.transform().SetPosition(pos);
  o.transform().SetEulerAngles({0, yawDeg, 0});
  auto& s = o.AddComponent<ShapeRenderer>();
  s.SetColor(c);
  return s;
}

void BuildArena(Engine& e, RenderSystem& rs) {
  Shape(e, {0, -0.1f, 0}, {0.16f, 0.17f, 0.22f}).SetDisc(9.5f, 128);
  int pieces = 0;
  // Each ring loses exactly one of its eight sectors, leaving 7 x 19 = 133 pieces. The skipped
  // sector shifts from ring to ring: sector 0 in ring 0, sector 5 in ring 1 (3 + 5 = 8), sector 2
  // in ring 2 (6 + 2 = 8).
  for (int ring = 0; ring < 19 && pieces < 150; ++ring)
    for (int sector = 0; sector < 8 && pieces < 150; ++sector) {
      if ((ring * 3 + sector) % 8 == 0) continue;  // the gap to turn into
      // Rings start 0.42 apart and are 0.36 wide, so 0.06 of floor shows between them. The
      // outermost ends at 1.5 + 0.42 * 18 + 0.36 = 9.42, just inside the floor disc of 9.5.
      float inner = 1.5f + 0.42f * static_cast<float>(ring);
      Color c = Color::HSV(static_cast<float>(ring) / 19.0f, 0.7f, 0.9f);
      // Rings 4, 9 and 14 are translucent, so the frame also pays for blending.
      if (ring % 5 == 4) c.a = 0.6f;
      Shape(e, {0, 0, 0}, c, 45.0f * static_cast<float>(sector))
          .SetRingSegment(inner, inner + 0.36f, -21.5f, 21.5f, 8);
      ++pieces;
    }
  for (int arm = 0; arm < 4; ++arm) {
    // The extra 22.5 degrees puts each arm over the seam between two sectors, which are centred on
    // multiples of 45 and reach 21.5 to either side.
    float yaw = 90.0f * static_cast<float>(arm) + 22.5f;
    auto& s = Shape(e, {0, 0.3f, 0}, {0.95f, 0.95f, 1}, yaw);
    s.SetPolygon(std::vector<Vec2>{{-0.2f, 1.2f}, {0.2f, 1.2f}, {0.12f, 9}, {-0.12f, 9}});
  }
  Shape(e, {0, 0.5f, 0}, {1, 0.8f, 0.2f}).SetBall(1.0f);
  rs.AddOverlay([](Draw2D& d) {
    d.FillRect({20, 20, 680, 90}, {0, 0, 0, 0.4f}, 18);
    // Two columns of ten labels: i = 0 to 9 at x = 20 and i = 10 to 19 at x = 380, with rows 50
    // apart from y = 130 to 580.
    for (int i = 0; i < 20; ++i) {
      std::string label = i == 0 ? "Level 12" : "Score " + std::to_string(1000 + i * 37);
      float y = 130.0f + 50.0f * static_cast<float>(i % 10);
      float x = i < 10 ? 20.0f : 380.0f;
      d.DrawText(label, i == 0 ? 48.0f : 26.0f, {1, 1, 1, 0.9f}, {x, y, 320, 44}, HAlign::Left);
    }
    d.FillRadialRing({360, 1150}, 50, 64, 0.66f, {1, 1, 1, 0.9f});
  });
}

void BM_ArenaFrame(benchmark::State& state, RenderTarget target) {
  Engine engine;
  auto rs = Start(engine, target);
  if (!rs) {
    state.SkipWithError("no render target");
    return;
  }
  BuildArena(engine, *rs);
  // One frame before timing, so that first-use work stays out of the figures.
  rs->Draw();
  // Every run of this function writes to the same path, so the file ends up holding the frame of
  // whichever renderer ran last.
  if (const char* png = std::getenv("RENDER_BENCH_PNG")) rs->SaveScreenshot(png);
  for (auto _ : state) DrawAndWait(*rs);
  state.counters["drawCalls"] = static_cast<double>(rs->lastDrawCalls());
  state.counters["vertices"] = static_cast<double>(rs->lastVertices());
  state.SetLabel(rs->rendererName());
}
BENCHMARK_CAPTURE(BM_ArenaFrame, gl, RenderTarget::Offscreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArenaFrame, software, RenderTarget::Software)->Unit(benchmark::kMillisecond);

// The floor of the figures above: clearing and waiting for the target.
void BM_EmptyFrame(benchmark::State& state, RenderTarget target) {
  Engine engine;
  auto rs = Start(engine, target);
  if (!rs) {
    state.SkipWithError("no render target");
    return;
  }
  for (auto _ : state) DrawAndWait(*rs);
  state.SetLabel(rs->rendererName());
}
BENCHMARK_CAPTURE(BM_EmptyFrame, gl, RenderTarget::Offscreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmptyFrame, software, RenderTarget::Software)->Unit(benchmark::kMillisecond);

void BM_ThousandShapes(benchmark::State& state, RenderTarget target) {
  Engine engine;
  auto rs = Start(engine, target);
  if (!rs) {
    state.SkipWithError("no render target");
    return;
  }
  // A fixed seed and a plain linear congruential generator give each renderer and each run the
  // same scene. Unsigned overflow wraps by definition. The top 24 bits divided by 2^24 give a
  // value from 0 up to but not including 1, which a float holds exactly.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 1000; ++i) {
    // Braced initialisers are evaluated left to right, so the draws land on x, y and z in a fixed
    // order. x spans -9 to 9, y 0 to 0.5 and z -16 to 16. Adding or moving a next() call changes
    // every later shape and makes figures incomparable.
    Vec3 p{(next() - 0.5f) * 18, next() * 0.5f, (next() - 0.5f) * 32};
    Color c = Color::HSV(next(), 0.8f, 0.9f);
    if (i % 4 == 0) c.a = 0.5f;
    auto& s = Shape(engine, p, c, next() * 360);
    // Equal shares of 250 per kind. The ring segments are also the translucent ones, as both tests
    // use i % 4 == 0.
    switch (i % 4) {
      case 0: s.SetRingSegment(0.5f, 1.0f, -22.5f, 22.5f); break;
      case 1: s.SetDisc(0.6f); break;
      case 2: s.SetRectangle(1.2f, 0.4f); break;
      default: s.SetBall(0.5f); break;
    }
  }
  rs->Draw();
  for (auto _ : state) DrawAndWait(*rs);
  state.counters["drawCalls"] = static_cast<double>(rs->lastDrawCalls());
  state.counters["vertices"] = static_cast<double>(rs->lastVertices());
  state.SetLabel(rs->rendererName());
}
BENCHMARK_CAPTURE(BM_ThousandShapes, gl, RenderTarget::Offscreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThousandShapes, software, RenderTarget::Software)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
