#pragma once
// An image on the GPU side of the render system. Safe to outlive the render
// system: once that is gone the texture is simply empty.
#include <memory>
#include <string>

struct SDL_Texture;

namespace eng {

class Texture {
 public:
  Texture(SDL_Texture* texture, std::weak_ptr<void> rendererAlive);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Null once the render system that made it is gone.
  SDL_Texture* sdl() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  SDL_Texture* texture_;
  std::weak_ptr<void> alive_;
  int width_ = 0, height_ = 0;
};

}  // namespace eng
