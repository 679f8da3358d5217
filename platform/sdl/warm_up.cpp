// The renderer's warm-up, run by SysStart: every way the game draws is
// drawn once out of sight, the images (gfx.cpp) make their screen-sized
// textures and the texts their page (text_page.cpp), and the cleared buffer
// is shown once, so that no frame pays for a first use (sdl_internal.h says
// what each costs). Nothing is done for SDL's own software renderer.
#include "platform/sdl/sdl_internal.h"

void SdlWarmRenderer(void) {
  SDL_RendererInfo info;
  if (!Sdl.renderer || SDL_GetRendererInfo(Sdl.renderer, &info) != 0 ||
      !(info.flags & SDL_RENDERER_ACCELERATED))
    return;
  const SDL_BlendMode modes[3] = {SDL_BLENDMODE_NONE, SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD};
  const SDL_Rect spot = {0, 0, 1, 1};
  for (SDL_BlendMode mode : modes) {
    SDL_SetRenderDrawBlendMode(Sdl.renderer, mode);
    SDL_SetRenderDrawColor(Sdl.renderer, 0, 0, 0, 128);
    SDL_RenderFillRect(Sdl.renderer, &spot);
  }
  // The images' layout and the texts'.
  const Uint32 formats[2] = {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_ARGB8888};
  const uint32_t pixels[4] = {0, 0, 0, 0};
  for (Uint32 format : formats) {
    SDL_Texture* texture = SDL_CreateTexture(Sdl.renderer, format, SDL_TEXTUREACCESS_STATIC, 2, 2);
    if (!texture) continue;
    SDL_UpdateTexture(texture, nullptr, pixels, 8);
    for (SDL_ScaleMode filter : {SDL_ScaleModeNearest, SDL_ScaleModeLinear}) {
      SDL_SetTextureScaleMode(texture, filter);
      for (SDL_BlendMode mode : modes) {
        SDL_SetTextureBlendMode(texture, mode);
        SDL_SetTextureAlphaMod(texture, 128);
        SDL_RenderCopy(Sdl.renderer, texture, nullptr, &spot);
      }
      SDL_RenderFlush(Sdl.renderer);  // the filter applies at once
    }
    SDL_DestroyTexture(texture);
  }
  SdlMakeScreenTextures();
  SdlTextPageMake();
  // Black, shown once: the first frame shown sets up the window's buffers.
  SDL_SetRenderDrawBlendMode(Sdl.renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(Sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(Sdl.renderer);
  SDL_RenderPresent(Sdl.renderer);
  SDL_RenderClear(Sdl.renderer);
}
