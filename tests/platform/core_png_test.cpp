// PNG decoding: every colour type comes out as RGBA, and truncated, corrupt
// or foreign bytes give -1 without a crash.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <vector>

#include "platform/core/internal.h"

namespace {

// libpng calls this write callback with each piece of encoded output. The io pointer is the vector
// that png_set_write_fn hands over, so the pieces are appended in the order they arrive.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// The output goes to memory, so libpng's flush request needs no action.
void Flush(png_structp) {}

// Encodes rows of the given colour type and depth into PNG bytes.
std::vector<uint8_t> Encode(int width, int height, int colourType, int depth,
                            const std::vector<uint8_t>& pixels, const std::vector<png_color>& palette = {},
                            const std::vector<png_byte>& trns = {}) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an encoding error by jumping back here. The structs are then destroyed and an
  // empty vector is returned, which the colour-type test catches with its non-empty assertion.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  // With a palette image, tRNS entry i is the alpha of palette entry i. Entries past the end of
  // the tRNS list stay opaque under the PNG standard.
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_write_info(png, info);
  // Rows must be packed without padding, since the row length comes from the total size. For
  // example, 2x1 RGB at 8 bits gives 6 / 1 = 6 bytes, and 2x1 grey at 1 bit is a single byte per
  // row.
  size_t rowBytes = pixels.size() / size_t(height);
  for (int y = 0; y < height; y++) png_write_row(png, pixels.data() + size_t(y) * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// On failure this answers an empty vector and leaves width and height as they were. On success it
// copies width * height * 4 bytes and then frees the decoder's buffer, so the caller owns only the
// copy.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& bytes, int* width, int* height) {
  DecodedImage image{};
  if (PngDecode(bytes.data(), int64_t(bytes.size()), &image) != 0) return {};
  *width = image.width;
  *height = image.height;
  std::vector<uint8_t> pixels(image.pixels, image.pixels + size_t(image.width) * size_t(image.height) * 4);
  DecodedImageFree(&image);
  return pixels;
}

// Each case checks one expansion to RGBA. RGB gains alpha 255. Grey is copied into all three
// channels. For 1-bit grey, 0x80 sets only the first pixel, giving 255 then 0. At 16 bits only the
// high byte of each sample is kept, so 0x1234 becomes 0x12. Palette indices 1 and 0 pick entries
// {4,5,6} and {1,2,3}, and only entry 0 has a tRNS alpha (0x40).
TEST(PngTest, EveryColourTypeBecomesRgba) {
  struct Case {
    const char* name;
    std::vector<uint8_t> png;
    std::vector<uint8_t> rgba;
  } cases[] = {
      {"rgba", Encode(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8}), {1, 2, 3, 4, 5, 6, 7, 8}},
      {"rgb",
       Encode(2, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60}),
       {10, 20, 30, 255, 40, 50, 60, 255}},
      {"grey", Encode(1, 2, PNG_COLOR_TYPE_GRAY, 8, {9, 200}), {9, 9, 9, 255, 200, 200, 200, 255}},
      {"grey+alpha", Encode(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {77, 128}), {77, 77, 77, 128}},
      {"1-bit grey", Encode(2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x80}), {255, 255, 255, 255, 0, 0, 0, 255}},
      {"16-bit rgb",
       Encode(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}),
       {0x12, 0x56, 0x9A, 255}},
      {"palette+tRNS",
       Encode(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{1, 2, 3}, {4, 5, 6}}, {0x40}),
       {4, 5, 6, 255, 1, 2, 3, 0x40}},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.png.empty()) << c.name;
    int width = 0, height = 0;
    EXPECT_EQ(Decoded(c.png, &width, &height), c.rgba) << c.name;
  }
}

TEST(PngTest, DamagedDataFails) {
  std::vector<uint8_t> pixels(16 * 16 * 4);
  // Multiplying by 7 and keeping the low byte gives a varied pattern, so the round trip compares
  // real data rather than a flat fill.
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7);
  std::vector<uint8_t> good = Encode(16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, pixels);
  int width = 0, height = 0;
  ASSERT_EQ(Decoded(good, &width, &height), pixels);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 16);

  DecodedImage image{};
  // The cuts fall on an empty input, inside the 8-byte signature, exactly at its end, inside the
  // IHDR chunk (which ends at byte 33), halfway through, and 13 bytes short of the end. That last
  // cut removes the 12-byte IEND chunk and the last byte before it.
  for (size_t cut : {size_t(0), size_t(7), size_t(8), size_t(30), good.size() / 2, good.size() - 13}) {
    EXPECT_EQ(PngDecode(good.data(), int64_t(cut), &image), -1) << "cut at " << cut;
    // The same DecodedImage is reused across the cuts, so each failure must leave its pixel
    // pointer null.
    EXPECT_EQ(image.pixels, nullptr);
  }
  std::vector<uint8_t> corrupt = good;
  // Every third byte is flipped from 45 up to 20 bytes before the end, which leaves the IEND chunk
  // whole. The decoder must refuse this damage, whether through a CRC mismatch or a decompression
  // error.
  for (size_t i = 45; i < corrupt.size() - 20; i += 3) corrupt[i] ^= 0x5A;  // inside the image data
  EXPECT_EQ(PngDecode(corrupt.data(), int64_t(corrupt.size()), &image), -1);
  const char text[] = "GIF89a not a png at all";
  // sizeof includes the terminator. Failure is expected here because the bytes do not start with
  // the PNG signature.
  EXPECT_EQ(PngDecode(reinterpret_cast<const uint8_t*>(text), sizeof text, &image), -1);
  EXPECT_EQ(PngDecode(nullptr, 100, &image), -1);

  // A header claiming an absurd size is refused before anything is allocated.
  std::vector<uint8_t> huge = Encode(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4});
  const uint8_t dims[8] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};  // 65536 x 65536
  // IHDR's width and height begin at byte 16, after the 8-byte signature, the 4-byte chunk length
  // and the 4-byte chunk type.
  std::copy(dims, dims + 8, huge.begin() + 16);
  // The chunk CRC covers the 4-byte type and 13 data bytes (17 bytes from offset 12) and is stored
  // big-endian at 16 + 13 = 29. Recomputing it makes the refusal come from the claimed size, not
  // from a bad CRC.
  uint32_t crc = uint32_t(crc32(0, huge.data() + 12, 17));
  for (int i = 0; i < 4; i++) huge[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
  EXPECT_EQ(PngDecode(huge.data(), int64_t(huge.size()), &image), -1);
}

}  // namespace
