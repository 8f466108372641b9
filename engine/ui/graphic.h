#pragma once
// Things the user interface draws: texts, images, raw images. Each is a
// component on an element of a canvas tree and a ColorTarget, so colour
// tweens fade and recolour them like any renderer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color_target.h"
#include "engine/core/engine.h"
#include "engine/render/draw2d.h"
#include "engine/ui/canvas.h"

namespace eng {

class Texture;

// What a graphic needs to draw itself this frame.
struct UIDrawContext {
  Draw2D& draw;
  CanvasMapping mapping;
  UIFrame frame;
  Rect screen;      // own rectangle in target pixels
  float alpha = 1;  // of the CanvasGroups above
  // Canvas units to target pixels (lengths).
  float Pixels(float canvasUnits) const { return canvasUnits * mapping.scale; }
  // The graphic's colour with the group alpha applied.
  Color Faded(Color c) const { return {c.r, c.g, c.b, c.a * alpha}; }
};

Rect ToRect(const UIRect& r);

class Graphic : public Component, public ColorTarget {
 public:
  Color color = Color::White();
  // Whether touches stop here (and reach the controls on this object and above).
  bool raycastTarget = true;

  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }

  // Whether a touch on the rectangle hits this graphic now.
  virtual bool IsRaycastable() const { return raycastTarget; }
  // The colour it draws with: its own, times the state tint of a control on
  // the same object (pressed, disabled).
  Color DrawColor() const;
  virtual void Draw(UIDrawContext& ctx) const = 0;
};

enum class VAlign { Top, Middle, Bottom };

class Text;
// Adds a text to obj: its words, size in canvas units, colour and weight.
Text& AddText(GameObject& obj, std::string content, float fontSize, Color color, bool bold = false);

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }  // labels let touches through to what lies below
  explicit Text(std::string content) : Text() { content_ = std::move(content); }

  const std::string& text() const { return content_; }
  void SetText(std::string utf8) { content_ = std::move(utf8); }

  float fontSize = 32;  // canvas units
  bool bold = false;
  HAlign alignment = HAlign::Centre;
  VAlign verticalAlignment = VAlign::Middle;
  // Breaks lines at spaces (and at '\n') to fit the rectangle's width.
  bool wrap = false;

  void Draw(UIDrawContext& ctx) const override;

  // The lines the text breaks into for this width, measured with `measure`.
  template <class Measure>
  static std::vector<std::string> Lines(const std::string& utf8, float maxWidth, bool wrap, Measure&& measure);

 private:
  std::string content_;
};

class Image : public Graphic {
 public:
  enum class Shape { Rectangle, RoundedRectangle, Circle, Ring };
  enum class FillMethod { None, Horizontal, Radial360 };

  Shape shape = Shape::Rectangle;
  float cornerRadius = 16;  // canvas units, RoundedRectangle
  float ringThickness = 12;  // canvas units, Ring
  // Horizontal fills from the left edge; Radial360 sweeps clockwise from
  // twelve o'clock.
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;  // 0..1

  void Draw(UIDrawContext& ctx) const override;
};

// A texture or an RGBA pixel buffer, stretched over the rectangle and tinted
// by the colour.
class RawImage : public Graphic {
 public:
  void SetTexture(std::shared_ptr<const Texture> texture);
  // Row-major RGBA, 4 bytes a pixel; a buffer of the wrong size is refused
  // with a log line.
  void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
  const std::shared_ptr<const Texture>& texture() const { return texture_; }
  int pixelWidth() const { return pixelW_; }
  int pixelHeight() const { return pixelH_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  void Draw(UIDrawContext& ctx) const override;

 private:
  std::shared_ptr<const Texture> texture_;
  std::vector<std::uint8_t> pixels_;
  int pixelW_ = 0, pixelH_ = 0;
  // The pixel buffer's upload, redone after SetPixels.
  mutable std::shared_ptr<const Texture> uploaded_;
  mutable bool dirty_ = false;
};

// ---- template implementation ----

template <class Measure>
std::vector<std::string> Text::Lines(const std::string& utf8, float maxWidth, bool wrapLines, Measure&& measure) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = utf8.find('\n', start);
    std::string para = utf8.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!wrapLines) {
      out.push_back(para);
    } else {
      std::string line;
      std::size_t i = 0;
      while (i <= para.size()) {
        std::size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && measure(candidate) > maxWidth) {
          out.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      out.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace eng
