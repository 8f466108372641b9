/*
 * Turns UTF-8 strings into white SDL textures and pixel sizes, and keeps both so that a repeated
 * string costs a map lookup. The constructor picks the font paths and starts SDL_ttf; a face opens
 * only when a string first needs it. Get and Measure clamp the size, look in their own map, and on
 * a miss ask FontFor for a face set to that size. If no regular font is found or SDL_ttf does not
 * start, ttfReady_ stays false and they give null or a zero size.
 */
#include "engine/render/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

namespace eng {

namespace {

// Opens the file instead of asking whether it exists, so one the process may not read is passed
// over too.
bool Readable(const std::string& path) {
  if (path.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string FirstReadable(const std::vector<std::string>& paths) {
  for (const auto& p : paths)
    if (Readable(p)) return p;
  return {};
}

// Sizes are clamped before the key is made, so 0 and -5 share the entry for 1, and 2000 shares the
// one for 512.
constexpr int kMinSize = 1, kMaxSize = 512;

// A whole file's bytes; empty if it cannot be read.
std::vector<char> ReadAll(const std::string& path) {
  std::vector<char> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buf[1 << 16];
  // fread gives 0 both at the end and on an error, hence the ferror test after the loop.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  if (std::ferror(f) || bytes.size() > 0x7FFFFFFF) bytes.clear();  // SDL takes an int size
  std::fclose(f);
  return bytes;
}

}  // namespace

FontFiles FontFiles::Default(const std::string& assetsDir) {
  FontFiles f;
  if (!assetsDir.empty()) {
    f.regular.push_back(assetsDir + "/fonts/DejaVuSans.ttf");
    f.bold.push_back(assetsDir + "/fonts/DejaVuSans-Bold.ttf");
  }
  f.regular.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  f.bold.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  return f;
}

bool TextCache::Key::operator<(const Key& o) const {
  return std::tie(size, style, text) < std::tie(o.size, o.style, o.text);
}

void TextCache::FontCloser::operator()(TTF_Font* f) const {
  if (f) TTF_CloseFont(f);
}

// The capacity is at least 1 because Get evicts while size >= capacity: with 0 that loop would
// spin on an empty map.
TextCache::TextCache(SDL_Renderer* renderer, Log& log, FontFiles files, std::size_t capacity)
    : renderer_(renderer), log_(log), capacity_(std::max<std::size_t>(capacity, 1)) {
  regularPath_ = FirstReadable(files.regular);
  boldPath_ = FirstReadable(files.bold);
  if (regularPath_.empty()) {
    std::string tried;
    for (const auto& p : files.regular) tried += (tried.empty() ? "" : ", ") + p;
    log_.Error("text: no font file found (tried " + (tried.empty() ? std::string("nothing") : tried) +
               "); text is not drawn");
    // hasFont and the fallback both rest on the regular face, so a bold file alone is not used.
    boldPath_.clear();
    return;
  }
  if (TTF_Init() != 0) {
    log_.Error(std::string("text: SDL_ttf failed to start: ") + TTF_GetError() + "; text is not drawn");
    regularPath_.clear();
    boldPath_.clear();
    return;
  }
  ttfReady_ = true;
}

// The renderer must still be alive here, since the textures belong to it. The faces are closed by
// hand because the members' own destructors would run only after TTF_Quit.
TextCache::~TextCache() {
  for (auto& [k, s] : entries_)
    if (s.entry.texture) SDL_DestroyTexture(s.entry.texture);
  entries_.clear();
  regular_ = {};
  bold_ = {};
  emboldened_ = {};
  if (ttfReady_) TTF_Quit();
}

// The font is borrowed, and stays at pixelSize only until the same face is asked for another size.
TTF_Font* TextCache::FontFor(int pixelSize, FontStyle style) {
  if (!ttfReady_) return nullptr;
  const bool ownBold = style == FontStyle::Bold && !boldPath_.empty();
  const bool embolden = style == FontStyle::Bold && !ownBold;
  // One font object a file (and one for the emboldened regular face), set to
  // each size as it is asked for: opening a face again for every size costs
  // far more at start-up (the shaping tables are read anew each time) than
  // changing its size, and what is drawn is the same.
  Face& face = ownBold ? bold_ : embolden ? emboldened_ : regular_;
  if (!face.font && !face.failed) {
    const std::string& path = ownBold ? boldPath_ : regularPath_;
    std::vector<char>& bytes = ownBold ? boldBytes_ : regularBytes_;
    // The regular and emboldened faces share regularBytes_, so the second to open reads no file.
    // SDL_RWFromConstMem does not copy, so the vector must stay unchanged while a face is open on
    // it.
    if (bytes.empty()) bytes = ReadAll(path);
    if (bytes.empty())
      SDL_SetError("the file cannot be read");
    else if (SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())))
      face.font.reset(TTF_OpenFontRW(rw, 1, pixelSize));
    if (!face.font) {
      // Remembered, so it is reported once.
      face.failed = true;
      log_.Error("text: cannot open " + path + ": " + TTF_GetError());
      return nullptr;
    }
    face.size = pixelSize;
    TTF_SetFontHinting(face.font.get(), TTF_HINTING_LIGHT);
    if (embolden) TTF_SetFontStyle(face.font.get(), TTF_STYLE_BOLD);
  }
  if (!face.font) return nullptr;
  // If the change fails, face.size keeps the old value and the next call tries again.
  if (face.size != pixelSize) {
    if (TTF_SetFontSize(face.font.get(), pixelSize) != 0) {
      log_.Error("text: cannot set the font to " + std::to_string(pixelSize) + " px: " + TTF_GetError());
      return nullptr;
    }
    face.size = pixelSize;
  }
  return face.font.get();
}

// A scan of the whole map, run only when a new string meets a full cache. Pointers Get gave out
// for the dropped entry dangle afterwards.
void TextCache::EvictOne() {
  auto oldest = entries_.begin();
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->second.lastUse < oldest->second.lastUse) oldest = it;
  if (oldest == entries_.end()) return;
  if (oldest->second.entry.texture) SDL_DestroyTexture(oldest->second.entry.texture);
  entries_.erase(oldest);
}

// The entry stays owned by the cache: use it before a later Get can evict it. Adding other strings
// does not move it, as map nodes stay put.
const TextCache::Entry* TextCache::Get(std::string_view utf8, int pixelSize, FontStyle style) {
  if (utf8.empty() || !ttfReady_) return nullptr;
  pixelSize = std::clamp(pixelSize, kMinSize, kMaxSize);
  // The copy also supplies the terminating NUL that SDL_ttf needs and a string_view may lack.
  Key key{std::string(utf8), pixelSize, style};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUse = ++useCounter_;
    return it->second.entry.texture ? &it->second.entry : nullptr;
  }
  TTF_Font* font = FontFor(pixelSize, style);
  if (!font) return nullptr;
  Entry e;
  if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, key.text.c_str(), SDL_Color{255, 255, 255, 255})) {
    e.texture = SDL_CreateTextureFromSurface(renderer_, s);
    e.width = s->w;
    e.height = s->h;
    SDL_FreeSurface(s);
    if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  }
  while (entries_.size() >= capacity_) EvictOne();
  // Failures are cached too (as no texture) so a bad string costs one attempt.
  auto [it, inserted] = entries_.emplace(std::move(key), Slot{e, ++useCounter_});
  (void)inserted;
  return it->second.entry.texture ? &it->second.entry : nullptr;
}

Vec2 TextCache::Measure(std::string_view utf8, int pixelSize, FontStyle style) {
  pixelSize = std::clamp(pixelSize, kMinSize, kMaxSize);
  Key key{std::string(utf8), pixelSize, style};
  if (auto it = measured_.find(key); it != measured_.end()) return it->second;
  TTF_Font* font = FontFor(pixelSize, style);
  if (!font) return {0, 0};
  // Empty text keeps these values: no width, but a full line height.
  int w = 0, h = TTF_FontHeight(font);
  if (!utf8.empty() && TTF_SizeUTF8(font, key.text.c_str(), &w, &h) != 0) w = 0;
  const Vec2 size{static_cast<float>(w), static_cast<float>(h)};
  // No order of use is kept here, so the whole map goes at once: at capacity 256, just before a
  // 1025th size is stored.
  if (measured_.size() >= capacity_ * 4) measured_.clear();
  measured_.emplace(std::move(key), size);
  return size;
}

}  // namespace eng
