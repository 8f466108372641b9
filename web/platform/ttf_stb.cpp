// SDL_ttf's calls on stb_truetype: white-on-transparent ARGB surfaces of one
// line of UTF-8 text, the shape the engine's text cache turns into textures.
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include "stb_truetype.h"

// Text is decoded to glyph indices, laid out as fractional pen positions, then rasterised into one
// coverage buffer that becomes an ARGB surface. Measuring and drawing share the same decoding and
// layout, so their widths agree. The font's scale, ascent and descent change together when a size
// is set, and its bold flag affects both width and drawing. Failed calls leave their reason for
// SDL_GetError.
struct _TTF_Font {
  std::shared_ptr<std::vector<unsigned char>> data;
  stbtt_fontinfo info{};
  float scale = 1;
  int ascent = 0, descent = 0;  // pixels; descent is negative
  bool bold = false;
};

namespace {

// Decodes one code point; a broken sequence gives U+FFFD and moves on one byte.
std::uint32_t NextCodePoint(const unsigned char*& p) {
  std::uint32_t c = *p++;
  if (c < 0x80) return c;
  // The lead byte tells how many continuation bytes follow; a stray continuation byte (0x80 to
  // 0xBF) gives -1.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // The mask keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and the mask 0x0F,
  // leaving 2; the two following bytes bring it to 0x82 and then 0x20AC.
  std::uint32_t cp = c & (0x3Fu >> extra);
  for (int i = 0; i < extra; ++i) {
    // The terminating zero fails this test too, so a sequence cut short by the end of the text
    // never carries the pointer past it.
    if ((*p & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (*p++ & 0x3Fu);
  }
  return cp;
}

std::vector<int> Glyphs(const TTF_Font* font, const char* text) {
  std::vector<int> glyphs;
  for (auto* p = reinterpret_cast<const unsigned char*>(text); *p;)
    glyphs.push_back(stbtt_FindGlyphIndex(&font->info, static_cast<int>(NextCodePoint(p))));
  return glyphs;
}

// Pen positions (in pixels) of each glyph and the line's width.
float Layout(const TTF_Font* font, const std::vector<int>& glyphs, std::vector<float>* pens) {
  float x = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (pens) pens->push_back(x);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font->info, glyphs[i], &advance, &bearing);
    // Advances stay fractional, so rounding errors don't build up along the line; callers round
    // only the final width.
    x += static_cast<float>(advance) * font->scale;
    if (i + 1 < glyphs.size())
      x += static_cast<float>(stbtt_GetGlyphKernAdvance(&font->info, glyphs[i], glyphs[i + 1])) * font->scale;
  }
  // Bold is drawn a second time one pixel to the right, and this extra pixel makes room for it.
  return x + (font->bold ? 1.0f : 0.0f);
}

void SetSize(TTF_Font& font, int ptsize) {
  font.scale = stbtt_ScaleForMappingEmToPixels(&font.info, static_cast<float>(ptsize));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);
  // Both round away from the baseline so the line height covers the scaled metrics: 10.2 and -2.7
  // become 11 and -3, a height of 14.
  font.ascent = static_cast<int>(std::ceil(static_cast<float>(ascent) * font.scale));
  font.descent = static_cast<int>(std::floor(static_cast<float>(descent) * font.scale));
}

// Takes over the bytes (stb_truetype reads them for as long as the font lives).
TTF_Font* OpenFromBytes(std::shared_ptr<std::vector<unsigned char>> data, int ptsize, const char* name) {
  auto font = std::make_unique<_TTF_Font>();
  font->data = std::move(data);
  // An empty buffer is turned down here, before stb_truetype reads a header from it.
  const int offset = font->data->empty() ? -1 : stbtt_GetFontOffsetForIndex(font->data->data(), 0);
  if (offset < 0 || !stbtt_InitFont(&font->info, font->data->data(), offset)) {
    SDL_SetError("%s is not a TrueType font", name);
    return nullptr;
  }
  SetSize(*font, ptsize);
  return font.release();
}

}  // namespace

extern "C" {

int TTF_Init(void) { return 0; }
void TTF_Quit(void) {}

TTF_Font* TTF_OpenFont(const char* file, int ptsize) {
  if (ptsize <= 0) {
    SDL_SetError("font size %d is not positive", ptsize);
    return nullptr;
  }
  FILE* f = std::fopen(file, "rb");
  if (!f) {
    SDL_SetError("cannot open %s", file);
    return nullptr;
  }
  auto data = std::make_shared<std::vector<unsigned char>>();
  unsigned char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data->insert(data->end(), buf, buf + n);
  std::fclose(f);
  return OpenFromBytes(std::move(data), ptsize, file);
}

TTF_Font* TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize) {
  if (!src) {
    SDL_SetError("no stream to read a font from");
    return nullptr;
  }
  auto data = std::make_shared<std::vector<unsigned char>>();
  unsigned char buf[65536];
  for (std::size_t n; (n = SDL_RWread(src, buf, 1, sizeof buf)) > 0;) data->insert(data->end(), buf, buf + n);
  // Closed before the size is checked, so a bad size still honours freesrc.
  if (freesrc) SDL_RWclose(src);
  if (ptsize <= 0) {
    SDL_SetError("font size %d is not positive", ptsize);
    return nullptr;
  }
  return OpenFromBytes(std::move(data), ptsize, "the font stream");
}

void TTF_CloseFont(TTF_Font* font) { delete font; }

int TTF_SetFontSize(TTF_Font* font, int ptsize) {
  if (!font || ptsize <= 0) {
    SDL_SetError("font size %d is not positive", ptsize);
    return -1;
  }
  SetSize(*font, ptsize);
  return 0;
}
void TTF_SetFontHinting(TTF_Font*, int) {}
void TTF_SetFontStyle(TTF_Font* font, int style) {
  if (font) font->bold = (style & TTF_STYLE_BOLD) != 0;
}
int TTF_FontHeight(const TTF_Font* font) { return font ? font->ascent - font->descent : 0; }

int TTF_SizeUTF8(TTF_Font* font, const char* text, int* w, int* h) {
  if (!font || !text) return SDL_SetError("no font or no text");
  if (w) *w = static_cast<int>(std::ceil(Layout(font, Glyphs(font, text), nullptr)));
  if (h) *h = TTF_FontHeight(font);
  return 0;
}

SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
  if (!font || !text) {
    SDL_SetError("no font or no text");
    return nullptr;
  }
  auto glyphs = Glyphs(font, text);
  std::vector<float> pens;
  // At least one pixel each way, so empty text still yields a surface.
  const int width = std::max(1, static_cast<int>(std::ceil(Layout(font, glyphs, &pens))));
  const int height = std::max(1, TTF_FontHeight(font));
  std::vector<unsigned char> cover(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  std::vector<unsigned char> glyph;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // The glyph is rasterised at the pen's fraction and placed at its whole part: a pen at 12.3
    // gives a shift of 0.3 and column 12 plus x0.
    const float shift = pens[i] - std::floor(pens[i]);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&font->info, glyphs[i], font->scale, font->scale, shift, 0, &x0, &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    // A glyph without ink, such as a space, has nothing to draw; its advance is already in the
    // pens.
    if (gw <= 0 || gh <= 0) continue;
    glyph.assign(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh), 0);
    stbtt_MakeGlyphBitmapSubpixel(&font->info, glyph.data(), gw, gh, gw, font->scale, font->scale, shift, 0,
                                  glyphs[i]);
    // y0 counts downwards from the baseline, so it is negative above it: ascent 11 and y0 -8 put
    // the top at row 3.
    const int left = static_cast<int>(std::floor(pens[i])) + x0, top = font->ascent + y0;
    for (int pass = 0; pass < (font->bold ? 2 : 1); ++pass)
      for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
          const int px = left + x + pass, py = top + y;
          // Ink reaching outside the measured box is cut off, which keeps the index below inside
          // the buffer.
          if (px < 0 || py < 0 || px >= width || py >= height) continue;
          auto& c = cover[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)];
          // The stronger coverage wins where neighbours or the two bold passes overlap; adding
          // could overflow the byte.
          c = std::max(c, glyph[static_cast<std::size_t>(y) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(x)]);
        }
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by pitch, in bytes, since SDL may pad them.
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t a = cover[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      // Coverage scales only the alpha, 128 with fg.a 128 giving 64; the colour goes unmultiplied
      // into every pixel, even transparent ones.
      row[x] = (a * fg.a / 255u) << 24 | std::uint32_t{fg.r} << 16 | std::uint32_t{fg.g} << 8 | fg.b;
    }
  }
  return s;
}

}  // extern "C"
