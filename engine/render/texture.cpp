#include "engine/render/texture.h"

#include <SDL.h>

namespace eng {

Texture::Texture(SDL_Texture* texture, std::weak_ptr<void> rendererAlive)
    : texture_(texture), alive_(std::move(rendererAlive)) {
  if (texture_) SDL_QueryTexture(texture_, nullptr, nullptr, &width_, &height_);
}

Texture::~Texture() {
  // SDL frees a renderer's textures with it: only free ours while it lives.
  if (texture_ && !alive_.expired()) SDL_DestroyTexture(texture_);
}

SDL_Texture* Texture::sdl() const { return alive_.expired() ? nullptr : texture_; }

}  // namespace eng
