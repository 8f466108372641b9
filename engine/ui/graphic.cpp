/*
 * Draws texts, images and raw images through Draw2D. Each Draw takes its colour from DrawColor,
 * which mixes in a control's state tint, then applies the group alpha and returns early if the
 * result is fully transparent. Lengths in canvas units are turned into target pixels by the draw
 * context. A raw image shows either a given texture or its own pixel buffer, and the buffer is
 * uploaded during drawing, not when it is set.
 */
#include "engine/ui/graphic.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/ui/controls.h"

namespace eng {

Rect ToRect(const UIRect& r) { return {r.min.x, r.min.y, r.size.x, r.size.y}; }

Color Graphic::DrawColor() const {
  Color c = color;
  // Only the first graphic of an object shows a control's state.
  auto* sel = gameObject().GetComponent<Selectable>();
  // An InputField is both Graphic and Selectable, so it may find itself here. Alpha is multiplied
  // too: the default disabledTint halves the opacity.
  if (sel && gameObject().GetComponent<Graphic>() == this) {
    Color t = sel->CurrentTint();
    c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
  }
  return c;
}

// ---------------------------------------------------------------- text

void Text::Draw(UIDrawContext& ctx) const {
  if (content_.empty()) return;
  const Color c = ctx.Faded(DrawColor());
  if (c.a <= 0) return;
  // The absolute value keeps the size positive on an element flipped by a negative scale.
  const float px = ctx.Pixels(fontSize * std::fabs(ctx.frame.scale.y));
  if (!(px >= 1)) return;
  const FontStyle style = bold ? FontStyle::Bold : FontStyle::Regular;
  const Rect r = ctx.screen;
  auto measure = [&](const std::string& s) { return ctx.draw.MeasureText(s, px, style).x; };
  // Measured at the same size and style as drawn, so the breaks fit. A single word wider than the
  // rectangle is not split and sticks out.
  const std::vector<std::string> lines = Lines(content_, r.w, wrap, measure);
  float lineH = ctx.draw.MeasureText("Ag", px, style).y;
  if (!(lineH > 0)) lineH = px * 1.2f;
  const float total = lineH * static_cast<float>(lines.size());
  float y = r.y + (r.h - total) * 0.5f;
  if (verticalAlignment == VAlign::Top) y = r.y;
  if (verticalAlignment == VAlign::Bottom) y = r.y + r.h - total;
  for (const auto& line : lines) {
    if (!line.empty()) ctx.draw.DrawText(line, px, c, Rect{r.x, y, r.w, lineH}, alignment, style);
    // Empty lines draw nothing but still take their height, which keeps blank lines in the text
    // visible.
    y += lineH;
  }
}

// ---------------------------------------------------------------- image

void Image::Draw(UIDrawContext& ctx) const {
  const Color c = ctx.Faded(DrawColor());
  if (c.a <= 0) return;
  Rect r = ctx.screen;
  if (!(r.w > 0 && r.h > 0)) return;
  // A non-finite amount counts as full, so the image is drawn whole.
  const float amount = std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 1.0f;
  const bool radial = fillMethod == FillMethod::Radial360;
  if (fillMethod != FillMethod::None && amount <= 0) return;
  if (fillMethod == FillMethod::Horizontal) r.w *= amount;
  const float sweep = radial ? amount : 1.0f;
  // Taken from the full rectangle, not from r, which a horizontal fill has already narrowed.
  // Circles and rings keep their size and r only clips them: at 0.25 a 100-pixel circle keeps
  // radius 50 and shows its left 25 pixels.
  const Vec2 centre = ctx.screen.centre();
  const float radius = std::min(ctx.screen.w, ctx.screen.h) * 0.5f;
  switch (shape) {
    case Shape::Rectangle:
    case Shape::RoundedRectangle: {
      const float corner = shape == Shape::RoundedRectangle ? ctx.Pixels(cornerRadius) : 0.0f;
      // A dial over a rectangle sweeps the rectangle itself; its corners stay square.
      if (radial && sweep < 1)
        ctx.draw.FillRadial(r, sweep, c);
      else
        ctx.draw.FillRect(r, c, corner);
      break;
    }
    case Shape::Circle:
      if (fillMethod == FillMethod::Horizontal) {
        ctx.draw.PushClip(r);
        ctx.draw.FillRadialRing(centre, 0, radius, 1, c);
        ctx.draw.PopClip();
      } else {
        ctx.draw.FillRadialRing(centre, 0, radius, sweep, c);
      }
      break;
    case Shape::Ring: {
      // A thickness of the radius or more leaves no hole, so the ring becomes a disc.
      const float inner = std::max(0.0f, radius - ctx.Pixels(ringThickness));
      if (fillMethod == FillMethod::Horizontal) {
        ctx.draw.PushClip(r);
        ctx.draw.FillRadialRing(centre, inner, radius, 1, c);
        ctx.draw.PopClip();
      } else {
        ctx.draw.FillRadialRing(centre, inner, radius, sweep, c);
      }
      break;
    }
  }
}

// ---------------------------------------------------------------- raw image

void RawImage::SetTexture(std::shared_ptr<const Texture> texture) {
  texture_ = std::move(texture);
  pixels_.clear();
  pixelW_ = pixelH_ = 0;
  uploaded_.reset();
  // The buffer is now empty, so a pending upload must be cancelled along with it.
  dirty_ = false;
}

void RawImage::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
  // The sign tests come before the casts, which would turn a negative size into a huge one. A 2x2
  // image needs exactly 16 bytes; a refused buffer leaves the current picture as it was.
  const bool sane = width > 0 && height > 0 && width <= 16384 && height <= 16384 &&
                    rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (!sane) {
    engine().log().Warn("ui: raw image \"" + gameObject().name() + "\" refuses a " + std::to_string(width) + "x" +
                        std::to_string(height) + " buffer of " + std::to_string(rgba.size()) + " bytes");
    return;
  }
  // Draw prefers texture_ over the upload, so an old texture would hide the new pixels.
  texture_.reset();
  pixels_ = std::move(rgba);
  pixelW_ = width;
  pixelH_ = height;
  dirty_ = true;
}

void RawImage::Draw(UIDrawContext& ctx) const {
  const Color c = ctx.Faded(DrawColor());
  if (c.a <= 0) return;
  if (dirty_) {
    // Cleared before the attempt, so a failed upload warns once instead of at every draw; the next
    // try comes with the next SetPixels.
    dirty_ = false;
    uploaded_.reset();
    if (auto* rs = engine().FindContext<RenderSystem>()) {
      // SDL does not copy the pixels here: the surface points into pixels_, which must stay
      // unchanged until the surface is freed.
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels_.data()), pixelW_,
                                                          pixelH_, 32, pixelW_ * 4, SDL_PIXELFORMAT_RGBA32);
      if (s) {
        uploaded_ = rs->CreateTexture(s);
        SDL_FreeSurface(s);
      }
      if (!uploaded_) engine().log().Warn("ui: raw image \"" + gameObject().name() + "\" could not be uploaded");
    }
  }
  const Texture* t = texture_ ? texture_.get() : uploaded_.get();
  if (t) ctx.draw.DrawTexture(*t, ctx.screen, c);
}

Text& AddText(GameObject& obj, std::string content, float fontSize, Color color, bool bold) {
  auto& t = obj.AddComponent<Text>(std::move(content));
  t.fontSize = fontSize;
  t.color = color;
  t.bold = bold;
  return t;
}

}  // namespace eng
