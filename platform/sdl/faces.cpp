// Font faces: opening and closing the font library's faces, and a text
// composed with them as one surface. Both the fonts of the game thread
// (font.cpp) and the text cache's worker (text_cache.cpp) open faces here,
// under one lock, since the font library lets one thread at a time make
// and drop them.
#include <SDL_ttf.h>

#include <mutex>
#include <string>

#include "platform/sdl/sdl_internal.h"

namespace {

std::mutex faceLock;

}  // namespace

TTF_Font* SdlOpenFace(const std::string& file, int size, int index, int outline) {
  std::lock_guard<std::mutex> hold(faceLock);
  TTF_Font* face = TTF_OpenFontIndex(file.c_str(), size, index);
  if (face && outline > 0) TTF_SetFontOutline(face, outline);
  return face;
}

void SdlCloseFace(TTF_Font* face) {
  if (!face || !TTF_WasInit()) return;
  std::lock_guard<std::mutex> hold(faceLock);
  TTF_CloseFont(face);
}

SDL_Surface* SdlComposeText(TTF_Font* plain, TTF_Font* outlined, int edge, const char* utf8) {
  SDL_Surface* text = TTF_RenderUTF8_Blended(plain, utf8, SDL_Color{255, 255, 255, 255});
  if (!text || !outlined) return text;
  SDL_Surface* outline = TTF_RenderUTF8_Blended(outlined, utf8, SDL_Color{0, 0, 0, 255});
  if (!outline) return text;
  SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_BLEND);
  SDL_Rect at = {edge, edge, text->w, text->h};
  SDL_BlitSurface(text, nullptr, outline, &at);
  SDL_FreeSurface(text);
  return outline;
}
