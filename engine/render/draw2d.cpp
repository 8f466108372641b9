/*
 * Draws 2D shapes, textures and text in screen pixels, with a stack of nested clip rectangles.
 * Shapes are handed to the shared GeometryBatch, while textures, text and clip changes go straight
 * to SDL; these flush the batch first, so that earlier shapes keep their place in the painting
 * order. While the batch is signing, those direct paths pass it the values that decide the picture
 * and return before touching SDL. The scratch buffers are reused from shape to shape, so their
 * contents hold only for the current call.
 */
#include "engine/render/draw2d.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/geometry.h"
#include "engine/render/texture.h"

namespace eng {

namespace {

// Ground-plane builders have +v up; the screen has y down.
void FlipToScreen(Outline& o, Vec2 centre) {
  // Mirrors about the centre's height: with the centre at y 100, a point at 130 moves to 70.
  for (auto& p : o.points) p.y = 2.0f * centre.y - p.y;
}

bool Finite(Rect r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

}  // namespace

Draw2D::Draw2D(SDL_Renderer* renderer, GeometryBatch& batch, TextCache& text, int width, int height)
    : renderer_(renderer), batch_(batch), text_(text), width_(width), height_(height) {}

void Draw2D::FillRect(Rect r, Color c, float cornerRadius) {
  if (!Finite(r) || r.w <= 0 || r.h <= 0) return;
  // The radius cannot exceed half the shorter side, or opposite corners would overlap. A radius
  // that is not finite gives square corners.
  float rad = std::isfinite(cornerRadius) ? std::clamp(cornerRadius, 0.0f, std::min(r.w, r.h) * 0.5f) : 0;
  scratch_.clear();
  if (rad < 0.5f) {
    scratch_ = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  } else if (r.w == r.h && rad * 2 >= r.w) {
    // A circle: no straight sides to keep, so its corners may straddle the
    // edge (as shapes sized for the screen do) and take fewer segments.
    int n = CircleSegments(rad, kStraddlingSag);
    float out = StraddlingRadius(rad, 360.0f / static_cast<float>(n));
    Vec2 centre{r.x + rad, r.y + rad};
    for (int i = 0; i < n; ++i) {
      float a = 360.0f * static_cast<float>(i) / static_cast<float>(n) * kDegToRad;
      scratch_.push_back(centre + Vec2{std::cos(a), std::sin(a)} * out);
    }
  } else {
    // Each corner gets a quarter of a full circle's segments. With k = 10 a corner adds 11 points,
    // both ends included, and the straight sides arise from joining one corner's last point to the
    // next one's first.
    int k = std::clamp(CircleSegments(rad) / 4, 2, 32);
    // Corner centres clockwise from the top right, each swept a quarter turn.
    const Vec2 centres[4] = {{r.x + r.w - rad, r.y + rad},
                             {r.x + r.w - rad, r.y + r.h - rad},
                             {r.x + rad, r.y + r.h - rad},
                             {r.x + rad, r.y + rad}};
    for (int corner = 0; corner < 4; ++corner) {
      // With y down, -90 degrees points up, so the first corner sweeps from the top edge to the
      // right edge and the others follow clockwise.
      float a0 = -90.0f + 90.0f * static_cast<float>(corner);
      for (int i = 0; i <= k; ++i) {
        float a = (a0 + 90.0f * static_cast<float>(i) / static_cast<float>(k)) * kDegToRad;
        scratch_.push_back(centres[corner] + Vec2{std::cos(a), std::sin(a)} * rad);
      }
    }
  }
  batch_.FillConvex(scratch_, ToSdlColor(c));
}

void Draw2D::FillConvexPolygon(std::span<const Vec2> points, Color c) { batch_.FillConvex(points, ToSdlColor(c)); }

void Draw2D::FillTriangles(std::span<const Vertex2D> vertices) {
  std::vector<SDL_Vertex> v;
  v.reserve(vertices.size());
  for (const auto& p : vertices)
    v.push_back(SDL_Vertex{SDL_FPoint{p.position.x, p.position.y}, ToSdlColor(p.color), SDL_FPoint{0, 0}});
  batch_.FillTriangles(v);
}

void Draw2D::DrawTexture(const Texture& texture, Rect dst, Color tint, Rect src, float angleDeg) {
  SDL_Texture* t = texture.sdl();
  if (!t || !Finite(dst) || dst.w <= 0 || dst.h <= 0) return;
  SDL_Color c = ToSdlColor(tint);
  if (c.a == 0) return;
  // The checks above come first so that an invisible texture does not break up the batch.
  batch_.Flush();
  if (batch_.signing()) {
    batch_.Sign(t);
    batch_.Sign(c);
    batch_.Sign(dst);
    batch_.Sign(src);
    batch_.Sign(angleDeg);
    return;
  }
  // SDL keeps these settings on the texture itself, so they are set at every draw; otherwise the
  // tint of an earlier draw would carry over.
  SDL_SetTextureColorMod(t, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(t, c.a);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  SDL_FRect d{dst.x, dst.y, dst.w, dst.h};
  SDL_Rect s{static_cast<int>(src.x), static_cast<int>(src.y), static_cast<int>(src.w), static_cast<int>(src.h)};
  // A source rectangle without a positive width and height selects the whole texture.
  bool whole = !(src.w > 0 && src.h > 0);
  SDL_RenderCopyExF(renderer_, t, whole ? nullptr : &s, &d, std::isfinite(angleDeg) ? angleDeg : 0.0, nullptr,
                    SDL_FLIP_NONE);
}

// Fills a pie slice that starts at twelve o'clock, runs clockwise and is cut off by the
// rectangle's sides. For a 100 x 100 square at the origin and a fraction of 0.25, the points are
// (50, 50), (50, 0), the corner (100, 0) and (100, 50), which make two triangles.
void Draw2D::FillRadial(Rect r, float fraction, Color c) {
  if (!Finite(r) || r.w <= 0 || r.h <= 0 || !(fraction > 0)) return;
  if (fraction >= 1) return FillRect(r, c);
  Vec2 ctr = r.centre();
  float hw = r.w * 0.5f, hh = r.h * 0.5f;
  float sweep = fraction * 2.0f * std::numbers::pi_v<float>;
  float corner = std::atan2(hw, hh);  // angle of the top-right corner from twelve o'clock
  const float cornerAngles[4] = {corner, std::numbers::pi_v<float> - corner,
                                 std::numbers::pi_v<float> + corner, 2.0f * std::numbers::pi_v<float> - corner};
  const Vec2 corners[4] = {{r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}, {r.x, r.y}};
  scratch_.clear();
  scratch_.push_back(ctr);
  scratch_.push_back({ctr.x, r.y});
  // The corner angles ascend, so the corners already passed by the sweep are added in outline
  // order.
  for (int i = 0; i < 4; ++i)
    if (cornerAngles[i] < sweep) scratch_.push_back(corners[i]);
  Vec2 d{std::sin(sweep), -std::cos(sweep)};
  float t = std::min(std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : 1e30f,
                     std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : 1e30f);
  scratch_.push_back(ctr + d * t);
  tris_.clear();
  // A fan around the centre, point 0. Past half a turn the slice is no longer convex, so it cannot
  // go through FillConvex like the other shapes.
  for (std::size_t i = 1; i + 1 < scratch_.size(); ++i)
    tris_.insert(tris_.end(), {0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
  OutlineLoop loop{0, static_cast<std::uint32_t>(scratch_.size())};
  batch_.FillShape(scratch_, std::span(&loop, 1), tris_, ToSdlColor(c));
}

void Draw2D::FillRadialRing(Vec2 centre, float innerRadius, float outerRadius, float fraction, Color c) {
  if (!(fraction > 0)) return;
  fraction = std::min(fraction, 1.0f);
  Outline o;
  // The segment count shrinks with the arc but is rounded up and is at least one: 48 segments for
  // a full circle at a fraction of 0.3 give 15.
  int n = std::max(1, static_cast<int>(std::ceil(static_cast<float>(CircleSegments(outerRadius)) * fraction)));
  MakeRingSegment(o, centre, innerRadius, outerRadius, 0, 360.0f * fraction, n);
  FlipToScreen(o, centre);
  batch_.FillShape(o.points, o.loops, o.tris, ToSdlColor(c));
}

Vec2 Draw2D::MeasureText(std::string_view utf8, float fontSize, FontStyle style) {
  if (!std::isfinite(fontSize)) return {0, 0};
  // Rounds the size exactly as DrawText does, so that the measured text and the drawn text use the
  // same font size.
  return text_.Measure(utf8, static_cast<int>(std::lround(fontSize)), style);
}

void Draw2D::DrawText(std::string_view utf8, float fontSize, Color c, Rect r, HAlign align, FontStyle style) {
  if (!std::isfinite(fontSize) || !Finite(r)) return;
  SDL_Color col = ToSdlColor(c);
  if (col.a == 0) return;
  const TextCache::Entry* e = text_.Get(utf8, static_cast<int>(std::lround(fontSize)), style);
  if (!e) return;
  float x = r.x;
  // Text wider than the rectangle is not shrunk: 140 pixels centred in 100 start 20 pixels left of
  // it.
  if (align == HAlign::Centre) x = r.x + (r.w - static_cast<float>(e->width)) * 0.5f;
  if (align == HAlign::Right) x = r.x + r.w - static_cast<float>(e->width);
  float y = r.y + (r.h - static_cast<float>(e->height)) * 0.5f;
  batch_.Flush();
  // Whole pixels keep the glyphs as crisp as FreeType made them.
  SDL_Rect d{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), e->width, e->height};
  if (batch_.signing()) {
    batch_.Sign(e->texture);
    batch_.Sign(col);
    batch_.Sign(d);
    return;
  }
  SDL_SetTextureColorMod(e->texture, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(e->texture, col.a);
  SDL_RenderCopy(renderer_, e->texture, nullptr, &d);
}

// Shapes still in the batch belong to the previous clip, hence the flush before it changes.
void Draw2D::ApplyClip() {
  batch_.Flush();
  if (batch_.signing()) {
    batch_.Sign(clips_.size());
    if (!clips_.empty()) batch_.Sign(clips_.back());
    return;
  }
  if (clips_.empty()) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  Rect r = clips_.back();
  // Rounds outwards so that partly covered pixels stay visible: a clip from 10.4 to 15.6 covers
  // pixels 10 up to 16, a width of 6.
  int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
  int x1 = static_cast<int>(std::ceil(r.x + r.w)), y1 = static_cast<int>(std::ceil(r.y + r.h));
  SDL_Rect c{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (c.w == 0 || c.h == 0) c = SDL_Rect{-2, -2, 1, 1};  // nothing visible; SDL treats an empty rect as none
  SDL_RenderSetClipRect(renderer_, &c);
}

void Draw2D::PushClip(Rect r) {
  if (!Finite(r)) r = {};
  if (!clips_.empty()) {
    const Rect& o = clips_.back();
    float x0 = std::max(o.x, r.x), y0 = std::max(o.y, r.y);
    float x1 = std::min(o.x + o.w, r.x + r.w), y1 = std::min(o.y + o.h, r.y + r.h);
    // Each entry is stored already cut to the one below it, so a nested clip can never widen its
    // parent, and PopClip only has to apply the new top. Rectangles that do not overlap leave a
    // zero size, which ApplyClip turns into an off-screen clip.
    r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  }
  clips_.push_back(r);
  ApplyClip();
}

void Draw2D::PopClip() {
  if (clips_.empty()) return;
  clips_.pop_back();
  ApplyClip();
}

}  // namespace eng
