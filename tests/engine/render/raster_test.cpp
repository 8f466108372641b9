#include "engine/render/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace eng {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

struct Canvas {
  int w, h;
  std::vector<std::uint32_t> px;
  Canvas(int w_, int h_, std::uint32_t fill = kBlack) : w(w_), h(h_), px(static_cast<std::size_t>(w_ * h_), fill) {}
  PixelBuffer buffer() { return {px.data(), w, h, w}; }
  PixelRect all() const { return {0, 0, w, h}; }
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
  void Fill(const std::vector<SDL_Vertex>& v) { RasterizeTriangles(buffer(), v, all()); }
};

SDL_Vertex V(float x, float y, SDL_Color c) { return SDL_Vertex{SDL_FPoint{x, y}, c, SDL_FPoint{0, 0}}; }

// Triangles of a fan around `hub` over a closed outline.
std::vector<SDL_Vertex> Fan(SDL_FPoint hub, const std::vector<SDL_FPoint>& outline, SDL_Color c) {
  std::vector<SDL_Vertex> v;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const SDL_FPoint a = outline[i], b = outline[(i + 1) % outline.size()];
    v.push_back(V(hub.x, hub.y, c));
    v.push_back(V(a.x, a.y, c));
    v.push_back(V(b.x, b.y, c));
  }
  return v;
}

int R(std::uint32_t p) { return static_cast<int>((p >> 16) & 255); }
int G(std::uint32_t p) { return static_cast<int>((p >> 8) & 255); }
int B(std::uint32_t p) { return static_cast<int>(p & 255); }

// A 16 x 16 square (no pixel centre on its outline) cut into triangles whose
// inner edges and corners run through pixel centres or between them: blended
// at half alpha, every one of its 256 pixels is blended exactly once.
TEST(Rasterizer, SharedEdgesAreFilledOnce) {
  const SDL_Color half{255, 255, 255, 128};
  const std::vector<SDL_FPoint> square = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
  const std::vector<SDL_FPoint> squareWithMidpoints = {{0, 0}, {7.3f, 0}, {16, 0}, {16, 9.1f},
                                                       {16, 16}, {4.4f, 16}, {0, 16}, {0, 3.7f}};
  struct Case {
    const char* what;
    std::vector<SDL_Vertex> tris;
  } cases[] = {
      {"two halves cut along the diagonal through pixel centres",
       {V(0, 0, half), V(16, 0, half), V(16, 16, half), V(0, 0, half), V(16, 16, half), V(0, 16, half)}},
      {"a fan around a pixel centre", Fan({8.5f, 8.5f}, square, half)},
      {"a fan around a point off the grid", Fan({5.27f, 9.81f}, squareWithMidpoints, half)},
      {"a fan wound the other way", Fan({8.5f, 4.5f}, {{0, 0}, {0, 16}, {16, 16}, {16, 0}}, half)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas cv(20, 20);
    cv.Fill(c.tris);
    int wrong = 0;
    for (int y = 0; y < cv.h; ++y)
      for (int x = 0; x < cv.w; ++x) {
        const std::uint32_t want = x < 16 && y < 16 ? 0xFF808080u : kBlack;
        if (cv.at(x, y) != want && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " reads " << std::hex << cv.at(x, y);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Centres exactly on an edge go to the triangle on the edge's right or
// below: a square from (0.5, 0.5) to (4.5, 4.5) takes pixels 0..3 both ways,
// in either winding, and one pushed a 1/256 pixel right loses column 0.
TEST(Rasterizer, TopLeftFillRule) {
  const SDL_Color c{255, 0, 0, 255};
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    bool reverse;
    int firstColumn, lastColumn, firstRow, lastRow;
  } cases[] = {
      {"on the centres", 0.5f, 0.5f, 4.5f, 4.5f, false, 0, 3, 0, 3},
      {"on the centres, wound the other way", 0.5f, 0.5f, 4.5f, 4.5f, true, 0, 3, 0, 3},
      {"just right of the centres", 0.5f + 1 / 256.0f, 0.5f, 4.5f + 1 / 256.0f, 4.5f, false, 1, 4, 0, 3},
      {"just below the centres", 0.5f, 0.5f + 1 / 256.0f, 4.5f, 4.5f + 1 / 256.0f, false, 0, 3, 1, 4},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Canvas cv(8, 8);
    std::vector<SDL_Vertex> v = {V(k.x0, k.y0, c), V(k.x1, k.y0, c), V(k.x1, k.y1, c),
                                 V(k.x0, k.y0, c), V(k.x1, k.y1, c), V(k.x0, k.y1, c)};
    if (k.reverse) {
      std::swap(v[1], v[2]);
      std::swap(v[4], v[5]);
    }
    cv.Fill(v);
    for (int y = 0; y < cv.h; ++y)
      for (int x = 0; x < cv.w; ++x) {
        const bool want = x >= k.firstColumn && x <= k.lastColumn && y >= k.firstRow && y <= k.lastRow;
        EXPECT_EQ(cv.at(x, y), want ? 0xFFFF0000u : kBlack) << x << "," << y;
      }
  }
}

TEST(Rasterizer, ClipRectangleIsHonoured) {
  const SDL_Color c{0, 255, 0, 255};
  const std::vector<SDL_Vertex> big = {V(-50, -50, c), V(90, -50, c), V(-50, 90, c)};
  struct Case {
    const char* what;
    PixelRect clip;
    PixelRect filled;  // what the clip leaves on the 16 x 16 canvas
  } cases[] = {
      {"inside the canvas", {3, 4, 10, 9}, {3, 4, 10, 9}},
      {"reaching past the canvas", {-5, 12, 100, 100}, {0, 12, 16, 16}},
      {"empty", {5, 5, 5, 9}, {0, 0, 0, 0}},
      {"wholly outside", {-9, -9, -2, -2}, {0, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Canvas cv(16, 16);
    RasterizeTriangles(cv.buffer(), big, k.clip);
    for (int y = 0; y < cv.h; ++y)
      for (int x = 0; x < cv.w; ++x) {
        const bool want = x >= k.filled.x0 && x < k.filled.x1 && y >= k.filled.y0 && y < k.filled.y1;
        EXPECT_EQ(cv.at(x, y), want ? 0xFF00FF00u : kBlack) << x << "," << y;
      }
  }
}

// Colour and alpha both run linearly from vertex to vertex, sampled at the
// pixel centres; alpha blends over what is there.
TEST(Rasterizer, InterpolatesColourAndBlends) {
  const SDL_Color red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  Canvas ramp(256, 2);
  ramp.Fill({V(0, 0, red), V(256, 0, blue), V(256, 2, blue), V(0, 0, red), V(256, 2, blue), V(0, 2, red)});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 256; ++x) {
      const double t = (x + 0.5) / 256.0;
      EXPECT_NEAR(R(ramp.at(x, y)), 255 * (1 - t), 1.0) << x;
      EXPECT_NEAR(B(ramp.at(x, y)), 255 * t, 1.0) << x;
      EXPECT_EQ(G(ramp.at(x, y)), 0);
    }

  // White fading out over blue: the alpha ramp shows as a blend.
  const SDL_Color white{255, 255, 255, 255}, clear{255, 255, 255, 0};
  Canvas fade(100, 1, 0xFF0000FFu);
  fade.Fill({V(0, 0, white), V(100, 0, clear), V(100, 1, clear), V(0, 0, white), V(100, 1, clear), V(0, 1, white)});
  for (int x = 0; x < 100; ++x) {
    const double a = 1 - (x + 0.5) / 100.0;
    EXPECT_NEAR(R(fade.at(x, 0)), 255 * a, 1.0) << x;
    EXPECT_EQ(B(fade.at(x, 0)), 255) << x;
  }

  // One flat blend, rounded to nearest: 255 * 128/255 and 255 * 127/255.
  Canvas flat(4, 4, 0xFF0000FFu);
  const SDL_Color halfRed{255, 0, 0, 128};
  flat.Fill({V(0, 0, halfRed), V(4, 0, halfRed), V(0, 4, halfRed)});
  EXPECT_EQ(flat.at(0, 0), 0xFF80007Fu);
  EXPECT_EQ(flat.at(3, 3), 0xFF0000FFu);
}

TEST(Rasterizer, SkipsWhatCannotBeDrawn) {
  const SDL_Color c{255, 255, 255, 255}, clear{255, 255, 255, 0};
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Canvas cv(8, 8);
  cv.Fill({V(0, 0, c), V(8, 8, c), V(4, 4, c),              // no area
           V(0, 0, c), V(nan, 0, c), V(0, 8, c),            // not a number
           V(0, 0, c), V(inf, 0, c), V(0, 8, c),            // infinite
           V(0, 0, c), V(1e9f, 0, c), V(0, 8, c),           // too far out to be exact
           V(0, 0, clear), V(8, 0, clear), V(0, 8, clear),            // transparent
           V(0, 0, c), V(8, 0, c)});                        // a partial triangle
  for (std::uint32_t p : cv.px) EXPECT_EQ(p, kBlack);
}

}  // namespace
}  // namespace eng
