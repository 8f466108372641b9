#pragma once
// The web build loads no image files and saves no screenshots of its own (the
// browser takes those): these calls report that plainly.
#include <SDL.h>

static inline SDL_Surface* IMG_Load(const char* file) {
  SDL_SetError("images are not loaded in the web build (%s)", file);
  return NULL;
}
static inline SDL_Texture* IMG_LoadTexture(SDL_Renderer* renderer, const char* file) {
  (void)renderer;
  return (SDL_Texture*)IMG_Load(file);
}
static inline int IMG_SavePNG(SDL_Surface* surface, const char* file) {
  (void)surface;
  return SDL_SetError("PNG files are not written in the web build (%s)", file);
}
#define IMG_GetError SDL_GetError
