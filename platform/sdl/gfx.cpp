// Drawing to the back buffer with SDL's renderer, and the images drawn: the
// blend and clip state, clear, filled rectangles, whole images, image parts
// and scaled, turned images. On a software renderer every pixel rasterised
// counts, so opaque images are copied without blending, unscaled copies are
// not filtered, and a whole-buffer fill hidden by an opaque image is
// skipped; none of it changes a pixel. An image handle's object is a rectangle of a
// shared texture, so images derived from one another share their pixels; a
// texture lives while any rectangle of it does. PNG files are read and
// decoded on the loader threads, uploaded on the game thread, the first
// full-screen ones into screen-sized textures made at the start.
#include <math.h>

#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_internal.h"

namespace {

struct SharedTexture {
  SDL_Texture* texture;
  int references;
  // Every pixel's alpha is 255, so an alpha blend of it at full strength
  // gives its pixels unchanged and is drawn as a plain copy, which skips
  // reading the back buffer (most of a software renderer's cost).
  int opaque;
  SDL_ScaleMode filter;  // the texture's filter now (SdlUseFilter)
};

struct ImageRect {
  SharedTexture* shared;
  int x, y, width, height;
};

struct ImageLoad {
  char16_t* path;
  DecodedImage decoded;
  int opaque;
};

// Screen-sized textures made at the start, for the full-screen pictures (the
// title's background, the frames) that the loading screen then loads. A
// software GL driver zero-fills a new texture's storage in the call that
// makes it, and a fresh page of memory can cost a fault apiece, so on a
// virtual machine a full-screen texture took 12-15 ms: a whole frame of the
// loading screen. Made at the start, that cost lands before the first frame
// and a picture's finish only uploads its pixels. Only pictures of exactly
// the screen's size take one, so no texture holds rows nobody draws.
constexpr int ScreenTexturesMadeAhead = 4;
SDL_Texture* madeAhead[ScreenTexturesMadeAhead];
int madeAheadCount = 0;

// A screen-sized texture for a picture width x height, or null.
SDL_Texture* TakeScreenTexture(int width, int height) {
  if (madeAheadCount == 0 || width != Sdl.screenWidth || height != Sdl.screenHeight) return nullptr;
  return madeAhead[--madeAheadCount];
}

void ReleaseScreenTextures(void) {
  while (madeAheadCount > 0) SDL_DestroyTexture(madeAhead[--madeAheadCount]);
}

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

int ClipFull(void) {
  return clipX1 == 0 && clipY1 == 0 && clipX2 == Sdl.screenWidth && clipY2 == Sdl.screenHeight;
}

// Whether the window shows the back buffer pixel for pixel (not halved,
// not stretched to a desktop).
int OutputOneToOne(void) {
  int width = 0, height = 0;
  return SDL_GetRendererOutputSize(Sdl.renderer, &width, &height) == 0 && width == Sdl.screenWidth &&
         height == Sdl.screenHeight;
}

// A clear, and a plain fill of the whole back buffer, wait for the next
// drawing: when that is an opaque image over the whole back buffer they
// would be painted over unseen, and are dropped. A frame begins with a
// clear, and the play screen fills white under its opaque frame; a software
// renderer pays for every pixel of both. Anything else draws them first, in
// their order, under the clip they were asked under (always the whole
// buffer: a clip change draws them first too).
struct PendingFill {
  int clear;
  int fill;
  SDL_Rect rect;
  uint32_t colour;
};
PendingFill pending = {0, 0, {0, 0, 0, 0}, 0};

void FillNow(const SDL_Rect& rect, uint32_t colour, SDL_BlendMode mode, Uint8 alpha) {
  SDL_SetRenderDrawBlendMode(Sdl.renderer, mode);
  SDL_SetRenderDrawColor(Sdl.renderer, Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour), alpha);
  SDL_RenderFillRect(Sdl.renderer, &rect);
}

// An opaque copy over the whole back buffer hides what is pending; the
// clear also reaches borders outside it unless the window is one to one.
void CoverPending(void) {
  pending.fill = 0;
  if (OutputOneToOne()) pending.clear = 0;
}

// Whether every alpha byte of the RGBA pixels is 255.
int PixelsOpaque(const uint8_t* pixels, int64_t count) {
  uint8_t all = 255;
  for (int64_t i = 0; i < count; i++) all &= pixels[i * 4 + 3];
  return all == 255;
}

// The texture's blend for the next copy. transparent 0 under BlendNone
// copies the pixels as they are; every other case honours their alpha. An
// opaque texture at full strength is the same either way.
void ApplyTextureBlend(const SharedTexture* shared, int transparent) {
  SDL_Texture* texture = shared->texture;
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  switch (blendMode) {
    case BlendAlpha:
      SDL_SetTextureBlendMode(texture,
                              shared->opaque && blendParam == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetTextureAlphaMod(texture, Uint8(blendParam));
      break;
    case BlendAdd:
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_ADD);
      SDL_SetTextureAlphaMod(texture, Uint8(blendParam));
      break;
    default:
      SDL_SetTextureBlendMode(texture,
                              transparent && !shared->opaque ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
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
  int plainCopy = blendMode == BlendNone
                      ? !transparent || image->shared->opaque
                      : blendMode == BlendAlpha && blendParam == 255 && image->shared->opaque;
  if (plainCopy && ClipFull() && x <= 0 && y <= 0 && x + width >= Sdl.screenWidth &&
      y + height >= Sdl.screenHeight)
    CoverPending();
  SdlDrawPending();
  ApplyTextureBlend(image->shared, transparent);
  SdlUseFilter(image->shared->texture, &image->shared->filter, 1);
  SDL_RenderCopy(Sdl.renderer, image->shared->texture, &src, &dst);
}

int ImageWork(void* ctx) {
  auto* load = static_cast<ImageLoad*>(ctx);
  uint8_t* data = nullptr;
  int64_t size = 0;
  if (FileLoadWhole(load->path, &data, &size) != 0) return -1;
  int result = PngDecode(data, size, &load->decoded);
  MemFree(data);
  if (result == 0) {
    load->opaque = PixelsOpaque(load->decoded.pixels, int64_t(load->decoded.width) * load->decoded.height);
  }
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
    int uploaded = -1;
    SDL_Texture* texture = TakeScreenTexture(decoded->width, decoded->height);
    if (!texture)
      texture = SDL_CreateTexture(Sdl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  decoded->width, decoded->height);
    if (texture) uploaded = SDL_UpdateTexture(texture, nullptr, decoded->pixels, decoded->width * 4);
    if (uploaded == 0) {
      auto* shared = static_cast<SharedTexture*>(MemAlloc(sizeof(SharedTexture)));
      image = static_cast<ImageRect*>(MemAlloc(sizeof(ImageRect)));
      if (shared && image) {
        SDL_ScaleMode filter = SdlUnscaledFilter();
        SDL_SetTextureScaleMode(texture, filter);
        *shared = {texture, 1, load->opaque, filter};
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

void SdlDrawPending(void) {
  if (!Sdl.renderer) return;
  if (pending.clear) {
    SDL_SetRenderDrawBlendMode(Sdl.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(Sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(Sdl.renderer);
  }
  if (pending.fill) FillNow(pending.rect, pending.colour, SDL_BLENDMODE_NONE, 255);
  pending.clear = pending.fill = 0;
}

SDL_ScaleMode SdlUnscaledFilter(void) {
  return OutputOneToOne() ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

void SdlUseFilter(SDL_Texture* texture, SDL_ScaleMode* current, int unscaled) {
  SDL_ScaleMode wanted = unscaled ? SdlUnscaledFilter() : SDL_ScaleModeLinear;
  if (wanted == *current) return;
  // The filter belongs to the texture and takes effect at once, so the
  // copies already queued are drawn with the filter they were queued under.
  SDL_RenderFlush(Sdl.renderer);
  SDL_SetTextureScaleMode(texture, wanted);
  *current = wanted;
}

void SdlMakeScreenTextures(void) {
  ReleaseScreenTextures();
  while (madeAheadCount < ScreenTexturesMadeAhead) {
    SDL_Texture* texture = SDL_CreateTexture(Sdl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             Sdl.screenWidth, Sdl.screenHeight);
    if (!texture) break;
    madeAhead[madeAheadCount++] = texture;
  }
}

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
  pending = {0, 0, {0, 0, 0, 0}, 0};
}

void SdlGfxEnd(void) {
  HandleSetDeleter(HandleKindImage, DeleteImage);
  HandleDeleteAll(HandleKindImage);
  ReleaseScreenTextures();
}

int SdlScreenTexturesLeft(void) {
  return madeAheadCount;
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
  SdlDrawPending();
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
  // The clear hides whatever was pending.
  pending = {1, 0, {0, 0, 0, 0}, 0};
}

void GfxFillRect(int x1, int y1, int x2, int y2, uint32_t colour) {
  if (!Sdl.renderer || ClipEmpty() || x2 <= x1 || y2 <= y1) return;
  SDL_Rect rect = {x1, y1, x2 - x1, y2 - y1};
  if (blendMode == BlendNone && ClipFull() && x1 <= 0 && y1 <= 0 && x2 >= Sdl.screenWidth &&
      y2 >= Sdl.screenHeight) {
    // Covers an earlier pending fill; a pending clear may reach further.
    pending.fill = 1;
    pending.rect = rect;
    pending.colour = colour;
    return;
  }
  SdlDrawPending();
  Uint8 alpha = 255;
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;
  if (blendMode == BlendAlpha) mode = SDL_BLENDMODE_BLEND, alpha = Uint8(blendParam);
  if (blendMode == BlendAdd) mode = SDL_BLENDMODE_ADD, alpha = Uint8(blendParam);
  FillNow(rect, colour, mode, alpha);
}

void GfxSetBlend(int mode, int parameter) {
  blendMode = mode == BlendAlpha || mode == BlendAdd ? mode : BlendNone;
  blendParam = blendMode == BlendNone ? 255 : Clamp(parameter, 0, 255);
}

void GfxPresent(void) {
  if (!Sdl.renderer) return;
  SdlDrawPending();
  SDL_RenderPresent(Sdl.renderer);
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
  *load = {copy, {0, 0, nullptr}, 0};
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
  SdlDrawPending();
  ApplyTextureBlend(rect->shared, 1);
  SdlUseFilter(rect->shared->texture, &rect->shared->filter,
               angle == 0.0f && width == rect->width && height == rect->height);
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
  SdlDrawPending();
  SDL_Rect rect = {x, y, width, height};
  return SDL_RenderReadPixels(Sdl.renderer, &rect, SDL_PIXELFORMAT_ARGB8888, argb, width * 4) == 0 ? 0 : -1;
}

const char* SdlRendererName(void) {
  SDL_RendererInfo info;
  if (!Sdl.renderer || SDL_GetRendererInfo(Sdl.renderer, &info) != 0) return "";
  return info.name;
}
