#pragma once
// Filled triangles with per-vertex colour, blended source-over straight into
// a 32-bit pixel buffer, without a renderer.
//
// Sampled at pixel centres on a grid of 1/256 pixel with exact integer edge
// functions and the top-left fill rule: a pixel centre on an edge two
// triangles share belongs to exactly one of them, so a mesh neither gaps nor
// blends twice along its inner edges, and thin fringes stay smooth. Colours
// (alpha too) are interpolated linearly across each triangle. The same input
// gives the same pixels on every machine: positions are snapped to the grid
// first and all coverage decisions are integer arithmetic.
//
// Hand-written because no light library fills Gouraud-coloured, blended
// triangles with sub-pixel precision: pixman's triangles take one colour,
// SDL's software triangles snap coarsely and jag.
#include <cstdint>
#include <span>

#include <SDL.h>

namespace eng {

// Rows of 0xAARRGGBB words, `stride` words apart. The buffer is taken as
// opaque: pixels written get alpha 255.
struct PixelBuffer {
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;
};

// Pixels [x0, x1) x [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Fills triangles v[0..2], v[3..5], ... (a trailing partial one is ignored)
// in order, each over what is there, inside `clip` and the buffer. Texture
// coordinates are not used. Triangles with a vertex that is not finite or
// lies more than 2^21 pixels out are skipped.
void RasterizeTriangles(const PixelBuffer& dst, std::span<const SDL_Vertex> v, PixelRect clip);

}  // namespace eng
