#pragma once
// Immediate-mode 2D drawing in render-target pixels (origin top left, y down)
// for the UI layer, valid inside a RenderSystem overlay callback. Filled
// shapes get a one-pixel alpha fringe so their edges are smooth.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/text.h"

struct SDL_Renderer;

namespace eng {

class GeometryBatch;
class Texture;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  constexpr Vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

struct Vertex2D {
  Vec2 position;
  Color color;
};

enum class HAlign { Left, Centre, Right };

class Draw2D {
 public:
  Draw2D(SDL_Renderer* renderer, GeometryBatch& batch, TextCache& text, int width, int height);

  Vec2 size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

  // cornerRadius is clamped to half the shorter side.
  void FillRect(Rect r, Color c, float cornerRadius = 0);
  void FillConvexPolygon(std::span<const Vec2> points, Color c);
  // A triangle list with a colour per vertex.
  void FillTriangles(std::span<const Vertex2D> vertices);
  // Part `src` (whole texture when w or h is 0) into `dst`, tinted by `tint`
  // (its alpha is the opacity), smoothly scaled, turned clockwise by angleDeg.
  void DrawTexture(const Texture& texture, Rect dst, Color tint = Color::White(), Rect src = {},
                   float angleDeg = 0);
  // The part of `r` swept clockwise from twelve o'clock by fraction (0..1) of
  // a turn about its centre: countdown dials.
  void FillRadial(Rect r, float fraction, Color c);
  // The same sweep of a ring.
  void FillRadialRing(Vec2 centre, float innerRadius, float outerRadius, float fraction, Color c);
  // One line, vertically centred in `r` and aligned horizontally in it.
  void DrawText(std::string_view utf8, float fontSize, Color c, Rect r, HAlign align = HAlign::Centre,
                FontStyle style = FontStyle::Regular);
  // Width and line height in pixels.
  Vec2 MeasureText(std::string_view utf8, float fontSize, FontStyle style = FontStyle::Regular);

  // Drawing is limited to the intersection of every pushed rectangle.
  void PushClip(Rect r);
  void PopClip();

 private:
  void ApplyClip();

  SDL_Renderer* renderer_;
  GeometryBatch& batch_;
  TextCache& text_;
  int width_, height_;
  std::vector<Rect> clips_;
  std::vector<Vec2> scratch_;
  std::vector<std::uint16_t> tris_;
};

}  // namespace eng
