// PNG decoding into 8-bit RGBA with libpng, from bytes already in memory (the
// file reader loads them, so images may come from an archive). libpng reports
// errors by a long jump; every such error, a truncated stream, or an image of
// absurd size gives -1 and frees what was allocated.
#include <png.h>
#include <string.h>

#include "platform/core/internal.h"

namespace {

constexpr uint64_t MaxPixels = 64ull * 1024 * 1024;

struct Source {
  const uint8_t* data;
  int64_t size;
  int64_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (int64_t(length) > source->size - source->position) png_error(png, "truncated");
  memcpy(out, source->data + source->position, length);
  source->position += int64_t(length);
}

void IgnoreWarning(png_structp, png_const_charp) {}
void FailOnError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// The decode proper; everything it allocates is in *pixels and *rows, which
// the caller frees whatever happens. Kept free of C++ objects with
// destructors because of the long jump.
int Decode(png_structp png, png_infop info, Source* source, uint8_t** pixels, png_bytep** rows, int* width,
           int* height) {
  if (setjmp(png_jmpbuf(png))) return -1;
  png_set_read_fn(png, source, ReadFromMemory);
  png_set_user_limits(png, 0x100000, 0x100000);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int bitDepth = 0, colourType = 0;
  png_get_IHDR(png, info, &w, &h, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  if (w == 0 || h == 0 || uint64_t(w) * h > MaxPixels) return -1;
  if (bitDepth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != png_size_t(w) * 4) return -1;
  *pixels = static_cast<uint8_t*>(MemAlloc(uint64_t(w) * h * 4));
  *rows = static_cast<png_bytep*>(MemAlloc(uint64_t(h) * sizeof(png_bytep)));
  if (!*pixels || !*rows) return -1;
  for (png_uint_32 y = 0; y < h; y++) (*rows)[y] = *pixels + uint64_t(y) * w * 4;
  png_read_image(png, *rows);
  png_read_end(png, nullptr);
  *width = int(w);
  *height = int(h);
  return 0;
}

}  // namespace

int PngDecode(const uint8_t* data, int64_t size, DecodedImage* out) {
  if (!out) return -1;
  *out = {0, 0, nullptr};
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return -1;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FailOnError, IgnoreWarning);
  if (!png) return -1;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return -1;
  }
  Source source = {data, size, 0};
  uint8_t* pixels = nullptr;
  png_bytep* rows = nullptr;
  int width = 0, height = 0;
  int result = Decode(png, info, &source, &pixels, &rows, &width, &height);
  png_destroy_read_struct(&png, &info, nullptr);
  MemFree(rows);
  if (result != 0) {
    MemFree(pixels);
    return -1;
  }
  *out = {width, height, pixels};
  return 0;
}

void DecodedImageFree(DecodedImage* image) {
  if (!image) return;
  MemFree(image->pixels);
  *image = {0, 0, nullptr};
}
