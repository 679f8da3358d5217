// Drawing to the back buffer with SDL's renderer, and the images drawn: the
// blend and clip state, clear, filled rectangles, whole images, image parts
// and scaled, turned images. An image handle's object is a rectangle of a
// shared texture, so images derived from one another share their pixels; a
// texture lives while any rectangle of it does. PNG files are read and
// decoded on the loader threads, uploaded on the game thread.
#include <math.h>

#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_internal.h"

namespace {

struct SharedTexture {
  SDL_Texture* texture;
  int references;
};

struct ImageRect {
  SharedTexture* shared;
  int x, y, width, height;
};

struct ImageLoad {
  char16_t* path;
  DecodedImage decoded;
};

int blendMode = BlendNone;
int blendParam = 255;
int clipX1 = 0, clipY1 = 0, clipX2 = 1280, clipY2 = 720;

int Clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

void ReleaseShared(SharedTexture* shared) {
  if (--shared->references > 0) return;
  if (shared->texture && Sdl.renderer) SDL_DestroyTexture(shared->texture);
  MemFree(shared);
}

void DeleteImage(int handle, void* object) {
  (void)handle;
  auto* image = static_cast<ImageRect*>(object);
  if (!image) return;
  ReleaseShared(image->shared);
  MemFree(image);
}

ImageRect* ReadyImage(int image) {
  return static_cast<ImageRect*>(HandleObject(image, HandleKindImage));
}

int ClipEmpty(void) {
  return clipX2 <= clipX1 || clipY2 <= clipY1;
}

// The texture's blend for the next copy. transparent 0 under BlendNone
// copies the pixels as they are; every other case honours their alpha.
void ApplyTextureBlend(SDL_Texture* texture, int transparent) {
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  switch (blendMode) {
    case BlendAlpha:
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureAlphaMod(texture, Uint8(blendParam));
      break;
    case BlendAdd:
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_ADD);
      SDL_SetTextureAlphaMod(texture, Uint8(blendParam));
      break;
    default:
      SDL_SetTextureBlendMode(texture, transparent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      SDL_SetTextureAlphaMod(texture, 255);
      break;
  }
}

// Copies a rectangle (in the image's own coordinates) of image to (x, y),
// cut to the image's bounds.
void CopyPart(ImageRect* image, int x, int y, int srcX, int srcY, int width, int height, int transparent) {
  if (!Sdl.renderer || ClipEmpty()) return;
  if (srcX < 0) {
    x -= srcX;
    width += srcX;
    srcX = 0;
  }
  if (srcY < 0) {
    y -= srcY;
    height += srcY;
    srcY = 0;
  }
  if (srcX + width > image->width) width = image->width - srcX;
  if (srcY + height > image->height) height = image->height - srcY;
  if (width <= 0 || height <= 0) return;
  SDL_Rect src = {image->x + srcX, image->y + srcY, width, height};
  SDL_Rect dst = {x, y, width, height};
  ApplyTextureBlend(image->shared->texture, transparent);
  SDL_RenderCopy(Sdl.renderer, image->shared->texture, &src, &dst);
}

int ImageWork(void* ctx) {
  auto* load = static_cast<ImageLoad*>(ctx);
  uint8_t* data = nullptr;
  int64_t size = 0;
  if (FileLoadWhole(load->path, &data, &size) != 0) return -1;
  int result = PngDecode(data, size, &load->decoded);
  MemFree(data);
  return result;
}

void ImageDiscard(void* ctx) {
  auto* load = static_cast<ImageLoad*>(ctx);
  DecodedImage* decoded = &load->decoded;
  if (decoded->pixels) DecodedImageFree(decoded);
  MemFree(load->path);
  MemFree(load);
}

void* ImageFinish(void* ctx) {
  auto* load = static_cast<ImageLoad*>(ctx);
  DecodedImage* decoded = &load->decoded;
  ImageRect* image = nullptr;
  if (Sdl.renderer && decoded->pixels && decoded->width > 0 && decoded->height > 0) {
    SDL_Texture* texture = SDL_CreateTexture(Sdl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             decoded->width, decoded->height);
    if (texture && SDL_UpdateTexture(texture, nullptr, decoded->pixels, decoded->width * 4) == 0) {
      auto* shared = static_cast<SharedTexture*>(MemAlloc(sizeof(SharedTexture)));
      image = static_cast<ImageRect*>(MemAlloc(sizeof(ImageRect)));
      if (shared && image) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        *shared = {texture, 1};
        *image = {shared, 0, 0, decoded->width, decoded->height};
        texture = nullptr;
      } else {
        MemFree(shared);
        MemFree(image);
        image = nullptr;
      }
    }
    if (texture) SDL_DestroyTexture(texture);
  }
  ImageDiscard(ctx);
  return image;
}

}  // namespace

void SdlCurrentBlend(int* mode, int* parameter) {
  *mode = blendMode;
  *parameter = blendParam;
}

int SdlClipIsEmpty(void) {
  return ClipEmpty();
}

void SdlGfxRegister(void) {
  HandleSetDeleter(HandleKindImage, DeleteImage);
  blendMode = BlendNone;
  blendParam = 255;
  clipX1 = clipY1 = 0;
  clipX2 = Sdl.screenWidth;
  clipY2 = Sdl.screenHeight;
}

void SdlGfxEnd(void) {
  HandleSetDeleter(HandleKindImage, DeleteImage);
  HandleDeleteAll(HandleKindImage);
}

// ---------------------------------------------------------------------------
// State and plain drawing
// ---------------------------------------------------------------------------

uint32_t GfxColor(int red, int green, int blue) {
  return (uint32_t(red) & 0xFF) << 16 | (uint32_t(green) & 0xFF) << 8 | (uint32_t(blue) & 0xFF);
}

void GfxSetDrawTarget(int target) {
  // The back buffer is the one target there is.
  (void)target;
  if (Sdl.renderer) SDL_SetRenderTarget(Sdl.renderer, nullptr);
}

void GfxSetClipRect(int x1, int y1, int x2, int y2) {
  clipX1 = Clamp(x1, 0, Sdl.screenWidth);
  clipY1 = Clamp(y1, 0, Sdl.screenHeight);
  clipX2 = Clamp(x2, 0, Sdl.screenWidth);
  clipY2 = Clamp(y2, 0, Sdl.screenHeight);
  if (!Sdl.renderer || ClipEmpty()) return;
  SDL_Rect clip = {clipX1, clipY1, clipX2 - clipX1, clipY2 - clipY1};
  SDL_RenderSetClipRect(Sdl.renderer, &clip);
}

void GfxClear(void) {
  if (!Sdl.renderer) return;
  SDL_SetRenderDrawBlendMode(Sdl.renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(Sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(Sdl.renderer);
}

void GfxFillRect(int x1, int y1, int x2, int y2, uint32_t colour) {
  if (!Sdl.renderer || ClipEmpty() || x2 <= x1 || y2 <= y1) return;
  Uint8 alpha = 255;
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;
  if (blendMode == BlendAlpha) mode = SDL_BLENDMODE_BLEND, alpha = Uint8(blendParam);
  if (blendMode == BlendAdd) mode = SDL_BLENDMODE_ADD, alpha = Uint8(blendParam);
  SDL_SetRenderDrawBlendMode(Sdl.renderer, mode);
  SDL_SetRenderDrawColor(Sdl.renderer, Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour), alpha);
  SDL_Rect rect = {x1, y1, x2 - x1, y2 - y1};
  SDL_RenderFillRect(Sdl.renderer, &rect);
}

void GfxSetBlend(int mode, int parameter) {
  blendMode = mode == BlendAlpha || mode == BlendAdd ? mode : BlendNone;
  blendParam = blendMode == BlendNone ? 255 : Clamp(parameter, 0, 255);
}

void GfxPresent(void) {
  if (Sdl.renderer) SDL_RenderPresent(Sdl.renderer);
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

int GfxLoadImage(const char16_t* path, int flags) {
  (void)flags;
  if (!path) return -1;
  HandleSetDeleter(HandleKindImage, DeleteImage);
  auto* load = static_cast<ImageLoad*>(MemAlloc(sizeof(ImageLoad)));
  char16_t* copy = SdlCopyPath(path);
  if (!load || !copy) {
    MemFree(load);
    MemFree(copy);
    return -1;
  }
  *load = {copy, {0, 0, nullptr}};
  return SdlSubmitLoad(HandleKindImage, AsyncJob{ImageWork, ImageFinish, ImageDiscard, load});
}

int GfxDeriveImage(int x, int y, int width, int height, int image) {
  ImageRect* from = ReadyImage(image);
  if (!from || width <= 0 || height <= 0) return -1;
  // The rectangle is cut to the image it is taken from.
  int x1 = Clamp(x, 0, from->width), y1 = Clamp(y, 0, from->height);
  int x2 = Clamp(x + width, 0, from->width), y2 = Clamp(y + height, 0, from->height);
  if (x2 <= x1 || y2 <= y1) return -1;
  auto* derived = static_cast<ImageRect*>(MemAlloc(sizeof(ImageRect)));
  if (!derived) return -1;
  *derived = {from->shared, from->x + x1, from->y + y1, x2 - x1, y2 - y1};
  int handle = HandleCreate(HandleKindImage, derived, HandleReady);
  if (handle == -1) {
    MemFree(derived);
    return -1;
  }
  from->shared->references++;
  return handle;
}

int GfxImageSize(int image, int* width, int* height) {
  ImageRect* rect = ReadyImage(image);
  if (!rect) return -1;
  if (width) *width = rect->width;
  if (height) *height = rect->height;
  return 0;
}

void GfxDrawImage(int x, int y, int image, int transparent) {
  if (ImageRect* rect = ReadyImage(image)) CopyPart(rect, x, y, 0, 0, rect->width, rect->height, transparent);
}

void GfxDrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image) {
  if (ImageRect* rect = ReadyImage(image)) CopyPart(rect, x, y, srcX, srcY, width, height, 1);
}

void GfxDrawImageScaled(int cx, int cy, float scale, float angle, int image) {
  ImageRect* rect = ReadyImage(image);
  if (!rect || !Sdl.renderer || ClipEmpty() || !(scale > 0.0f) || !isfinite(angle)) return;
  int width = int(lroundf(rect->width * scale)), height = int(lroundf(rect->height * scale));
  if (width <= 0 || height <= 0) return;
  SDL_Rect src = {rect->x, rect->y, rect->width, rect->height};
  SDL_Rect dst = {cx - width / 2, cy - height / 2, width, height};
  ApplyTextureBlend(rect->shared->texture, 1);
  if (angle == 0.0f) {
    SDL_RenderCopy(Sdl.renderer, rect->shared->texture, &src, &dst);
  } else {
    double degrees = double(angle) * (180.0 / M_PI);
    SDL_RenderCopyEx(Sdl.renderer, rect->shared->texture, &src, &dst, degrees, nullptr, SDL_FLIP_NONE);
  }
}

void GfxDeleteAllImages(void) {
  HandleSetDeleter(HandleKindImage, DeleteImage);
  HandleDeleteAll(HandleKindImage);
}

// ---------------------------------------------------------------------------
// Hooks for tests
// ---------------------------------------------------------------------------

int SdlReadPixels(int x, int y, int width, int height, uint32_t* argb) {
  if (!Sdl.renderer || width <= 0 || height <= 0) return -1;
  SDL_Rect rect = {x, y, width, height};
  return SDL_RenderReadPixels(Sdl.renderer, &rect, SDL_PIXELFORMAT_ARGB8888, argb, width * 4) == 0 ? 0 : -1;
}

const char* SdlRendererName(void) {
  SDL_RendererInfo info;
  if (!Sdl.renderer || SDL_GetRendererInfo(Sdl.renderer, &info) != 0) return "";
  return info.name;
}
