// encode_clip OUT.mp4 FPS WIDTH FRAME.png...: scales every frame to WIDTH
// (keeping the shape) and encodes them into a small looping clip.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include "engine/video/video.h"

// Keeps all scaled frames in memory and encodes them in one call at the end. The exit code is 2
// for bad arguments and 1 when an image cannot be loaded or the encoding fails.
int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: encode_clip OUT.mp4 FPS WIDTH FRAME.png...\n");
    return 2;
  }
  const int fps = std::atoi(argv[2]);
  // Clearing the lowest bit makes the width even, and it happens before the range check: 1921
  // becomes 1920 and is accepted.
  const int width = std::atoi(argv[3]) & ~1;
  if (fps < 1 || fps > 60 || width < 16 || width > 1920) {
    std::fprintf(stderr, "encode_clip: FPS 1..60 and WIDTH 16..1920\n");
    return 2;
  }
  std::vector<eng::VideoFrame> frames;
  for (int i = 4; i < argc; ++i) {
    SDL_Surface* loaded = IMG_Load(argv[i]);
    if (!loaded) {
      std::fprintf(stderr, "encode_clip: %s: %s\n", argv[i], IMG_GetError());
      return 1;
    }
    // Multiplying before dividing keeps the ratio in integer arithmetic. A 1000x750 image at width
    // 500 gives 375, rounded down to an even 374.
    const int height = (loaded->h * width / loaded->w) & ~1;
    SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_BlitScaled(rgba, nullptr, scaled, nullptr);
    eng::VideoFrame f;
    f.width = width;
    f.height = height;
    f.rgba.resize(static_cast<std::size_t>(width * height * 4));
    // Rows are copied one by one because the surface pitch may be larger than width * 4, while the
    // frame holds no padding.
    for (int y = 0; y < height; ++y)
      std::memcpy(f.rgba.data() + static_cast<std::size_t>(y * width * 4),
                  static_cast<const std::uint8_t*>(scaled->pixels) + y * scaled->pitch, static_cast<std::size_t>(width * 4));
    frames.push_back(std::move(f));
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(scaled);
    SDL_FreeSurface(loaded);
  }
  std::string error = eng::EncodeClip(argv[1], frames, fps);
  if (!error.empty()) {
    std::fprintf(stderr, "encode_clip: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
