// The play field's draw calls: background choice, pieces at their drawn
// positions, glows over bonus animals, and when the falling pair is shown.
#include "game/playfield.h"

#include <gtest/gtest.h>

#include <string>

#include "game/assets.h"
#include "game/board.h"
#include "game/new_game.h"
#include "game/pair.h"
#include "game/play_state.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Fixture for drawing the board: offsets of -32 and -88 shift every expected position, the frame
// textures get the handles 101 to 103, and the phase starts at Settling, so the falling pair stays
// out of the recorded calls unless a case sets another phase.
class PlayfieldTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    BoardOffsetX = -32;
    BoardOffsetY = -88;
    // A real tile image, so the glow can be derived from it.
    ASSERT_EQ(MakeTempFolder(&folder_, "playfield"), 0);
    std::string path = folder_.path + "/Parts.png";
    ASSERT_EQ(FakeWritePng(path.c_str(), 768, 64, 0x808080ffu), 0);
    // Widens the path byte by byte, which gives the right UTF-16 text only for an ASCII path.
    std::u16string wide(path.begin(), path.end());
    PartsImage = GfxLoadImage(wide.c_str(), 1);
    ASSERT_GT(PartsImage, 0);
    Frame1Texture = 101;
    Frame2Texture = 102;
    Frame3Texture = 103;
    PlayPhase = Settling;
  }
  // Puts the drawn position at rest and then adds dy, so a positive dy stands for a piece still
  // easing down into this cell.
  void Place(int r, int c, int kind, float dy = 0.0f) {
    Board[r][c] = static_cast<int8_t>(kind);
    PutCellAtRest(r, c);
    CellMotion.drawnY[r][c] += dy;
  }
  // Keeps the recorded order, which the tests rely on when they index the result.
  std::vector<FakeDrawCall> Calls(int op) {
    std::vector<FakeDrawCall> out;
    for (const FakeDrawCall& call : FakeDrawCalls())
      if (call.op == op) out.push_back(call);
    return out;
  }

  TempFolder folder_;  // holds the tile image; removed after each case
};

TEST_F(PlayfieldTest, FrameOfEachModeOverWhiteFillThenPiecesColumnByColumn) {
  for (int mode = 0; mode < 3; mode++) {
    FakeClearDrawCalls();
    CurrentGameMode = mode;
    // Cleared on each pass so the pieces of the previous mode do not add to the three tiles
    // counted.
    MemFill(Board, 0, sizeof(Board));
    Place(11, 2, 3);
    Place(10, 1, 4, 31.7f);  // gliding down: drawn between the rows, truncated
    Place(11, 1, 1);
    DrawBoard();
    const auto& calls = FakeDrawCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, FakeOpFillRect);
    EXPECT_EQ(calls[0].x2, 1280);
    EXPECT_EQ(calls[0].y2, 720);
    EXPECT_EQ(calls[0].colour, GfxColor(255, 255, 255));
    EXPECT_EQ(calls[1].op, FakeOpDrawImage);
    EXPECT_EQ(calls[1].image, 101 + mode);
    EXPECT_EQ(calls[1].transparent, 1);
    auto parts = Calls(FakeOpDrawImagePart);
    ASSERT_EQ(parts.size(), 3u);
    // Column 1 top to bottom, then column 2.
    EXPECT_EQ(parts[0].x, 64 - 32);
    // Row 10 rests at 640; 640 + 31.7 is truncated to 671, and the offset of -88 gives 583.
    EXPECT_EQ(parts[0].y, 640 + 31 - 88);
    // The source x steps 64 per kind, so kind 4 reads from 256.
    EXPECT_EQ(parts[0].srcX, 64 * 4);
    EXPECT_EQ(parts[1].y, 704 - 88);
    EXPECT_EQ(parts[1].srcX, 64 * 1);
    EXPECT_EQ(parts[2].x, 128 - 32);
    EXPECT_EQ(parts[2].srcX, 64 * 3);
    for (const auto& part : parts) {
      EXPECT_EQ(part.width, 64);
      EXPECT_EQ(part.height, 64);
      EXPECT_EQ(part.image, PartsImage);
    }
  }
}

TEST_F(PlayfieldTest, BackgroundImageReplacesTheFrameAndIsOpaque) {
  UseBackgroundImage = 1;
  BackgroundImage = 555;
  DrawBoard();
  auto images = Calls(FakeOpDrawImage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].image, 555);
  EXPECT_EQ(images[0].transparent, 0);
}

// At column 10, row 2 the tile's corner is at 640 - 32 and 128 - 88; the glow adds 32 to each,
// which puts it over the tile's centre.
TEST_F(PlayfieldTest, GlowIsAddedCentredAtThreeTimesOverEachBonusAnimal) {
  Place(2, 10, BonusAnimal);
  Place(3, 10, BonusAnimal);
  DrawBoard();
  auto glows = Calls(FakeOpDrawImageScaled);
  ASSERT_EQ(glows.size(), 2u);
  EXPECT_EQ(glows[0].x, 640 - 32 + 32);
  EXPECT_EQ(glows[0].y, 128 - 88 + 32);
  EXPECT_EQ(glows[1].y, 192 - 88 + 32);
  for (const auto& glow : glows) {
    EXPECT_FLOAT_EQ(glow.scale, 3.0f);
    EXPECT_EQ(glow.blend, BlendAdd);
    EXPECT_EQ(glow.blendParam, 120);
    EXPECT_EQ(glow.rootX, 704);
    EXPECT_EQ(glow.rootWidth, 64);
  }
  // The blend is set back, and every derived glow handle was released.
  auto blends = Calls(FakeOpSetBlend);
  ASSERT_EQ(blends.size(), 2u);
  EXPECT_EQ(blends[1].blend, BlendNone);
  EXPECT_EQ(AsyncHandleState(glows[0].image), -1);
}

TEST_F(PlayfieldTest, FallingPairOnlyOnceItsCountdownHasRunOut) {
  // Drawn at 288, 0 for animal 1; animal 2 at 24.5 is truncated to 24, and 24 - 88 puts it at -64,
  // above the drawn well. Kind 3 reads from 192.
  FallingPair = {320.0f, 88.0f, 384.0f, 24.5f, 2, 3, Above};
  struct Case {
    int phase, countdown;
    size_t tiles;
  } cases[] = {{Falling, 1, 0}, {Falling, 0, 2}, {Landed, 0, 2}, {Settling, 0, 0}, {GameOver, 0, 0}};
  for (const Case& c : cases) {
    FakeClearDrawCalls();
    PlayPhase = c.phase;
    Countdown = c.countdown;
    DrawBoard();
    auto parts = Calls(FakeOpDrawImagePart);
    ASSERT_EQ(parts.size(), c.tiles) << c.phase << " " << c.countdown;
    if (c.tiles == 2) {
      EXPECT_EQ(parts[0].x, 288);
      EXPECT_EQ(parts[0].y, 0);
      EXPECT_EQ(parts[1].y, 24 - 88);  // above the well's top edge
      EXPECT_EQ(parts[1].srcX, 192);
      EXPECT_EQ(parts[1].blend, BlendNone);
    }
  }
}

}  // namespace
