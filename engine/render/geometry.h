#pragma once
// Filled shapes in screen pixels, batched into SDL_RenderGeometry calls.
//
// SDL's renderer never antialiases, so every filled outline gets a one-pixel
// alpha fringe: the fill is inset by half a pixel and a strip fading from the
// colour to transparent runs from there to half a pixel outside the true edge.
// Everything is drawn with blending on: an opaque triangle blends to its own
// colour, so fills and fringes share one queue in painter's order.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <SDL.h>

#include "engine/core/math.h"

namespace eng {

// A closed outline: points [start, start + count) of a shape, all loops of a
// shape wound so that the filled side is the same side of every edge.
struct OutlineLoop {
  std::uint32_t start = 0;
  std::uint32_t count = 0;
};

SDL_Color ToSdlColor(Color c);

// A shape to fill: points, the loops that outline it and its triangles.
struct Outline {
  std::vector<Vec2> points;
  std::vector<OutlineLoop> loops;
  std::vector<std::uint16_t> tris;
  void Clear() {
    points.clear();
    loops.clear();
    tris.clear();
  }
};

// Builders in a plane (u, v). Angles are degrees clockwise from +v: a point at
// angle a and radius r is r * (sin a, cos a). On the ground u is x and v is z;
// on screen v is flipped so angle 0 is twelve o'clock.
//
// Ring segment (annular sector) between two radii; a span of a full turn or
// more is a whole ring, inner radius 0 a pie slice. segments <= 0 picks about
// one per 6 degrees.
void MakeRingSegment(Outline& out, Vec2 centre, float innerRadius, float outerRadius, float startDeg,
                     float endDeg, int segments);
void MakeDisc(Outline& out, Vec2 centre, float radius, int segments);
// A convex polygon (either winding).
void MakeConvex(Outline& out, std::span<const Vec2> points);
// Segments for a circle of this radius in pixels, smooth at the fringe's scale:
// the chords' sag stays under `sag` pixels.
int CircleSegments(float radiusPixels, float sag = 0.2f);
// Radius for the points of a polygon of chords `stepDeg` apart that follows a
// circle of `radius` as closely as it can: its corners lie outside the circle
// by as much as its chords' midpoints lie inside, so it strays half as far as
// one with its corners on the circle (and a polygon may take twice the sag).
float StraddlingRadius(float radius, float stepDeg);
// The sag a straddling polygon may take for the same fifth of a pixel.
inline constexpr float kStraddlingSag = 0.4f;

// Triangles queued in the order they are filled and sent to SDL as one
// blended draw when flushed (before a texture is drawn, at frame end), which
// keeps painter's order exact whatever overlaps. On a GL renderer a busy
// frame is also handed to the driver part by part as it is queued, so that
// a software rasteriser fills the first part while the rest is still sent.
class GeometryBatch {
 public:
  explicit GeometryBatch(SDL_Renderer* renderer);
  // A software renderer's surface: the batch fills its triangles straight
  // into it (smooth, exact edges) rather than through SDL's coarse software
  // triangles, after what SDL has queued, inside the renderer's clip. The
  // surface must be 32-bit XRGB/ARGB and outlive the batch.
  GeometryBatch(SDL_Renderer* renderer, SDL_Surface* target);

  // Fills triangles `tris` (indices into points) in colour `c` and fringes
  // every loop. Points outside every loop are interior and are not moved.
  void FillShape(std::span<const Vec2> points, std::span<const OutlineLoop> loops,
                 std::span<const std::uint16_t> tris, SDL_Color c);
  // A convex polygon (either winding).
  void FillConvex(std::span<const Vec2> points, SDL_Color c);
  // Coloured triangles as given; edges used by one triangle only get a fringe.
  void FillTriangles(std::span<const SDL_Vertex> vertices);

  // Starts a frame on a width x height target cleared to `c`. The clear is
  // sent with the first thing drawn; an opaque fill that covers the whole
  // target before that (a background) only changes the clear's colour, so
  // the rasteriser fills those pixels once, without blending.
  void BeginFrame(SDL_Color c, int width, int height);

  // Sends what is queued to SDL (before textures are drawn, at frame end).
  void Flush();
  // While signing, nothing reaches SDL: what would be drawn is folded into a
  // signature instead, so a frame can be compared with the last one unsent.
  void BeginSignature();
  std::uint64_t EndSignature();
  bool signing() const { return signing_; }
  void Sign(const void* data, std::size_t bytes);
  template <class T>
  void Sign(const T& value) {
    Sign(&value, sizeof value);
  }

  std::size_t drawCalls() const { return drawCalls_; }
  std::size_t vertices() const { return vertices_; }
  void ResetStats() { drawCalls_ = vertices_ = 0; }

 private:
  void Queue(Vec2 p, SDL_Color c) { queue_.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, c, SDL_FPoint{0, 0}}); }

  void Rasterize();
  void SendClear();
  // Before a shape is queued: past kStartVertices queued, what is queued goes
  // to the driver and the driver is told to start on it.
  void StartDriverIfBusy();
  // Whether the triangles `tris` over `inset` (the fill of one loop) cover
  // the whole target.
  bool CoversTarget(std::span<const Vec2> inset, OutlineLoop loop, std::span<const std::uint16_t> tris,
                    float sign) const;

  SDL_Renderer* renderer_;
  SDL_Surface* target_ = nullptr;
  void (*glFlush_)() = nullptr;  // GL renderers: asks the driver to start on what it has
  std::vector<SDL_Vertex> queue_;
  std::size_t drawCalls_ = 0, vertices_ = 0;
  bool signing_ = false;
  bool clearPending_ = false;
  SDL_Color clear_{0, 0, 0, 255};
  float targetW_ = 0, targetH_ = 0;
  std::uint64_t signature_ = 0;
  // Scratch space reused across shapes.
  std::vector<Vec2> inner_, outer_;
  std::vector<std::uint16_t> fan_;
};

}  // namespace eng
