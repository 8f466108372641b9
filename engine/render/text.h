#pragma once
// Text with SDL2_ttf: DejaVu Sans (regular and bold) at pixel sizes, each
// rendered string kept as a white texture keyed by (text, size, style) and
// tinted when drawn. Least recently used strings are dropped past a limit.
// Without a font file the log gets one error line and text is not drawn.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/math.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace eng {

enum class FontStyle { Regular, Bold };

struct FontFiles {
  // Tried in order; the first that opens is used.
  std::vector<std::string> regular;
  std::vector<std::string> bold;  // when none opens, the regular face is emboldened
  // `<assetsDir>/fonts/DejaVuSans*.ttf` if assetsDir is set, then Debian's fonts-dejavu-core.
  static FontFiles Default(const std::string& assetsDir = {});
};

class TextCache {
 public:
  struct Entry {
    SDL_Texture* texture = nullptr;  // owned; white glyphs on transparent
    int width = 0, height = 0;
  };

  TextCache(SDL_Renderer* renderer, Log& log, FontFiles files, std::size_t capacity = 256);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  bool hasFont() const { return !regularPath_.empty(); }
  // Null for empty text, no font or a failed render.
  const Entry* Get(std::string_view utf8, int pixelSize, FontStyle style);
  // Width and line height in pixels (0, 0 without a font). Remembered, as
  // layouts ask for the same strings every frame.
  Vec2 Measure(std::string_view utf8, int pixelSize, FontStyle style);

  std::size_t size() const { return entries_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Key {
    std::string text;
    int size;
    FontStyle style;
    bool operator<(const Key& o) const;
  };
  struct Slot {
    Entry entry;
    std::uint64_t lastUse = 0;
  };
  struct FontCloser {
    void operator()(TTF_Font* f) const;
  };
  TTF_Font* FontFor(int pixelSize, FontStyle style);
  void EvictOne();

  SDL_Renderer* renderer_;
  Log& log_;
  bool ttfReady_ = false;
  std::string regularPath_, boldPath_;
  // The font files' bytes, read once: every size opens on them in memory,
  // not by seeking through the file in small reads. Before the faces, which use them.
  std::vector<char> regularBytes_, boldBytes_;
  struct Face {
    std::unique_ptr<TTF_Font, FontCloser> font;
    int size = 0;  // the pixel size it is set to
    bool failed = false;
  };
  Face regular_, bold_, emboldened_;
  std::map<Key, Slot> entries_;
  std::map<Key, Vec2> measured_;  // emptied whenever it outgrows the capacity
  std::size_t capacity_;
  std::uint64_t useCounter_ = 0;
};

}  // namespace eng
