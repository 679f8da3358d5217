// The SDL layer's drawing, images and text, read back from the back buffer:
// each blend mode on images and filled rectangles, clipping, image parts,
// derived images sharing pixels, scaled and turned images, PNG loading
// through the file reader (at once and in the background, damaged files
// included), Japanese text with its outline, measuring and the text cache,
// and the window icon.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_hooks.h"
#include "tests/platform/sdl_test_support.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

std::string ReadBytes(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  std::string bytes;
  if (!file) return bytes;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  fclose(file);
  return bytes;
}

uint32_t Pixel(int x, int y) {
  uint32_t argb = 0;
  EXPECT_EQ(SdlReadPixels(x, y, 1, 1, &argb), 0);
  return argb;
}

// Compares a back-buffer pixel with an expected colour, within the software
// renderer's rounding.
::testing::AssertionResult Near(int x, int y, int r, int g, int b, int tolerance = 2) {
  uint32_t p = Pixel(x, y);
  int pr = int(p >> 16 & 0xFF), pg = int(p >> 8 & 0xFF), pb = int(p & 0xFF);
  if (abs(pr - r) <= tolerance && abs(pg - g) <= tolerance && abs(pb - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << pr << ", " << pg << ", "
                                       << pb << "), expected (" << r << ", " << g << ", " << b << ")";
}

class SdlGfx : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MakeTempFolder(&folder, "sdl-gfx"), 0);
    dir = folder.path;
    // Test cases run as parallel processes: each has its own caption, so
    // the single-instance lock never refuses one of them.
    std::u16string caption = Wide("zumbelo-gfx-test-" + std::to_string(getpid()));
    SysSetScreenMode(1280, 720, 32, 60);
    SysSetWindowed(1);
    SysSetWindowCaption(caption.c_str());
    ASSERT_EQ(SysStart(), 0) << SDL_GetError();
    GfxSetDrawTarget(BackBuffer);
    GfxSetClipRect(0, 0, 1280, 720);
    GfxSetBlend(BlendNone, 0);
    GfxClear();
    // 16 x 8: the left half opaque red, the right half green at alpha 128.
    std::vector<Rgba> pixels(16 * 8);
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 16; x++)
        pixels[size_t(y) * 16 + x] = x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 128};
    pngPath = dir + "/tiles.png";
    WritePng(pngPath, 16, 8, pixels);
  }
  void TearDown() override {
    AsyncSetEnabled(0);
    GfxDeleteAllImages();
    FontDeleteAll();
    SysEnd();
  }
  int Load(const std::string& path) { return GfxLoadImage(Wide(path).c_str(), 1); }
  void Blue() {
    GfxSetBlend(BlendNone, 0);
    GfxFillRect(0, 0, 1280, 720, GfxColor(0, 0, 200));
  }
  TempFolder folder;  // the test's files, removed after each case
  std::string dir, pngPath;
};

TEST_F(SdlGfx, ImagesBlendAsTheModeSays) {
  int image = Load(pngPath);
  ASSERT_GE(image, 0);
  int width = 0, height = 0;
  ASSERT_EQ(GfxImageSize(image, &width, &height), 0);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 8);
  Blue();
  GfxDrawImage(100, 100, image, 1);  // alpha honoured
  GfxDrawImage(200, 100, image, 0);  // copied opaque
  GfxSetBlend(BlendAlpha, 128);
  GfxDrawImage(300, 100, image, 1);
  GfxSetBlend(BlendAdd, 128);
  GfxDrawImage(400, 100, image, 1);
  GfxSetBlend(BlendNone, 0);
  struct {
    int x, y, r, g, b;
  } expected[] = {
      {102, 102, 255, 0, 0},   {110, 102, 0, 128, 100},  // plain, red and half-transparent green
      {202, 102, 255, 0, 0},   {210, 102, 0, 255, 0},    // opaque copy
      {302, 102, 128, 0, 100}, {310, 102, 0, 64, 150},   // alpha 128
      {402, 102, 128, 0, 200}, {410, 102, 0, 64, 200},   // added at strength 128
      {99, 102, 0, 0, 200},    {116, 102, 0, 0, 200},    // nothing outside the image
  };
  for (auto& e : expected) EXPECT_TRUE(Near(e.x, e.y, e.r, e.g, e.b));
}

TEST_F(SdlGfx, FilledRectanglesBlendAndClip) {
  Blue();
  GfxSetBlend(BlendAlpha, 128);
  GfxFillRect(10, 10, 20, 20, GfxColor(255, 255, 255));
  GfxSetBlend(BlendAdd, 100);
  GfxFillRect(30, 10, 40, 20, GfxColor(100, 100, 100));
  GfxSetBlend(BlendNone, 0);
  GfxFillRect(50, 10, 60, 20, GfxColor(10, 20, 30));
  EXPECT_TRUE(Near(15, 15, 128, 128, 227));
  EXPECT_TRUE(Near(35, 15, 39, 39, 239));
  EXPECT_TRUE(Near(55, 15, 10, 20, 30));
  EXPECT_TRUE(Near(59, 19, 10, 20, 30));
  EXPECT_TRUE(Near(60, 20, 0, 0, 200));  // x2, y2 exclusive

  GfxSetClipRect(100, 100, 150, 150);
  GfxFillRect(0, 0, 1280, 720, GfxColor(255, 0, 0));
  EXPECT_TRUE(Near(100, 100, 255, 0, 0));
  EXPECT_TRUE(Near(149, 149, 255, 0, 0));
  EXPECT_TRUE(Near(150, 150, 0, 0, 200));
  EXPECT_TRUE(Near(99, 120, 0, 0, 200));

  GfxSetClipRect(300, 300, 300, 400);  // empty: nothing is drawn
  GfxFillRect(0, 0, 1280, 720, GfxColor(0, 255, 0));
  EXPECT_TRUE(Near(300, 350, 0, 0, 200));

  GfxSetClipRect(-1, -1, 5000, 5000);  // clamped to the screen
  GfxFillRect(0, 0, 1280, 720, GfxColor(9, 9, 9));
  EXPECT_TRUE(Near(0, 0, 9, 9, 9));
  EXPECT_TRUE(Near(1279, 719, 9, 9, 9));

  GfxClear();  // the whole buffer, black
  EXPECT_TRUE(Near(640, 360, 0, 0, 0));
}

TEST_F(SdlGfx, PartsDerivedAndScaledImages) {
  int image = Load(pngPath);
  ASSERT_GE(image, 0);
  Blue();
  // A part: 4 x 4 from the red half's right edge into the green half.
  GfxDrawImagePart(100, 100, 6, 0, 4, 4, image);
  EXPECT_TRUE(Near(100, 100, 255, 0, 0));
  EXPECT_TRUE(Near(101, 103, 255, 0, 0));
  EXPECT_TRUE(Near(102, 100, 0, 128, 100));
  EXPECT_TRUE(Near(104, 100, 0, 0, 200));
  EXPECT_TRUE(Near(100, 104, 0, 0, 200));

  // Derived: the green half, sharing the texture; it outlives its parent.
  int green = GfxDeriveImage(8, 0, 8, 8, image);
  ASSERT_GE(green, 0);
  int width = 0, height = 0;
  ASSERT_EQ(GfxImageSize(green, &width, &height), 0);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 8);
  int corner = GfxDeriveImage(0, 0, 2, 2, green);  // derived from a derived image
  ASSERT_GE(corner, 0);
  EXPECT_EQ(DeleteHandle(image), 0);
  EXPECT_EQ(GfxImageSize(image, &width, &height), -1);
  GfxDrawImage(200, 100, green, 1);
  GfxDrawImage(220, 100, corner, 1);
  EXPECT_TRUE(Near(200, 100, 0, 128, 100));
  EXPECT_TRUE(Near(207, 107, 0, 128, 100));
  EXPECT_TRUE(Near(208, 100, 0, 0, 200));
  EXPECT_TRUE(Near(221, 101, 0, 128, 100));
  EXPECT_TRUE(Near(222, 100, 0, 0, 200));
  EXPECT_EQ(GfxDeriveImage(0, 0, 0, 4, green), -1);
  EXPECT_EQ(GfxDeriveImage(20, 0, 4, 4, green), -1);
  EXPECT_EQ(GfxDeriveImage(0, 0, 4, 4, image), -1);  // deleted
}

TEST_F(SdlGfx, ScaledImagesAreCentredAndTurned) {
  int image = Load(pngPath);
  ASSERT_GE(image, 0);
  Blue();
  GfxDrawImageScaled(600, 300, 2.0f, 0.0f, image);  // 32 x 16 from (584, 292)
  EXPECT_TRUE(Near(585, 293, 255, 0, 0));
  EXPECT_TRUE(Near(598, 306, 255, 0, 0));
  EXPECT_TRUE(Near(603, 293, 0, 128, 100, 3));
  EXPECT_TRUE(Near(614, 306, 0, 128, 100, 3));
  EXPECT_TRUE(Near(583, 300, 0, 0, 200));
  EXPECT_TRUE(Near(617, 300, 0, 0, 200));
  EXPECT_TRUE(Near(600, 290, 0, 0, 200));
  EXPECT_TRUE(Near(600, 309, 0, 0, 200));

  GfxDrawImageScaled(800, 300, 1.0f, 3.14159265f, image);  // half a turn: red on the right
  EXPECT_TRUE(Near(794, 298, 0, 128, 100, 3));
  EXPECT_TRUE(Near(804, 298, 255, 0, 0, 3));

  GfxSetBlend(BlendAdd, 255);  // the game's glow: scaled and added
  GfxDrawImageScaled(1000, 300, 3.0f, 0.0f, image);
  GfxSetBlend(BlendNone, 0);
  EXPECT_TRUE(Near(980, 300, 255, 0, 200));
}

// A fill of the whole buffer may wait for the next drawing and be dropped
// when an opaque image covers it; every case where it still shows must
// show it.
TEST_F(SdlGfx, AWholeBufferFillShowsWhereverTheImageOverItLetsItThrough) {
  // Two screen-sized images: an opaque grey one, and the same with one
  // transparent pixel at (20, 20).
  std::vector<Rgba> pixels(1280 * 720, Rgba{100, 100, 100, 255});
  WritePng(dir + "/opaque.png", 1280, 720, pixels);
  pixels[20 * 1280 + 20] = Rgba{100, 100, 100, 0};
  WritePng(dir + "/holed.png", 1280, 720, pixels);
  int opaque = Load(dir + "/opaque.png"), holed = Load(dir + "/holed.png");
  ASSERT_GE(opaque, 0);
  ASSERT_GE(holed, 0);
  struct Case {
    const char* what;
    int image, x, clip, blend, transparent;
    int probeX, probeY, r, g, b;
  } cases[] = {
      {"opaque, over it all", opaque, 0, 0, BlendNone, 1, 20, 20, 100, 100, 100},
      {"through a transparent pixel", holed, 0, 0, BlendNone, 1, 20, 20, 0, 0, 200},
      {"a transparent pixel copied as it is", holed, 0, 0, BlendNone, 0, 20, 20, 100, 100, 100},
      {"beside an image moved right", opaque, 10, 0, BlendNone, 1, 5, 20, 0, 0, 200},
      {"outside the clip", opaque, 0, 1, BlendNone, 1, 5, 20, 0, 0, 200},
      {"under a half-strength blend", opaque, 0, 0, BlendAlpha, 1, 20, 20, 50, 50, 150},
      {"under an added image", opaque, 0, 0, BlendAdd, 1, 20, 20, 100, 100, 255},
  };
  for (const Case& c : cases) {
    GfxClear();
    Blue();
    if (c.clip) GfxSetClipRect(10, 0, 1280, 720);
    GfxSetBlend(c.blend, 128);
    if (c.blend == BlendAdd) GfxSetBlend(BlendAdd, 255);
    GfxDrawImage(c.x, 0, c.image, c.transparent);
    GfxSetBlend(BlendNone, 0);
    GfxSetClipRect(0, 0, 1280, 720);
    EXPECT_TRUE(Near(c.probeX, c.probeY, c.r, c.g, c.b)) << c.what;
  }
  // A clear alone, and a fill alone, still reach the buffer.
  GfxClear();
  EXPECT_TRUE(Near(20, 20, 0, 0, 0));
  Blue();
  GfxPresent();
  EXPECT_TRUE(Near(20, 20, 0, 0, 200));
}

// An unscaled copy maps texels one to one and keeps them exact, even when
// the same image is drawn scaled (and so filtered) later in the frame.
TEST_F(SdlGfx, AnUnscaledCopyKeepsItsTexelsWhenTheImageIsAlsoDrawnScaled) {
  int image = Load(pngPath);
  ASSERT_GE(image, 0);
  Blue();
  GfxDrawImage(100, 100, image, 0);
  GfxDrawImageScaled(600, 300, 4.0f, 0.0f, image);
  GfxDrawImage(100, 200, image, 0);
  for (int y : {100, 200}) {
    EXPECT_TRUE(Near(107, y + 2, 255, 0, 0, 0));
    EXPECT_TRUE(Near(108, y + 2, 0, 255, 0, 0));
  }
  // Across the scaled copy's red and green halves the colours blend.
  uint32_t middle = Pixel(600, 300);
  int red = int(middle >> 16 & 0xFF), green = int(middle >> 8 & 0xFF);
  EXPECT_GT(red, 20);
  EXPECT_GT(green, 20);
}

// The first full-screen pictures take screen-sized textures made at the
// start (on the hardware renderer; the software one makes none), the rest
// textures of their own; a picture of another size never takes one. Drawn
// plain, scaled and turned, either way gives the same pixels.
TEST_F(SdlGfx, FullScreenPicturesDrawTheSameFromTexturesMadeAheadAsFromTheirOwn) {
  std::vector<Rgba> pixels(size_t(1280) * 720);
  for (int y = 0; y < 720; y++)
    for (int x = 0; x < 1280; x++)
      pixels[size_t(y) * 1280 + x] =
          Rgba{uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(y < 700 ? 255 : 128)};
  std::string path = dir + "/screen.png";
  WritePng(path, 1280, 720, pixels);

  int left = SdlScreenTexturesLeft();
  if (strcmp(SdlRendererName(), "software") != 0) {
    EXPECT_GT(left, 0) << SdlRendererName();
  }
  ASSERT_GE(Load(pngPath), 0);  // 16 x 8: takes none
  EXPECT_EQ(SdlScreenTexturesLeft(), left);
  int ahead = Load(path);
  ASSERT_GE(ahead, 0);
  EXPECT_EQ(SdlScreenTexturesLeft(), left > 0 ? left - 1 : 0);
  while (SdlScreenTexturesLeft() > 0) ASSERT_GE(Load(path), 0);
  int own = Load(path);  // none left: a texture of its own
  ASSERT_GE(own, 0);

  auto drawn = [](int image) {
    GfxClear();
    GfxSetBlend(BlendNone, 0);
    GfxFillRect(0, 0, 1280, 720, GfxColor(0, 0, 200));
    GfxDrawImage(0, 0, image, 1);
    GfxDrawImageScaled(300, 500, 0.3f, 0.0f, image);
    GfxDrawImageScaled(900, 500, 0.25f, 0.4f, image);
    std::vector<uint32_t> out(size_t(1280) * 720);
    EXPECT_EQ(SdlReadPixels(0, 0, 1280, 720, out.data()), 0);
    return out;
  };
  std::vector<uint32_t> fromAhead = drawn(ahead), fromItsOwn = drawn(own);
  size_t differing = 0;
  for (size_t i = 0; i < fromItsOwn.size(); i++) differing += fromAhead[i] != fromItsOwn[i];
  EXPECT_EQ(differing, 0u);
  EXPECT_TRUE(Near(10, 20, 10, 20, 10 ^ 20, 0));
}

TEST_F(SdlGfx, DamagedMissingAndEmptyImagesFail) {
  std::string good = ReadBytes(pngPath);
  ASSERT_GT(good.size(), 40u);
  std::string corrupt = good;
  for (size_t i = 40; i < corrupt.size(); i += 3) corrupt[i] = char(corrupt[i] ^ 0x5A);
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.png", ""},
      {"truncated.png", good.substr(0, good.size() / 2)},
      {"corrupt.png", corrupt},
      {"text.png", "this is not an image at all"},
      {"signature.png", good.substr(0, 8)},
  };
  for (auto& c : cases) WriteFile(dir + "/" + c.name, c.bytes);
  for (auto& c : cases) EXPECT_EQ(Load(dir + "/" + c.name), -1) << c.name;
  EXPECT_EQ(Load(dir + "/missing.png"), -1);
  EXPECT_EQ(Load(dir), -1);  // a folder
  EXPECT_EQ(GfxLoadImage(u"", 1), -1);
  // Nothing drawn with bad handles, and the program goes on.
  GfxDrawImage(0, 0, -1, 1);
  GfxDrawImageScaled(0, 0, 1.0f, 0.0f, 12345);
  EXPECT_EQ(GfxImageSize(-1, nullptr, nullptr), -1);
  EXPECT_GE(Load(pngPath), 0);
}

TEST_F(SdlGfx, BackgroundLoadsAllCompleteAndACorruptOneFails) {
  constexpr int Count = 48;
  std::vector<std::string> paths;
  for (int i = 0; i < Count; i++) {
    int size = 8 + i;
    std::vector<Rgba> pixels(size_t(size) * size, Rgba{uint8_t(i), 10, 20, 255});
    paths.push_back(dir + "/image" + std::to_string(i) + ".png");
    WritePng(paths.back(), size, size, pixels);
  }
  std::string good = ReadBytes(pngPath);
  WriteFile(dir + "/broken.png", good.substr(0, good.size() - 20));
  AsyncSetEnabled(1);
  std::vector<int> handles;
  for (auto& path : paths) handles.push_back(Load(path));
  int broken = Load(dir + "/broken.png");
  int missing = Load(dir + "/absent.png");
  AsyncSetEnabled(0);
  for (int handle : handles) ASSERT_GE(handle, 0);
  int start = TimeNowMs();
  while (AsyncPendingCount() > 0 && TimeNowMs() - start < 20000) SysSleep(1);
  EXPECT_EQ(AsyncPendingCount(), 0);
  for (int i = 0; i < Count; i++) {
    EXPECT_EQ(AsyncHandleState(handles[size_t(i)]), 0) << i;
    int width = 0, height = 0;
    EXPECT_EQ(GfxImageSize(handles[size_t(i)], &width, &height), 0);
    EXPECT_EQ(width, 8 + i);
  }
  EXPECT_EQ(AsyncHandleState(broken), -1);
  EXPECT_EQ(AsyncHandleState(missing), -1);
  Blue();
  GfxDrawImage(0, 0, handles[5], 1);
  EXPECT_TRUE(Near(3, 3, 5, 10, 20));
  GfxDrawImage(100, 0, broken, 1);  // a failed handle draws nothing
  EXPECT_TRUE(Near(101, 1, 0, 0, 200));
  GfxDeleteAllImages();
  EXPECT_EQ(GfxImageSize(handles[0], nullptr, nullptr), -1);
}

TEST_F(SdlGfx, JapaneseTextIsDrawnOutlinedAndMeasured) {
  int font = FontCreate(u"Meiryo", 36, 3);
  ASSERT_GE(font, 0);
  char path[512];
  int index = -1;
  ASSERT_EQ(SdlFontFace(font, path, sizeof path, &index), 0);
  EXPECT_NE(std::string(path).find("CJK"), std::string::npos) << path;
  EXPECT_EQ(index, 0);  // the Japanese face of the collection

  const char16_t* text = u"読み込み中";
  int width = FontTextWidth(text, -1, font);
  EXPECT_GE(width, 5 * 34);
  EXPECT_LE(width, 5 * 36 + 2 * 3 + 4);
  EXPECT_LT(FontTextWidth(text, 2, font), width);
  EXPECT_EQ(FontTextWidth(text, 2, font), FontTextWidth(u"読み", -1, font));
  EXPECT_EQ(FontTextWidth(u"", -1, font), 0);
  EXPECT_EQ(FontTextWidth(text, -1, -1), 0);

  GfxSetBlend(BlendNone, 0);
  GfxFillRect(0, 0, 1280, 720, GfxColor(128, 128, 128));
  FontDrawText(100, 200, text, GfxColor(255, 255, 255), font);
  constexpr int W = 300, H = 100;
  std::vector<uint32_t> pixels(W * H);
  ASSERT_EQ(SdlReadPixels(90, 190, W, H, pixels.data()), 0);
  int white = 0, black = 0, minX = W, maxX = -1;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      uint32_t p = pixels[size_t(y) * W + x] & 0xFFFFFF;
      if (p == 0x808080) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      if (p == 0xFFFFFF) white++;
      if (p == 0x000000) black++;
    }
  EXPECT_GT(white, 200);  // the text
  EXPECT_GT(black, 200);  // its edge
  EXPECT_GE(minX + 90, 100);
  EXPECT_LT(maxX + 90, 100 + width);
  EXPECT_GT(maxX + 90, 100 + width - 12);  // the drawn text spans its measured width

  // A string drawn again is not rendered again, in any colour; each copy
  // shows the colour asked for over the same black edge.
  int64_t rasters = SdlTextRasterCount();
  for (int i = 0; i < 20; i++) FontDrawText(100, 300, text, GfxColor(255, 255, 255), font);
  GfxFillRect(0, 0, 1280, 720, GfxColor(128, 128, 128));
  FontDrawText(100, 200, text, GfxColor(80, 200, 255), font);
  EXPECT_EQ(SdlTextRasterCount(), rasters);
  ASSERT_EQ(SdlReadPixels(90, 190, W, H, pixels.data()), 0);
  int coloured = 0, edge = 0, whiteLeft = 0;
  for (uint32_t p : pixels) {
    coloured += (p & 0xFFFFFF) == 0x50C8FF;
    edge += (p & 0xFFFFFF) == 0x000000;
    whiteLeft += (p & 0xFFFFFF) == 0xFFFFFF;
  }
  EXPECT_EQ(coloured, white);
  EXPECT_EQ(edge, black);
  EXPECT_EQ(whiteLeft, 0);
}

TEST_F(SdlGfx, FormattedTextMatchesThePlainText) {
  int font = FontCreate(u"Meiryo", 24, 2);
  ASSERT_GE(font, 0);
  EXPECT_EQ(FontFormatWidth(font, u"%d%%", 42), FontTextWidth(u"42%", -1, font));
  EXPECT_EQ(FontFormatWidth(font, u"%s %d", u"スコア", 7), FontTextWidth(u"スコア 7", -1, font));
  GfxFillRect(0, 0, 1280, 720, GfxColor(128, 128, 128));
  FontDrawFormat(10, 10, GfxColor(255, 255, 255), font, u"%d%%", 42);
  std::vector<uint32_t> formatted(200 * 60), plain(200 * 60);
  ASSERT_EQ(SdlReadPixels(0, 0, 200, 60, formatted.data()), 0);
  GfxFillRect(0, 0, 1280, 720, GfxColor(128, 128, 128));
  FontDrawText(10, 10, u"42%", GfxColor(255, 255, 255), font);
  ASSERT_EQ(SdlReadPixels(0, 0, 200, 60, plain.data()), 0);
  EXPECT_EQ(formatted, plain);
  EXPECT_EQ(DeleteHandle(font), 0);
  EXPECT_EQ(FontTextWidth(u"42%", -1, font), 0);
  FontDrawText(10, 10, u"42%", GfxColor(255, 255, 255), font);  // a deleted font draws nothing
}

// Widths are kept once measured; a font deleted and another made (which may
// get the same handle) measures with the new font.
TEST_F(SdlGfx, AMeasuredWidthBelongsToTheFontItWasMeasuredWith) {
  int small = FontCreate(u"Meiryo", 20, 2);
  ASSERT_GE(small, 0);
  int smallWidth = FontTextWidth(u"スコア", -1, small);
  EXPECT_EQ(FontTextWidth(u"スコア", -1, small), smallWidth);
  EXPECT_EQ(DeleteHandle(small), 0);
  int big = FontCreate(u"Meiryo", 60, 2);
  ASSERT_GE(big, 0);
  EXPECT_GT(FontTextWidth(u"スコア", -1, big), 2 * smallWidth);
}

// Waits (a few seconds at most) until the text cache has taken every text
// warmed, pumping as the game's frames do.
bool AllWarmed() {
  for (int i = 0; i < 5000 && SdlTextsWarming() != 0; i++) {
    SysPumpMessages();
    SysSleep(1);
  }
  return SdlTextsWarming() == 0;
}

std::vector<const char16_t*> List(const std::vector<std::u16string>& texts) {
  std::vector<const char16_t*> list;
  for (const std::u16string& text : texts) list.push_back(text.c_str());
  return list;
}

// Texts warmed on the cache's own worker, apart from the background loads,
// are drawn without rendering them again, in any colour, with the pixels
// and widths of texts rendered as they are drawn.
TEST_F(SdlGfx, AWarmedTextIsDrawnAsItIsWithoutRenderingAgain) {
  int warmed = FontCreate(u"Meiryo", 36, 3), plain = FontCreate(u"Meiryo", 36, 3);
  ASSERT_GE(warmed, 0);
  ASSERT_GE(plain, 0);
  const char16_t* text = u"ハイスコア 0123";
  std::vector<std::u16string> many;
  for (int i = 0; i < 20; i++) many.push_back(u"レベル " + Wide(std::to_string(i)));
  const char16_t* two[] = {text, u"スコア", text, nullptr, u""};  // twice, none and empty: passed over
  int64_t before = SdlTextRasterCount();
  EXPECT_EQ(FontWarmTexts(warmed, two, 5), 0);
  EXPECT_EQ(FontWarmTexts(warmed, List(many).data(), int(many.size())), 0);
  EXPECT_EQ(SdlTextsWarming(), 22);
  EXPECT_EQ(AsyncPendingCount(), 0) << "the warming is no load anyone waits for";
  ASSERT_TRUE(AllWarmed());
  int64_t rasters = SdlTextRasterCount();
  EXPECT_EQ(rasters - before, 22);
  // On the hardware renderer they are kept on the page of warmed texts.
  if (strcmp(SdlRendererName(), "software") != 0) {
    EXPECT_EQ(SdlTextsOnPage(), 22) << SdlRendererName();
  }
  for (const std::u16string& each : many) FontDrawText(0, 400, each.c_str(), GfxColor(9, 9, 9), warmed);
  EXPECT_EQ(SdlTextRasterCount(), rasters);
  EXPECT_EQ(FontTextWidth(text, -1, warmed), FontTextWidth(text, -1, plain));

  GfxFillRect(0, 0, 1280, 720, GfxColor(128, 128, 128));
  FontDrawText(10, 10, text, GfxColor(255, 200, 0), warmed);
  FontDrawText(10, 110, u"スコア", GfxColor(255, 255, 255), warmed);
  EXPECT_EQ(SdlTextRasterCount(), rasters);
  FontDrawText(10, 210, text, GfxColor(255, 200, 0), plain);
  EXPECT_EQ(SdlTextRasterCount(), rasters + 1);
  std::vector<uint32_t> ahead(400 * 60), drawn(400 * 60);
  ASSERT_EQ(SdlReadPixels(0, 0, 400, 60, ahead.data()), 0);
  ASSERT_EQ(SdlReadPixels(0, 200, 400, 60, drawn.data()), 0);
  EXPECT_EQ(ahead, drawn);
  // With the window halved every copy is filtered, and samples past the
  // text's edge: the same still, wherever the warmed text was kept.
  SysSetWindowScale(0.5f, -1.0f);
  GfxFillRect(0, 0, 1280, 720, GfxColor(128, 128, 128));
  FontDrawText(10, 10, text, GfxColor(255, 200, 0), warmed);
  FontDrawText(10, 210, text, GfxColor(255, 200, 0), plain);
  std::vector<uint32_t> aheadHalved(200 * 30), drawnHalved(200 * 30);
  ASSERT_EQ(SdlReadPixels(0, 0, 200, 30, aheadHalved.data()), 0);
  ASSERT_EQ(SdlReadPixels(0, 100, 200, 30, drawnHalved.data()), 0);
  SysSetWindowScale(1.0f, -1.0f);
  EXPECT_EQ(aheadHalved, drawnHalved);

  // Kept already: nothing more is rendered.
  EXPECT_EQ(FontWarmTexts(plain, &text, 1), 0);
  EXPECT_EQ(SdlTextsWarming(), 0);
  EXPECT_EQ(FontWarmTexts(plain, nullptr, 0), 0);
  EXPECT_EQ(FontWarmTexts(plain, nullptr, 1), -1);
  EXPECT_EQ(FontWarmTexts(plain, &text, -1), -1);
  EXPECT_EQ(FontWarmTexts(-1, &text, 1), -1);
  EXPECT_EQ(SdlTextRasterCount(), rasters + 1);
}

// Texts drawn while they are still on their way (waiting, being rendered or
// rendered and not yet taken) are drawn whole, and each is kept once: the
// worker's result for a text drawn first is thrown away.
TEST_F(SdlGfx, TextsDrawnWhileTheyAreWarmedAreDrawnAndKeptOnce) {
  int font = FontCreate(u"Meiryo", 24, 2);
  ASSERT_GE(font, 0);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 40; i++) texts.push_back(u"スコア " + Wide(std::to_string(i * 7919)));
  int64_t rasters = SdlTextRasterCount();
  int kept = SdlTextCacheSize();
  ASSERT_EQ(FontWarmTexts(font, List(texts).data(), int(texts.size())), 0);
  for (size_t i = 0; i < texts.size(); i++) {
    if (i % 8 == 4) SysSleep(2);  // the worker gets ahead now and then
    GfxFillRect(0, 0, 1280, 720, GfxColor(0, 0, 200));
    FontDrawText(0, 100, texts[i].c_str(), GfxColor(255, 255, 255), font);
    std::vector<uint32_t> pixels(400 * 40);
    ASSERT_EQ(SdlReadPixels(0, 100, 400, 40, pixels.data()), 0);
    int white = 0;
    for (uint32_t p : pixels) white += (p & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 100) << "text " << i;
  }
  EXPECT_EQ(SdlTextRasterCount(), rasters + 40);
  ASSERT_TRUE(AllWarmed());
  EXPECT_EQ(SdlTextRasterCount(), rasters + 40);
  EXPECT_EQ(SdlTextCacheSize(), kept + 40);
}

// The page of warmed texts fills up: the texts after it get textures of
// their own, and every one is drawn.
TEST_F(SdlGfx, WarmedTextsBeyondThePageGetTexturesOfTheirOwn) {
  int large = FontCreate(u"Meiryo", 160, 4);
  ASSERT_GE(large, 0);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 16; i++) texts.push_back(u"ハイスコア" + Wide(std::to_string(i)));
  ASSERT_EQ(FontWarmTexts(large, List(texts).data(), int(texts.size())), 0);
  ASSERT_TRUE(AllWarmed());
  int64_t rasters = SdlTextRasterCount();
  EXPECT_LT(SdlTextsOnPage(), 16);
  if (strcmp(SdlRendererName(), "software") != 0) {
    EXPECT_GT(SdlTextsOnPage(), 0) << SdlRendererName();
  }
  for (const std::u16string& text : texts) {
    GfxFillRect(0, 0, 1280, 720, GfxColor(0, 0, 200));
    FontDrawText(0, 100, text.c_str(), GfxColor(255, 255, 255), large);
    std::vector<uint32_t> pixels(1280 * 240);
    ASSERT_EQ(SdlReadPixels(0, 100, 1280, 240, pixels.data()), 0);
    int white = 0;
    for (uint32_t p : pixels) white += (p & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 2000) << "text " << &text - &texts[0];
  }
  EXPECT_EQ(SdlTextRasterCount(), rasters);
}

// Fonts deleted while their texts are being warmed, and the library ended
// with texts still on their way, leave nothing behind and break nothing.
TEST_F(SdlGfx, AFontDeletedWhileItsTextsAreWarmedGoesSafely) {
  for (int round = 0; round < 3; round++) {
    int font = FontCreate(u"Meiryo", 24 + 12 * round, 2);
    ASSERT_GE(font, 0);
    std::vector<std::u16string> texts;
    for (int i = 0; i < 40; i++) texts.push_back(u"スコア " + Wide(std::to_string(i * 7919)));
    EXPECT_EQ(FontWarmTexts(font, List(texts).data(), int(texts.size())), 0);
    if (round == 1) {
      ASSERT_TRUE(AllWarmed());
    }
    EXPECT_EQ(DeleteHandle(font), 0);
  }
  ASSERT_TRUE(AllWarmed());
  int font = FontCreate(u"Meiryo", 24, 2);
  ASSERT_GE(font, 0);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 40; i++) texts.push_back(u"つぎ " + Wide(std::to_string(i)));
  FontWarmTexts(font, List(texts).data(), int(texts.size()));
  // TearDown ends the library now, with most of these still on their way.
}

TEST_F(SdlGfx, TheIconIsARoundFaceOnATransparentGround) {
  std::vector<uint8_t> rgba(256 * 256 * 4);
  SdlIconPixels(rgba.data());
  auto alpha = [&](int x, int y) { return rgba[(size_t(y) * 256 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(255, 255), 0);
  EXPECT_EQ(alpha(0, 255), 0);
  EXPECT_EQ(alpha(128, 150), 255);
  EXPECT_EQ(alpha(60, 60), 255);  // an ear
  int colours = 0;
  std::vector<uint32_t> seen;
  for (size_t i = 0; i < rgba.size(); i += 4 * 97) {
    uint32_t c = uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
    if (rgba[i + 3] == 255 && std::find(seen.begin(), seen.end(), c) == seen.end())
      seen.push_back(c), colours++;
  }
  EXPECT_GE(colours, 4);
  SysSetWindowIcon(101);  // applied to the open window without trouble
}

}  // namespace
