// The recording fake's drawing: each draw call's record with the blend and
// clip in effect, derived images and their roots, real image sizes, and the
// fonts' width rule and formatted text.
#include <gtest/gtest.h>

#include "platform/fake/fake.h"
#include "platform/platform.h"

namespace {

// Each test starts from FakeReset and gets a fresh 96x64 PNG on disk, which it loads by path.
class FakeDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeReset();
    ASSERT_EQ(FakeWritePng("fake_draw_96x64.png", 96, 64, 0x11223344), 0);
  }
};

TEST_F(FakeDrawTest, RecordsEachOperationWithTheBlendAndClipInEffect) {
  int image = GfxLoadImage(u"fake_draw_96x64.png", 1);
  ASSERT_NE(image, -1);
  GfxClear();
  GfxSetBlend(BlendAlpha, 128);
  GfxFillRect(1, 2, 3, 4, GfxColor(0x12, 0x34, 0x56));
  GfxSetClipRect(-5, 10, 2000, 700);
  GfxDrawImage(5, 6, image, 1);
  GfxSetBlend(BlendAdd, 200);
  GfxDrawImagePart(7, 8, 9, 10, 11, 12, image);
  GfxDrawImageScaled(640, 360, 3.0f, 0.5f, image);
  GfxPresent();

  const std::vector<FakeDrawCall>& calls = FakeDrawCalls();
  // There is one record for each Gfx call made here, Clear through Present. GfxColor only builds a
  // value and is not recorded.
  ASSERT_EQ(calls.size(), 9u);
  const int ops[] = {FakeOpClear,         FakeOpSetBlend,        FakeOpFillRect,
                     FakeOpSetClip,       FakeOpDrawImage,       FakeOpSetBlend,
                     FakeOpDrawImagePart, FakeOpDrawImageScaled, FakeOpPresent};
  // Each record carries the blend in effect after its own call, so each SetBlend record already
  // shows the blend it sets.
  const int blends[] = {BlendNone, BlendAlpha, BlendAlpha, BlendAlpha, BlendAlpha,
                        BlendAdd,  BlendAdd,   BlendAdd,   BlendAdd};
  for (size_t i = 0; i < calls.size(); i++) {
    EXPECT_EQ(calls[i].op, ops[i]) << i;
    EXPECT_EQ(calls[i].blend, blends[i]) << i;
  }
  // Before any clip is set, the clip covers the whole 1280x720 screen.
  EXPECT_EQ(calls[0].clipX2, 1280);
  EXPECT_EQ(calls[0].clipY2, 720);
  EXPECT_EQ(calls[2].blendParam, 128);
  // GfxColor packs the channels as 0xRRGGBB.
  EXPECT_EQ(calls[2].colour, 0x123456u);
  EXPECT_EQ(calls[2].x, 1);
  EXPECT_EQ(calls[2].y2, 4);
  // The clip is clamped to the screen, recorded, and in effect afterwards.
  EXPECT_EQ(calls[3].x, 0);
  EXPECT_EQ(calls[3].y, 10);
  EXPECT_EQ(calls[3].x2, 1280);
  EXPECT_EQ(calls[3].y2, 700);
  // The clamped clip is carried on the next draw's record, so it stays in effect after the call
  // that set it.
  EXPECT_EQ(calls[4].clipX1, 0);
  EXPECT_EQ(calls[4].clipY1, 10);
  EXPECT_EQ(calls[4].clipY2, 700);
  EXPECT_EQ(calls[4].image, image);
  EXPECT_EQ(calls[4].transparent, 1);
  EXPECT_EQ(calls[4].x, 5);
  EXPECT_EQ(calls[6].blendParam, 200);
  // The part's arguments are recorded in order: destination x and y, then the source corner, width
  // and height.
  EXPECT_EQ(calls[6].srcX, 9);
  EXPECT_EQ(calls[6].srcY, 10);
  EXPECT_EQ(calls[6].width, 11);
  EXPECT_EQ(calls[6].height, 12);
  EXPECT_EQ(calls[7].x, 640);
  EXPECT_EQ(calls[7].y, 360);
  EXPECT_EQ(calls[7].scale, 3.0f);
  EXPECT_EQ(calls[7].angle, 0.5f);

  // The vector reference taken earlier sees the cleared list too, because FakeDrawCalls hands out
  // the fake's own vector.
  FakeClearDrawCalls();
  EXPECT_TRUE(FakeDrawCalls().empty());
}

TEST_F(FakeDrawTest, DerivedImagesRecordTheirRootAndRectangle) {
  int image = GfxLoadImage(u"fake_draw_96x64.png", 1);
  int width = 0, height = 0;
  ASSERT_EQ(GfxImageSize(image, &width, &height), 0);
  EXPECT_EQ(width, 96);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(FakeImagePath(image), u"fake_draw_96x64.png");

  // Derived offsets add up down to the root: the part starts at 32 in the root, and inner starts
  // at 8 in the part, so inner lies at 40, 4 in the root.
  int part = GfxDeriveImage(32, 0, 64, 64, image);
  int inner = GfxDeriveImage(8, 4, 16, 20, part);
  ASSERT_NE(part, -1);
  ASSERT_NE(inner, -1);
  ASSERT_EQ(GfxImageSize(inner, &width, &height), 0);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 20);

  GfxDrawImage(0, 0, image, 0);
  GfxDrawImageScaled(100, 100, 1.0f, 0.0f, inner);
  // Once deleted, the handle no longer answers a size query.
  EXPECT_EQ(DeleteHandle(inner), 0);
  EXPECT_EQ(GfxImageSize(inner, &width, &height), -1);
  // A draw with handle -1 is still recorded, with rootImage set to -1.
  GfxDrawImage(0, 0, -1, 1);

  const std::vector<FakeDrawCall>& calls = FakeDrawCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].rootImage, image);
  EXPECT_EQ(calls[0].rootWidth, 96);
  EXPECT_EQ(calls[0].rootHeight, 64);
  EXPECT_EQ(calls[1].image, inner);
  EXPECT_EQ(calls[1].rootImage, image);
  EXPECT_EQ(calls[1].rootX, 40);
  EXPECT_EQ(calls[1].rootY, 4);
  EXPECT_EQ(calls[1].rootWidth, 16);
  EXPECT_EQ(calls[1].rootHeight, 20);
  EXPECT_EQ(calls[2].rootImage, -1);
}

TEST_F(FakeDrawTest, MissingAndDamagedImagesFail) {
  FILE* file = fopen("fake_draw_bad.png", "wb");
  ASSERT_NE(file, nullptr);
  // The file has a real PNG signature but no valid chunks after it.
  fputs("\x89PNG\r\n\x1a\n not really", file);
  fclose(file);
  EXPECT_EQ(GfxLoadImage(u"fake_draw_missing.png", 1), -1);
  EXPECT_EQ(GfxLoadImage(u"fake_draw_bad.png", 1), -1);
  // Deriving from an invalid handle fails.
  EXPECT_EQ(GfxDeriveImage(0, 0, 1, 1, -1), -1);
}

TEST_F(FakeDrawTest, FontsMeasureByTheWidthRuleAndDrawFormattedText) {
  int font = FontCreate(u"Meiryo", 20, 2);
  ASSERT_NE(font, -1);
  EXPECT_EQ(FakeFontSize(font), 20);
  EXPECT_EQ(FakeFontEdge(font), 2);
  // At size 20, each ASCII character measures half the size (10), so "ab" measures 20.
  EXPECT_EQ(FontTextWidth(u"ab", -1, font), 20);
  // Each kanji counts the full size: 10 + 20 + 20 = 50.
  EXPECT_EQ(FontTextWidth(u"a読み", -1, font), 50);
  // A length of 2 measures only the first two characters: 10 + 20 = 30.
  EXPECT_EQ(FontTextWidth(u"a読み", 2, font), 30);
  // The format is applied before measuring: "42％" is 10 + 10 + 20 = 40, the full-width percent
  // sign counting as full.
  EXPECT_EQ(FontFormatWidth(font, u"%d％", 42), 40);

  FontDrawText(3, 4, u"ok", 0xFFFFFF, font);
  // The record keeps the formatted text, with 62.4 printed as 62 under %.0f.
  FontDrawFormat(5, 6, 0x00FF00, font, u"読み込み中... %.0f％", 62.4);
  const std::vector<FakeDrawCall>& calls = FakeDrawCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].op, FakeOpDrawText);
  EXPECT_EQ(calls[0].text, u"ok");
  EXPECT_EQ(calls[0].font, font);
  EXPECT_EQ(calls[1].text, u"読み込み中... 62％");
  EXPECT_EQ(calls[1].colour, 0x00FF00u);
  EXPECT_EQ(calls[1].x, 5);

  // After FontDeleteAll the old handle is refused, and both the size and width queries answer -1.
  FontDeleteAll();
  EXPECT_EQ(FakeFontSize(font), -1);
  EXPECT_EQ(FontTextWidth(u"ab", -1, font), -1);
}

}  // namespace
