// The page of warmed texts: one large texture, made at the start, that the
// texts warmed ahead (FontWarmTexts) are uploaded into, each to a place of
// its own. A software GL driver zero-fills a new texture's storage in the
// call that makes it, a page fault per fresh 4 KB, so a texture made for each
// warmed text cost the game thread milliseconds in a frame for a few of
// them. The page pays that once, before the first frame.
//
// Places are packed in shelves: rows as tall as the first text put in them,
// filled left to right; a text goes on the first shelf that fits it without
// wasting more than a quarter of the shelf's height, else on a new shelf.
// Each place has a border of one pixel that repeats the text's edge, so a
// filtered copy (the window halved or stretched) samples past the text's
// edge exactly as the edge clamp of a texture of its own would. A place is
// never given back; when the page is full, texts get textures of their own.
// The page is 4 MB, about half of what the loading screen readies: twice
// that put the peak of the loading screen's memory within a few MB of the
// game's 200 MB limit.
#include <vector>

#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr int PageWidth = 2048;
constexpr int PageHeight = 512;

struct Shelf {
  int y, height, x;
};

SDL_Texture* page = nullptr;
SDL_ScaleMode pageFilter = SDL_ScaleModeLinear;
std::vector<Shelf> shelves;
int nextShelfY = 0;
int placed = 0;  // texts put on the page since it was made

// The top-left corner of a free place of width x height, or -1.
int FindPlace(int width, int height, int* x, int* y) {
  for (Shelf& shelf : shelves) {
    if (height <= shelf.height && shelf.height - height <= shelf.height / 4 && shelf.x + width <= PageWidth) {
      *x = shelf.x;
      *y = shelf.y;
      shelf.x += width;
      return 0;
    }
  }
  if (width > PageWidth || nextShelfY + height > PageHeight) return -1;
  shelves.push_back({nextShelfY, height, width});
  *x = 0;
  *y = nextShelfY;
  nextShelfY += height;
  return 0;
}

}  // namespace

void SdlTextPageMake(void) {
  SdlTextPageRelease();
  page = SDL_CreateTexture(Sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, PageWidth,
                           PageHeight);
  if (!page) return;
  pageFilter = SdlUnscaledFilter();
  SDL_SetTextureScaleMode(page, pageFilter);
}

void SdlTextPageRelease(void) {
  if (page && Sdl.renderer) SDL_DestroyTexture(page);
  page = nullptr;
  shelves.clear();
  nextShelfY = 0;
  placed = 0;
}

int SdlTextPagePlace(SDL_Surface* surface, SDL_Texture** texture, SDL_Rect* source, SDL_ScaleMode** filter) {
  if (!page || !surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(surface) ||
      surface->w <= 0 || surface->h <= 0)
    return -1;
  int width = surface->w + 2, height = surface->h + 2;
  int x = 0, y = 0;
  if (FindPlace(width, height, &x, &y) != 0) return -1;
  // The text with its edge repeated around it, row by row.
  std::vector<uint32_t> framed(size_t(width) * height);
  for (int row = 0; row < height; row++) {
    int from = row == 0 ? 0 : row == height - 1 ? surface->h - 1 : row - 1;
    const auto* pixels = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                           int64_t(from) * surface->pitch);
    uint32_t* out = &framed[size_t(row) * width];
    out[0] = pixels[0];
    for (int column = 0; column < surface->w; column++) out[column + 1] = pixels[column];
    out[width - 1] = pixels[surface->w - 1];
  }
  SDL_Rect place = {x, y, width, height};
  if (SDL_UpdateTexture(page, &place, framed.data(), width * 4) != 0) return -1;
  *texture = page;
  *source = {x + 1, y + 1, surface->w, surface->h};
  *filter = &pageFilter;
  placed++;
  return 0;
}

int SdlTextsOnPage(void) {
  return placed;
}
