// The play phases through the real frame loop on the recording fake, one
// scripted frame at a time: the start countdown and the next pair, landing
// and locking (no piece lost, an animal above the well dropped), a chain with
// its score and the spout of the turn end, the pinch, the pause, quitting to
// the title, and the game over with its wait, fade and ranking entry.
#include "game/phases.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/animal_sets.h"
#include "game/assets.h"
#include "game/board.h"
#include "game/gravity.h"
#include "game/loop.h"
#include "game/menus.h"
#include "game/new_game.h"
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
#include "tests/support/well.h"

namespace {

int CountPieces() {
  int pieces = 0;
  for (int row = 0; row < BoardRows; row++) {
    for (int column = 0; column < BoardColumns; column++) pieces += Board[row][column] != EmptyCell;
  }
  return pieces;
}

// Empties the well and puts every position at rest.
void ClearWell() {
  SetWell({});
  PutWellAtRest();
}

void PlacePair(float x1, float y1, int8_t kind1, int8_t kind2) {
  FallingPair = {x1, y1, x1 + 64, y1, kind1, kind2, Right};
}

// Each test plays in a fresh temporary folder holding the set's tile image
// and the three sounds the phases use.
class PhasesTest : public GameTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(EnterTempFolder(&folder_, "phases"), 0);
    GameTest::SetUp();
    ASSERT_EQ(FakeWritePng("Parts.png", 768, 64, 0x808080FF), 0);
    WriteFile("music.wav", "RIFF");
    memcpy(AnimalCatalogue.imagePath[0], u"Parts.png", sizeof(u"Parts.png"));
    AnimalCatalogue.count = 1;
    TitleMusic = SndLoad(u"music.wav");
    GameMainMusic = SndLoad(u"music.wav");
    GameOverSound = SndLoad(u"music.wav");
  }
  void TearDown() override { FakeReset(); }

  // The menus' switch point: the new game, the play scene, the fade-out at
  // 250 that this first frame turns into the fade-in.
  void StartGame(int32_t mode) {
    CurrentGameMode = mode;
    StartNewGame();
    CurrentScene = Play;
    Fade = {FadeOut, 250};
  }
  void Frames(int count, const std::vector<int>& held = {}) {
    for (int i = 0; i < count; i++) {
      FakePushKeyFrame(held);
      ASSERT_EQ(GameFrame(), 0);
      frames_++;
    }
    FakeClearDrawCalls();
  }
  // Runs frames until the condition holds (at most limit); the frames run.
  template <typename Condition>
  int FramesUntil(Condition done, int limit, const std::vector<int>& held = {}) {
    for (int i = 1; i <= limit; i++) {
      Frames(1, held);
      if (done()) return i;
    }
    ADD_FAILURE() << "condition not reached in " << limit << " frames";
    return -1;
  }

  TempFolder folder_;  // worked in, and removed after each case
  int frames_ = 0;
};

TEST_F(PhasesTest, FirstPairWaitsSixtyFramesThenTheNextPairIsDrawn) {
  struct Case {
    int32_t mode;
    int8_t next1, next2;
    float speed;
  };
  const Case cases[] = {{Easy, 3, 1, 1.0f}, {Normal, 4, 2, 2.0f}, {Hard, 3, 4, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    StartGame(c.mode);
    int8_t first1 = FallingPair.kind1;
    int8_t first2 = FallingPair.kind2;
    Frames(59, {KeyLeft, KeyDown});
    EXPECT_EQ(Countdown, 1);
    EXPECT_EQ(NextPair.kind1, first1);
    EXPECT_EQ(NextPair.kind2, first2);
    Frames(1, {KeyLeft, KeyDown});
    EXPECT_EQ(Countdown, 0);
    EXPECT_EQ(NextPair.kind1, c.next1);
    EXPECT_EQ(NextPair.kind2, c.next2);
    // The keys held during the wait did nothing.
    EXPECT_EQ(FallingPair.x1, 320.0f);
    EXPECT_EQ(FallingPair.y1, 88.0f);
    EXPECT_EQ(PlayPhase, Falling);
    Frames(1);
    EXPECT_EQ(FallingPair.y1, 88.0f + c.speed);
    EXPECT_EQ(FallingPair.y2, 88.0f + c.speed);
  }
}

TEST_F(PhasesTest, NextPairHoldsSweepersOnlyAtEveryThirdSpoutCount) {
  RandSeed(0);
  for (int32_t spouts : {0, 1, 2, 3, 5, 8}) {
    SCOPED_TRACE(spouts);
    SpoutCount = spouts;
    bool sweeper = false;
    for (int i = 0; i < 40; i++) {
      NextPair.previewX1 = NextPair.previewY2 = 0.0f;
      RollNextPair();
      EXPECT_NE(NextPair.kind1, NextPair.kind2);
      EXPECT_GE(NextPair.kind1, 1);
      EXPECT_GE(NextPair.kind2, 1);
      EXPECT_LE(NextPair.kind1, spouts % 3 == 2 ? 8 : 4);
      EXPECT_LE(NextPair.kind2, spouts % 3 == 2 ? 8 : 4);
      sweeper = sweeper || NextPair.kind1 >= 5 || NextPair.kind2 >= 5;
      EXPECT_EQ(NextPair.previewX1, 758.0f);
      EXPECT_EQ(NextPair.previewY2, 400.0f);
    }
    EXPECT_EQ(sweeper, spouts % 3 == 2);
  }
}

TEST_F(PhasesTest, ChainScoresEachStepAndTheTurnEndSpouts) {
  StartGame(Easy);
  Frames(60);
  ClearWell();
  // Column 1 from the top: 2, 1, 2; column 2: 3. Animal 1 (kind 1) lands on
  // the 3 beside the 1 and erases it (chain 1: 2 cells); the 2 above falls
  // onto the other 2 (chain 2: 2 cells). Animal 2 (kind 4) falls to the
  // bottom of column 3.
  Board[9][1] = 2;
  Board[10][1] = 1;
  Board[11][1] = 2;
  Board[11][2] = 3;
  PlacePair(128, 600, 1, 4);
  TurnCounter = 2;  // this turn end spouts

  int landed = FramesUntil([] { return PlayPhase == Settling; }, 10, {KeyDown});
  EXPECT_EQ(landed, 4);  // 600 + 4 x 11 puts the pivot's top edge in row 10
  EXPECT_EQ(Board[10][2], 1);
  EXPECT_EQ(Board[11][3], 4);  // locked in row 10 and fallen by gravity
  EXPECT_EQ(Score, 0);

  int64_t scores[2] = {};
  int steps = 0;
  FramesUntil(
      [&] {
        if (ChainCounter > steps && steps < 2) scores[steps++] = Score;
        return PlayPhase == Falling;
      },
      200);
  EXPECT_EQ(scores[0], 200);        // 1 x 2 x 100
  EXPECT_EQ(scores[1], 200 + 400);  // 2 x 2 x 100
  EXPECT_EQ(Score, 600);
  EXPECT_EQ(ChainCounter, 0);
  EXPECT_EQ(Countdown, 59);  // the turn end's 60, lowered in the same frame

  // The spout pushed the well up a row and filled the bottom row.
  EXPECT_EQ(SpoutCount, 1);
  EXPECT_EQ(TurnCounter, 0);
  EXPECT_EQ(Board[10][2], 3);
  EXPECT_EQ(Board[10][3], 4);
  EXPECT_EQ(Board[10][1], EmptyCell);
  for (int column = 1; column <= 10; column++) {
    EXPECT_GE(Board[11][column], 1);
    EXPECT_LE(Board[11][column], 4);
    EXPECT_NE(Board[11][column], Board[11][column - 1]);
    EXPECT_NE(Board[11][column], Board[10][column]);
  }
  EXPECT_EQ(FallingPair.x1, 320.0f);
  EXPECT_EQ(FallingPair.y1, 88.0f);
}

TEST_F(PhasesTest, LockKeepsEveryPieceAndDropsAnAnimalAboveTheWell) {
  struct Case {
    const char* name;
    int32_t mode;
    float x1, y1;
    int32_t orientation;
    std::vector<int> keys;  // held in the first frame only
    int top1, top2;         // the pair's two columns hold pieces from these rows to 11 (12: none)
    int added;              // pieces the lock adds to the board
  };
  const Case cases[] = {
      // The frame in which the pair crosses into the row above the stack: a
      // turn to Below would put animal 2 into the stack's top piece.
      {"turn into the stack", Hard, 320, 510, Right, {KeyX}, 9, 9, 2},
      // The same for a turn to the side whose place is free but whose fall
      // reaches the stack's top piece: refused, the pair falls on down its
      // column.
      {"side turn into the stack", Hard, 320, 510, Below, {KeyZ}, 12, 8, 2},
      // A side turn whose place only overlaps the stack: the pair turns and
      // lands on it in the same frame.
      {"side turn onto the stack", Hard, 320, 510, Below, {KeyZ}, 12, 9, 2},
      // The fall would clamp both animals into one cell at the floor.
      {"turn into the floor cell", Easy, 320, 703, Right, {KeyX}, 12, 12, 2},
      // The soft drop reaches the floor: a turn to Below would put animal 2
      // below the well.
      {"turn at the floor", Easy, 320, 697, Right, {KeyDown, KeyX}, 12, 12, 2},
      // Turned up onto a column filled to row 3: animal 1 locks in row 2,
      // animal 2 (top edge in row 1) is lost.
      {"above the well", Easy, 128, 127.5f, Above, {}, 3, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartGame(c.mode);
    Frames(60);
    ClearWell();
    int column = static_cast<int>(c.x1) / 64;
    for (int row = c.top1; row <= 11; row++) Board[row][column] = static_cast<int8_t>(row % 2 + 1);
    for (int row = c.top2; row <= 11; row++) Board[row][column + 1] = static_cast<int8_t>(2 - row % 2);
    static const float dx[4] = {64, 0, -64, 0};
    static const float dy[4] = {0, 64, 0, -64};
    FallingPair = {c.x1, c.y1, c.x1 + dx[c.orientation], c.y1 + dy[c.orientation], 3, 4, c.orientation};
    int before = CountPieces();
    // Locked with nothing to erase: the turn ends in the frame of the lock.
    Frames(1, c.keys);
    if (TurnCounter == 0) FramesUntil([] { return TurnCounter != 0; }, 200);
    EXPECT_EQ(PlayPhase, Falling);
    EXPECT_EQ(CountPieces(), before + c.added);
    for (int row = 0; row < 2; row++) {
      for (int col = 0; col < BoardColumns; col++) EXPECT_EQ(Board[row][col], EmptyCell);
    }
  }
}

TEST_F(PhasesTest, PinchIsTestedWhileThePairWaits) {
  StartGame(Easy);
  Board[4][6] = 9;
  Frames(1);
  EXPECT_EQ(Pinch, 1);
  EXPECT_EQ(PinchBlink, 1);
  Board[4][6] = EmptyCell;
  Frames(1);
  EXPECT_EQ(Pinch, 0);
  EXPECT_EQ(PinchBlink, 0);
  Board[5][5] = 9;
  Frames(58);
  ASSERT_EQ(Countdown, 0);
  EXPECT_EQ(Pinch, 1);
  // While the pair falls the flag keeps its value, and the pair falls at a
  // tenth of the last speed computed without a pinch.
  Board[5][5] = EmptyCell;
  FallSpeed = 1.0f;
  Frames(10);
  EXPECT_EQ(Pinch, 1);
  EXPECT_NEAR(FallingPair.y1, 89.0f, 1e-4);
}

TEST_F(PhasesTest, PauseFreezesTheFallTheWellAndTheCountdown) {
  StartGame(Easy);
  Frames(1, {KeyTab});  // not taken during the countdown: lost
  Frames(1);
  EXPECT_EQ(Paused, 0);
  Frames(58);
  ASSERT_EQ(Countdown, 0);
  Frames(5);
  Frames(1, {KeyP});  // P while not paused does nothing
  EXPECT_EQ(PlayPhase, Falling);
  CellMotion.drawnY[11][1] = 600.0f;  // a piece still easing down

  Frames(1, {KeyTab});
  EXPECT_EQ(Paused, 1);
  FallingPairRecord pair = FallingPair;
  float drawn = CellMotion.drawnY[11][1];
  Frames(30, {KeyLeft, KeyDown});
  EXPECT_EQ(FallingPair.x1, pair.x1);
  EXPECT_EQ(FallingPair.y1, pair.y1);
  EXPECT_EQ(CellMotion.drawnY[11][1], drawn);
  EXPECT_EQ(PlayPhase, Falling);

  Frames(1, {KeyTab});
  EXPECT_EQ(Paused, 0);
  EXPECT_EQ(FallingPair.y1, pair.y1 + 1.0f);
  EXPECT_GT(CellMotion.drawnY[11][1], drawn);
}

TEST_F(PhasesTest, QuitFromThePauseGoesToTheTitleUnpaused) {
  StartGame(Normal);
  Frames(60);
  Score = 5000;
  FakeClearSoundEvents();
  // Tab and P in the same frame: paused and left at once.
  Frames(1, {KeyTab, KeyP});
  EXPECT_EQ(PlayPhase, Leaving);
  EXPECT_EQ(Paused, 0);
  EXPECT_EQ(Fade.mode, FadeOut);
  EXPECT_EQ(Fade.alpha, 10);
  // A pause switched on during the fade-out must not reach the next game.
  Frames(1);
  Frames(1, {KeyTab});
  EXPECT_EQ(Paused, 1);
  Frames(22);
  EXPECT_EQ(CurrentScene, Play);
  Frames(1);
  EXPECT_EQ(CurrentScene, Menus);
  EXPECT_EQ(CurrentMenuScreen, Title);
  EXPECT_EQ(Paused, 0);
  EXPECT_EQ(SndIsPlaying(GameMainMusic), 0);
  // Nothing recorded, no save file written.
  EXPECT_EQ(ScoreTable.scores[0][Normal], 0);
  struct stat info;
  EXPECT_NE(stat("save.dat", &info), 0);

  // The next game runs its countdown.
  StartGame(Normal);
  Frames(60);
  EXPECT_EQ(Countdown, 0);
  EXPECT_EQ(Paused, 0);
}

TEST_F(PhasesTest, GameOverOnlyAfterAResolveStepThenWaitRecordAndRanking) {
  struct Case {
    const char* name;
    int8_t kind1, kind2;
    bool music;  // the game music still plays at the game over
    bool over;
  };
  // Columns 5 and 6 filled to row 3; the pair locks in row 2 of both. With
  // kinds equal to the pieces under them the resolve step erases both
  // animals, and the game goes on.
  const Case cases[] = {{"locked in the top row", 1, 2, true, true},
                        {"locked in the top row, the music stopped", 1, 2, false, true},
                        {"erased by the resolve step", 3, 4, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScoreTable = {};
    unlink("save.dat");
    StartGame(Easy);
    Frames(60);
    ClearWell();
    for (int row = 3; row <= 11; row++) {
      Board[row][5] = static_cast<int8_t>(row % 2 ? 3 : 4);
      Board[row][6] = static_cast<int8_t>(row % 2 ? 4 : 3);
    }
    Board[9][1] = 1;  // falls two rows at the lock: the well settles for a while
    PlacePair(320, 100, c.kind1, c.kind2);
    Score = 1234;
    FakeClearSoundEvents();
    int landed = FramesUntil([] { return PlayPhase == Settling; }, 40);
    EXPECT_EQ(landed, 28);  // 100 + 28 puts the top edge in row 2
    EXPECT_EQ(Board[2][5], c.kind1);
    // The pinch this well gives, as the next pair's wait would see it; the
    // game over clears it.
    Pinch = 1;
    if (!c.music) SndStop(GameMainMusic);
    // The top row is held while the well settles: no game over yet.
    Frames(5);
    EXPECT_EQ(PlayPhase, Settling);

    FramesUntil([] { return PlayPhase != Settling; }, 40);
    if (!c.over) {
      EXPECT_EQ(PlayPhase, Falling);
      EXPECT_EQ(Board[2][5], EmptyCell);
      continue;
    }
    EXPECT_EQ(PlayPhase, GameOver);
    EXPECT_EQ(Countdown, 298);
    EXPECT_EQ(Pinch, 0);
    EXPECT_EQ(SndIsPlaying(GameMainMusic), 0);
    int plays = 0;
    for (const FakeSoundEvent& event : FakeSoundEvents()) {
      plays += event.op == FakeSndPlay && event.sound == GameOverSound;
    }
    EXPECT_EQ(plays, c.music ? 1 : 0);
    Frames(149);
    EXPECT_EQ(Fade.mode, FadeNone);
    EXPECT_EQ(ScoreTable.scores[0][Easy], 0);
    Frames(1);  // 150 frames after the game over
    EXPECT_EQ(Fade.mode, FadeOut);
    EXPECT_EQ(ScoreTable.scores[0][Easy], 1234);
    struct stat info;
    EXPECT_EQ(stat("save.dat", &info), 0);
    Frames(24);
    EXPECT_EQ(CurrentScene, Play);
    Frames(1);
    EXPECT_EQ(CurrentScene, Menus);
    EXPECT_EQ(CurrentMenuScreen, RankingEasy);
  }
}

// The game-over test looks at the top row of each spawn column on its own
// and takes any piece there, kind 1 as much as any other; the columns beside
// them and the row below do not end the game. Each well is settled, the
// column filled with blocks up to the cell tested, so the resolve step of
// the frame erases nothing and ends the turn.
TEST_F(PhasesTest, GameOverTestsEachSpawnColumnAloneForAnyKind) {
  struct Case {
    int column;
    int8_t top;  // the kind in row 2 of the column, over blocks; 0: none
    bool over;
  };
  const Case cases[] = {
      {SpawnLeftColumn, 1, true},          {SpawnLeftColumn, 9, true},
      {SpawnRightColumn, 1, true},         {SpawnRightColumn, 9, true},
      {SpawnLeftColumn, EmptyCell, false}, {SpawnRightColumn, EmptyCell, false},
      {SpawnLeftColumn - 1, 1, false},     {SpawnRightColumn + 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", kind " << int(c.top));
    StartGame(Easy);
    Frames(60);
    ClearWell();
    for (int row = WellTopRow + 1; row <= WellBottomRow; row++) Board[row][c.column] = 9;
    Board[WellTopRow][c.column] = c.top;
    TurnCounter = 0;  // the turn end pushes up no row
    PlayPhase = Settling;
    Frames(1);
    EXPECT_EQ(PlayPhase, c.over ? GameOver : Falling);
    EXPECT_EQ(Board[WellTopRow][c.column], c.top);
  }
}

}  // namespace
