// The falling pair on its own, frame by frame: sideways moves with their key
// repeat at the walls and against pieces, the soft drop, every turn with its
// kicks, the turns refused because the lock would lose a piece, the fall
// speeds and the landing test.
#include "game/pair.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "game/board.h"
#include "game/gravity.h"
#include "game/play_state.h"
#include "game/scene_rules.h"
#include "platform/fake/fake.h"
#include "tests/support/game_fixture.h"

namespace {

void ClearBoard() {
  memset(Board, 0, sizeof(Board));
}

// Animal 1 at (x1, y1), animal 2 where the orientation puts it.
void PlacePair(float x1, float y1, int32_t orientation) {
  FallingPair.x1 = x1;
  FallingPair.y1 = y1;
  FallingPair.orientation = orientation;
  FallingPair.kind1 = 1;
  FallingPair.kind2 = 2;
  static const float dx[4] = {64, 0, -64, 0};
  static const float dy[4] = {0, 64, 0, -64};
  FallingPair.x2 = x1 + dx[orientation];
  FallingPair.y2 = y1 + dy[orientation];
}

// One frame of the player's keys as the frame loop gives them: the held
// state, presses taken against the previous frame, then the pair's control.
void Control(const std::vector<int>& held) {
  memset(KeyboardState.down, 0, sizeof(KeyboardState.down));
  for (int key : held) KeyboardState.down[key] = 1;
  ControlPair();
  for (int key = 0; key < 256; key++) KeyboardState.previous[key] = KeyboardState.down[key];
}

class PairTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    PlacePair(320, 300, Right);
  }
};

TEST_F(PairTest, HeldKeyMovesInTheFirstFrameAndEveryTenth) {
  std::vector<int> moved;
  for (int frame = 1; frame <= 25; frame++) {
    float before = FallingPair.x1;
    Control({KeyLeft});
    if (FallingPair.x1 != before) moved.push_back(frame);
  }
  EXPECT_EQ(moved, (std::vector<int>{1, 11, 21}));
  EXPECT_EQ(FallingPair.x1, 128.0f);
  EXPECT_EQ(FallingPair.x2, 192.0f);
  EXPECT_EQ(FallingPair.y1, 300.0f);  // the keys never make it fall
  Control({});
  EXPECT_EQ(MoveRepeat.left, 0);
}

TEST_F(PairTest, BlockedMoveReloadsTheRepeatAndActsAgainAtTheTenthFrame) {
  struct Case {
    const char* name;
    float x1;
    int32_t orientation;
    int key;
    int pieceRow, pieceColumn;  // 0: no piece, the wall blocks
  };
  // The pair at y 300 has its top edge in row 4 and overlaps row 5.
  const Case cases[] = {
      {"left wall", 64, Right, KeyLeft, 0, 0},
      {"right wall", 576, Right, KeyRight, 0, 0},
      {"left wall, animal 2 left", 128, Left, KeyLeft, 0, 0},
      {"piece beside animal 1", 320, Right, KeyLeft, 4, 4},
      {"piece beside the row under animal 1", 320, Right, KeyLeft, 5, 4},
      {"piece beside the row under animal 2", 320, Right, KeyRight, 5, 7},
      {"piece beside animal 2 above", 320, Above, KeyLeft, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBoard();
    MoveRepeat = {};
    PlacePair(c.x1, 300, c.orientation);
    if (c.pieceRow != 0) Board[c.pieceRow][c.pieceColumn] = 3;
    float x1 = FallingPair.x1;
    float x2 = FallingPair.x2;
    int32_t* repeat = c.key == KeyLeft ? &MoveRepeat.left : &MoveRepeat.right;
    for (int frame = 1; frame <= 10; frame++) {
      Control({c.key});
      EXPECT_EQ(FallingPair.x1, x1);
      EXPECT_EQ(FallingPair.x2, x2);
      EXPECT_EQ(*repeat, frame == 1 ? 9 : 10 - frame);
    }
    if (c.pieceRow == 0) continue;
    // The cell becomes free: the held key reaches it at the next tenth frame.
    Board[c.pieceRow][c.pieceColumn] = EmptyCell;
    Control({c.key});
    float step = c.key == KeyLeft ? -64.0f : 64.0f;
    EXPECT_EQ(FallingPair.x1, x1 + step);
    EXPECT_EQ(FallingPair.x2, x2 + step);
    EXPECT_EQ(*repeat, 9);
  }
}

TEST_F(PairTest, LeftAndRightTogetherCancelOut) {
  Control({KeyLeft, KeyRight});
  EXPECT_EQ(FallingPair.x1, 320.0f);
  EXPECT_EQ(MoveRepeat.left, 9);
  EXPECT_EQ(MoveRepeat.right, 9);
}

TEST_F(PairTest, SoftDropAddsTenAndLandsAtTheFloor) {
  Control({KeyDown});
  EXPECT_EQ(FallingPair.y1, 310.0f);
  EXPECT_EQ(FallingPair.y2, 310.0f);
  EXPECT_EQ(PlayPhase, Falling);

  PlacePair(320, 640, Below);  // animal 2 at 704, on the floor
  Control({KeyDown});
  EXPECT_EQ(FallingPair.y1, 650.0f);
  EXPECT_EQ(FallingPair.y2, 714.0f);  // clamped at 704, then put below animal 1
  EXPECT_EQ(PlayPhase, Landed);

  PlayPhase = Falling;
  PlacePair(320, 697, Right);
  Control({KeyDown});
  EXPECT_EQ(FallingPair.y1, 704.0f);
  EXPECT_EQ(FallingPair.y2, 704.0f);
  EXPECT_EQ(PlayPhase, Landed);
}

TEST_F(PairTest, TurnsAndTheirKicks) {
  struct Case {
    const char* name;
    float x1, y1;
    int32_t from;
    std::vector<int> keys;
    std::vector<std::pair<int, int>> pieces;
    int32_t to;
    float x2, y2;
  };
  const Case cases[] = {
      // The eight turns in a free well.
      {"Right Z", 320, 300, Right, {KeyZ}, {}, Above, 320, 236},
      {"Right X", 320, 300, Right, {KeyX}, {}, Below, 320, 364},
      {"Below Z", 320, 300, Below, {KeyZ}, {}, Right, 384, 300},
      {"Below X", 320, 300, Below, {KeyX}, {}, Left, 256, 300},
      {"Left Z", 320, 300, Left, {KeyZ}, {}, Below, 320, 364},
      {"Left X", 320, 300, Left, {KeyX}, {}, Above, 320, 236},
      {"Above Z", 320, 300, Above, {KeyZ}, {}, Left, 256, 300},
      {"Above X", 320, 300, Above, {KeyX}, {}, Right, 384, 300},
      {"Z and X cancel", 320, 300, Right, {KeyZ, KeyX}, {}, Right, 384, 300},
      {"Above in the first falling frame", 320, 88, Right, {KeyZ}, {}, Above, 320, 24},
      // Blocked by a wall: a half turn along the column.
      {"column 10, Below Z", 640, 300, Below, {KeyZ}, {}, Above, 640, 236},
      {"column 10, Above X", 640, 300, Above, {KeyX}, {}, Below, 640, 364},
      {"column 1, Below X", 64, 300, Below, {KeyX}, {}, Above, 64, 236},
      {"column 1, Above Z", 64, 300, Above, {KeyZ}, {}, Below, 64, 364},
      // Blocked by a piece in the pivot's row.
      {"piece right, Below Z", 320, 300, Below, {KeyZ}, {{4, 6}}, Above, 320, 236},
      {"piece left, Above Z", 320, 300, Above, {KeyZ}, {{4, 4}}, Below, 320, 364},
      // Only the cell of the pivot's row is tested for a side place, never
      // the row below it, and a place above or below is never tested.
      {"piece under the side place, pivot on a row", 320, 256, Below, {KeyZ}, {{5, 6}}, Right, 384, 256},
      {"piece under the side place, pivot between rows", 320, 300, Below, {KeyZ}, {{5, 6}}, Right, 384, 300},
      {"Below over a piece", 320, 300, Right, {KeyX}, {{6, 5}}, Below, 320, 364},
      {"Below from Left over a piece", 320, 300, Left, {KeyZ}, {{6, 5}}, Below, 320, 364},
      {"Below past the floor", 320, 650, Right, {KeyX}, {}, Below, 320, 714},
      {"Below onto the floor", 320, 640, Right, {KeyX}, {}, Below, 320, 704},
      {"kick to Below over a piece", 640, 300, Above, {KeyX}, {{6, 10}}, Below, 640, 364},
      {"kick to Below past the floor", 64, 690, Above, {KeyZ}, {}, Below, 64, 754},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBoard();
    KeyboardState = {};
    PlacePair(c.x1, c.y1, c.from);
    for (auto [row, column] : c.pieces) Board[row][column] = 3;
    Control(c.keys);
    EXPECT_EQ(FallingPair.orientation, c.to);
    EXPECT_EQ(FallingPair.x1, c.x1);
    EXPECT_EQ(FallingPair.y1, c.y1);
    EXPECT_EQ(FallingPair.x2, c.x2);
    EXPECT_EQ(FallingPair.y2, c.y2);
    // Both presses are taken, turned or not.
    for (int key : c.keys) EXPECT_EQ(KeyboardState.previous[key], 1);
  }
}

// A turn that would lose a piece at the lock is refused: after this frame's
// fall (none once the soft drop has landed the pair) animal 2's top edge
// would lie in a piece, in animal 1's cell or below the well. Beside each
// refusal, the nearest turn that loses nothing and goes ahead.
TEST_F(PairTest, TurnsThatWouldLoseAPieceAreRefused) {
  struct Case {
    const char* name;
    int32_t mode, pinch;
    float x1, y1;
    int32_t from;
    std::vector<int> keys;
    std::vector<std::pair<int, int>> pieces;
    bool refused;
  };
  const Case cases[] = {
      // The fall carries animal 2 across the row boundary into the stack.
      {"into the stack", Easy, 0, 320, 575, Right, {KeyX}, {{10, 5}}, true},
      {"onto the stack", Easy, 0, 320, 574, Right, {KeyX}, {{10, 5}}, false},
      {"into the stack at Hard's speed", Hard, 0, 320, 571, Right, {KeyX}, {{10, 5}}, true},
      {"onto the stack at Hard's speed", Hard, 0, 320, 570, Right, {KeyX}, {{10, 5}}, false},
      {"into the stack under a pinch", Easy, 1, 320, 573, Right, {KeyX}, {{10, 5}}, true},
      {"soft drop, then into the stack", Easy, 0, 320, 565, Right, {KeyDown, KeyX}, {{10, 5}}, true},
      {"side place free, its fall into the stack", Hard, 0, 320, 510, Below, {KeyZ}, {{8, 6}}, true},
      {"side place free, its fall onto the stack", Hard, 0, 320, 510, Below, {KeyZ}, {{9, 6}}, false},
      // Both animals clamped into one cell at the floor.
      {"both into one floor cell", Easy, 0, 320, 703, Right, {KeyX}, {}, true},
      {"both into one floor cell from the floor", Easy, 0, 320, 704, Right, {KeyX}, {}, true},
      {"kicked into one floor cell", Easy, 0, 64, 703, Above, {KeyZ}, {}, true},
      {"into the floor cell under animal 1", Easy, 0, 320, 702, Right, {KeyX}, {}, false},
      // Down lands the pair on the floor, then a turn to Below.
      {"below the well", Easy, 0, 320, 700, Right, {KeyDown, KeyX}, {}, true},
      {"onto the floor after Down", Easy, 0, 320, 690, Right, {KeyDown, KeyX}, {}, false},
  };
  static const float dx[4] = {64, 0, -64, 0};
  static const float dy[4] = {0, 64, 0, -64};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBoard();
    KeyboardState = {};
    PlayPhase = Falling;
    CurrentGameMode = c.mode;
    Pinch = c.pinch;
    FallSpeed = 30.0f;  // a tenth under the pinch: 3 pixels
    PlacePair(c.x1, c.y1, c.from);
    for (auto [row, column] : c.pieces) Board[row][column] = 3;
    Control(c.keys);
    float y1 = FallingPair.y1;  // after the soft drop, if any
    if (c.refused) {
      EXPECT_EQ(FallingPair.orientation, c.from);
      EXPECT_EQ(FallingPair.x2, c.x1 + dx[c.from]);
      EXPECT_EQ(FallingPair.y2, y1 + dy[c.from]);
    } else {
      EXPECT_NE(FallingPair.orientation, c.from);
    }
    EXPECT_EQ(FallSpeed, 30.0f);  // the turn's look at the fall writes nothing
    for (int key : c.keys) EXPECT_EQ(KeyboardState.previous[key], 1);
  }
}

// The side place's one-cell test: the row under it is occupied, the turn
// goes ahead and the pair lands in the same frame on that piece.
TEST_F(PairTest, SideTurnOverAnOccupiedRowLandsInTheSameFrame) {
  PlacePair(320, 300, Below);
  Board[5][6] = 3;
  Control({KeyZ});
  EXPECT_EQ(FallingPair.orientation, Right);
  EXPECT_FALSE(FallPair());
  EXPECT_TRUE(TestLanding());
  EXPECT_EQ(FallingPair.y2, 301.0f);  // its top edge still in row 4
}

TEST_F(PairTest, TurnKeysAreTakenOncePerPress) {
  Control({KeyX});
  EXPECT_EQ(FallingPair.orientation, Below);
  Control({KeyX});  // still held: no second turn
  EXPECT_EQ(FallingPair.orientation, Below);
  Control({});
  Control({KeyX});
  EXPECT_EQ(FallingPair.orientation, Left);
}

TEST_F(PairTest, FallSpeedByModeSpoutsAndPinch) {
  struct Case {
    int32_t mode, spouts, pinch;
    float speedBefore;
    float fall, speedAfter;
  };
  const Case cases[] = {
      {Easy, 0, 0, 0.0f, 1.0f, 1.0f},
      {Easy, 435, 0, 0.0f, 30.0f, 30.0f},
      {Easy, 600, 0, 0.0f, 30.0f, 30.0f},
      {Normal, 0, 0, 0.0f, 2.0f, 2.0f},
      {Normal, 10, 0, 0.0f, 2.8f, 2.8f},
      {Normal, 400, 0, 0.0f, 30.0f, 30.0f},
      {Hard, 0, 0, 0.0f, 5.0f, 5.0f},
      {Hard, 250, 0, 0.0f, 30.0f, 30.0f},
      // Under a pinch a tenth of the last speed, which is kept.
      {Normal, 10, 1, 2.8f, 0.28f, 2.8f},
      {Hard, 0, 1, 30.0f, 3.0f, 30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", spouts " << c.spouts << ", pinch " << c.pinch);
    CurrentGameMode = c.mode;
    SpoutCount = c.spouts;
    Pinch = c.pinch;
    FallSpeed = c.speedBefore;
    PlacePair(320, 100, Below);
    EXPECT_FALSE(FallPair());
    EXPECT_NEAR(FallingPair.y1 - 100.0f, c.fall, 1e-4);
    EXPECT_NEAR(FallingPair.y2 - 164.0f, c.fall, 1e-4);
    EXPECT_FLOAT_EQ(FallSpeed, c.speedAfter);
  }
}

TEST_F(PairTest, FallClampsEachAnimalAtTheFloor) {
  CurrentGameMode = Hard;
  PlacePair(320, 638, Below);
  EXPECT_TRUE(FallPair());
  EXPECT_EQ(FallingPair.y1, 643.0f);
  EXPECT_EQ(FallingPair.y2, 704.0f);

  PlacePair(320, 697, Right);
  EXPECT_FALSE(FallPair());
  EXPECT_TRUE(FallPair());
  EXPECT_EQ(FallingPair.y1, 704.0f);
  EXPECT_EQ(FallingPair.y2, 704.0f);
}

TEST_F(PairTest, LandsWhenTheCellUnderEitherAnimalIsOccupied) {
  struct Case {
    const char* name;
    int32_t orientation;
    int pieceRow, pieceColumn;
    bool landed;
  };
  // Animal 1 at (320, 300): row 4, column 5.
  const Case cases[] = {
      {"under animal 1", Right, 5, 5, true},       {"under animal 2", Right, 5, 6, true},
      {"under animal 2 below", Below, 6, 5, true}, {"two rows under animal 1", Right, 6, 5, false},
      {"beside the pair", Right, 4, 7, false},     {"free well", Above, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBoard();
    PlacePair(320, 300, c.orientation);
    if (c.pieceRow != 0) Board[c.pieceRow][c.pieceColumn] = 9;
    EXPECT_EQ(TestLanding(), c.landed);
  }
}

}  // namespace
