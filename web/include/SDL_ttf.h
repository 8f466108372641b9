#pragma once
// The part of SDL_ttf's interface the engine's text cache calls, drawn with
// stb_truetype in the web build (the page carries no FreeType). Sizes follow
// SDL_ttf: a font opened at N has an em of N pixels.
#include <SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _TTF_Font TTF_Font;

#define TTF_STYLE_NORMAL 0x00
#define TTF_STYLE_BOLD 0x01
#define TTF_HINTING_NORMAL 0
#define TTF_HINTING_LIGHT 1

int TTF_Init(void);
void TTF_Quit(void);
TTF_Font* TTF_OpenFont(const char* file, int ptsize);
// Reads the whole stream; closes it when freesrc is non-zero.
TTF_Font* TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize);
void TTF_CloseFont(TTF_Font* font);
// 0, or -1 with the reason for SDL_GetError.
int TTF_SetFontSize(TTF_Font* font, int ptsize);
void TTF_SetFontHinting(TTF_Font* font, int hinting);
void TTF_SetFontStyle(TTF_Font* font, int style);
int TTF_FontHeight(const TTF_Font* font);
int TTF_SizeUTF8(TTF_Font* font, const char* text, int* w, int* h);
SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg);
#define TTF_GetError SDL_GetError

#ifdef __cplusplus
}
#endif
