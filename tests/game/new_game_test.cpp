// A new game on the recording fake: the state per mode (start rows, first
// pair, counters, places), the music switch, the tile image's checks (codes
// 5 and 6 end the program) and the optional background image.
#include "game/new_game.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "game/animal_sets.h"
#include "game/assets.h"
#include "game/board.h"
#include "game/gravity.h"
#include "game/pair.h"
#include "game/play_state.h"
#include "game/resolve.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/files.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Works in a fresh temp folder holding a 768×64 Parts.png and points animal set 1 at it, so every
// StartNewGame loads that file as the tile image.
class NewGameTest : public GameTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(EnterTempFolder(&folder_, "new-game"), 0);
    GameTest::SetUp();
    ASSERT_EQ(FakeWritePng("Parts.png", 768, 64, 0x808080FF), 0);
    AnimalCatalogue.count = 2;
    // sizeof of the literal counts the terminating zero, so the copied path ends there.
    memcpy(AnimalCatalogue.imagePath[1], u"Parts.png", sizeof(u"Parts.png"));
    // Choosing set 1 rather than 0 shows that the chosen set's path is the one loaded.
    ChosenAnimalSet = 1;
  }
  void TearDown() override { FakeReset(); }
  TempFolder folder_;  // worked in, and removed after each case
};

TEST_F(NewGameTest, PreparesTheModesWellFirstPairAndCounters) {
  struct Case {
    int32_t mode;
    int8_t kind1, kind2;
    int topRow;  // the start rows fill topRow to 11
  };
  // Easy and Normal fill two start rows (10 and 11), Hard three (9 to 11), and each mode has its
  // own first pair.
  const Case cases[] = {{Easy, 1, 4, 10}, {Normal, 2, 3, 10}, {Hard, 1, 3, 9}};
  // Handle of the previous case's tile image, 0 before the first case, used to check that a new
  // game releases it.
  int earlierImage = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // What an earlier game left behind.
    for (int row = 2; row <= 11; row++) {
      for (int column = 1; column <= 10; column++) Board[row][column] = 9;
    }
    CellMotion = {};
    FallingPair = {100, 600, 100, 536, 5, 6, Above};
    Score = 777;
    SpoutCount = 12;
    ChainCounter = 3;
    TurnCounter = 1;
    PlayPhase = GameOver;
    Countdown = -20;
    Paused = 0;
    MoveRepeat = {4, 5};
    FallSpeed = 3.5f;
    ScoreTable = {};
    // Row 0 of the table is the mode's best score, which the new game shows as ShownHighScore.
    ScoreTable.scores[0][c.mode] = 4321;
    ScoreTable.scores[1][c.mode] = 1000;

    CurrentGameMode = c.mode;
    StartNewGame();

    for (int row = 2; row <= 11; row++) {
      for (int column = 1; column <= 10; column++) {
        int k = 11 - row;  // rows above the bottom
        // Each row shifts the four-kind cycle by one: row 11 (k 0) reads 1,2,3,4,1… from column 1,
        // row 10 (k 1) starts with 2, row 9 (k 2) with 3.
        int8_t expected = row >= c.topRow ? static_cast<int8_t>((column - 1 + k) % 4 + 1) : int8_t{EmptyCell};
        EXPECT_EQ(Board[row][column], expected) << row << "," << column;
        if (row < c.topRow) continue;
        // Start pieces are placed at rest: column 5 of row 10 gives x 320 and y 640.
        EXPECT_EQ(CellMotion.targetX[row][column], 64.0f * column);
        EXPECT_EQ(CellMotion.drawnY[row][column], 64.0f * row);
      }
    }
    EXPECT_EQ(CellMotion.drawnY[2][1], 0.0f);  // empty positions are left alone
    EXPECT_EQ(FallingPair.kind1, c.kind1);
    EXPECT_EQ(FallingPair.kind2, c.kind2);
    EXPECT_EQ(NextPair.kind1, c.kind1);
    EXPECT_EQ(NextPair.kind2, c.kind2);
    EXPECT_EQ(FallingPair.orientation, Right);
    // The pair starts with animal 1 in column 5 (x 320) and animal 2 one column right (x 384),
    // both at y 88.
    EXPECT_EQ(FallingPair.x1, 320.0f);
    EXPECT_EQ(FallingPair.y1, 88.0f);
    EXPECT_EQ(FallingPair.x2, 384.0f);
    EXPECT_EQ(FallingPair.y2, 88.0f);
    EXPECT_EQ(NextPair.previewX1, 758.0f);
    EXPECT_EQ(NextPair.previewY1, 400.0f);
    EXPECT_EQ(NextPair.previewX2, 822.0f);
    EXPECT_EQ(NextPair.previewY2, 400.0f);
    EXPECT_EQ(PlayPhase, Falling);
    EXPECT_EQ(Countdown, 60);
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(SpoutCount, 0);
    EXPECT_EQ(ChainCounter, 0);
    EXPECT_EQ(TurnCounter, 0);
    EXPECT_EQ(ShownHighScore, 4321);
    EXPECT_EQ(BoardOffsetX, -32);
    EXPECT_EQ(BoardOffsetY, -88);
    EXPECT_EQ(FakeImagePath(PartsImage), u"Parts.png");
    // The earlier game's tile image is released.
    int width, height;
    if (earlierImage != 0) {
      // -1 from GfxImageSize shows the earlier handle no longer names an image.
      EXPECT_EQ(GfxImageSize(earlierImage, &width, &height), -1);
    }
    earlierImage = PartsImage;
    // Kept from game to game.
    EXPECT_EQ(MoveRepeat.left, 4);
    EXPECT_EQ(MoveRepeat.right, 5);
    EXPECT_EQ(FallSpeed, 3.5f);
  }
}

TEST_F(NewGameTest, TitleMusicStopsAndTheGameMusicLoopsFromItsStart) {
  WriteFile("music.wav", "RIFF");
  TitleMusic = SndLoad(u"music.wav");
  GameMainMusic = SndLoad(u"music.wav");
  SndPlay(TitleMusic, PlayRepeat, 1);
  // Clearing the record leaves only the events of StartNewGame to count.
  FakeClearSoundEvents();
  StartNewGame();
  ASSERT_EQ(FakeSoundEvents().size(), 2u);
  EXPECT_EQ(FakeSoundEvents()[0].op, FakeSndStop);
  EXPECT_EQ(FakeSoundEvents()[0].sound, TitleMusic);
  EXPECT_EQ(FakeSoundEvents()[1].op, FakeSndPlay);
  EXPECT_EQ(FakeSoundEvents()[1].sound, GameMainMusic);
  EXPECT_EQ(FakeSoundEvents()[1].playType, PlayRepeat);
  EXPECT_EQ(FakeSoundEvents()[1].fromStart, 1);

  // Game music that already plays goes on without a restart.
  FakeClearSoundEvents();
  StartNewGame();
  // The second call finds the game music already playing and records neither a stop nor a play.
  EXPECT_TRUE(FakeSoundEvents().empty());
}

TEST_F(NewGameTest, TileImageMissingOrOfTheWrongSizeEndsTheProgram) {
  struct Case {
    int width, height;  // 0: no file
    const char* code;
  };
  // A missing file must exit with the message naming code 5; one pixel too many in height or too
  // few in width, code 6.
  const Case cases[] = {{0, 0, "コード5"}, {768, 65, "コード6"}, {767, 64, "コード6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each case starts without the file; the first unlink removes the fixture's valid image.
    unlink("Parts.png");
    if (c.width != 0) {
      ASSERT_EQ(FakeWritePng("Parts.png", c.width, c.height, 0xFFFFFFFF), 0);
    }
    // The exit happens in a child process, so the next case starts from this process's unchanged
    // state.
    EXPECT_EXIT(StartNewGame(), testing::ExitedWithCode(255), c.code);
  }
}

TEST_F(NewGameTest, BackgroundImageReplacesTheFrameOnlyWhenItLoads) {
  ASSERT_EQ(mkdir("background-image", 0755), 0);
  struct Case {
    const char* name;
    int content;  // 0 none, 1 a PNG, 2 text
    int used;
  };
  // Each new game probes the file again.
  const Case cases[] = {{"absent", 0, 0}, {"a PNG", 1, 1}, {"not a PNG", 2, 0}, {"removed again", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the file first lets each case write its own content or leave it absent.
    unlink("background-image/background.png");
    if (c.content == 1) {
      ASSERT_EQ(FakeWritePng("background-image/background.png", 1280, 720, 0x0000FFFF), 0);
    }
    if (c.content == 2) WriteFile("background-image/background.png", "not an image");
    int earlier = BackgroundImage;
    StartNewGame();
    EXPECT_EQ(UseBackgroundImage, c.used);
    int width, height;
    // The earlier background handle is released by every new game, whether or not the new file
    // loads.
    if (earlier > 0) {
      EXPECT_EQ(GfxImageSize(earlier, &width, &height), -1);
    }
    if (c.used) {
      EXPECT_EQ(FakeImagePath(BackgroundImage), u"background-image/background.png");
    }
  }
}

}  // namespace
