// The board's geometry and the easing of drawn positions: the well's
// bounds, the per-mode rules lookup, and EaseCells' single-precision steps
// and snap, with the number of frames a displaced piece takes to rest.
#include "game/board.h"

#include <gtest/gtest.h>

#include "platform/fake/fake.h"
#include "tests/support/game_fixture.h"
#include "tests/support/well.h"

namespace {

using BoardTest = GameTest;

bool AtRest(int row, int column) {
  return CellMotion.drawnX[row][column] == CellMotion.targetX[row][column] &&
         CellMotion.drawnY[row][column] == CellMotion.targetY[row][column];
}

TEST_F(BoardTest, WellCellsAreRowsTwoToElevenAndColumnsOneToTen) {
  struct Case {
    int row, column;
    bool well;
  };
  const Case cases[] = {
      {2, 1, true},   {11, 10, true}, {6, 5, true},   {1, 5, false},  {0, 0, false},
      {12, 5, false}, {5, 0, false},  {5, 11, false}, {-1, 3, false}, {3, 200, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoardIsWellCell(c.row, c.column), c.well) << c.row << "," << c.column;
  }
  EXPECT_EQ(PairSpawn.x1, 320.0f);
  EXPECT_EQ(PairSpawn.y1, 88.0f);
  EXPECT_EQ(PairSpawn.x2, 384.0f);
  EXPECT_EQ(PairSpawn.y2, 88.0f);
  EXPECT_EQ(PreviewRest.x1, 758.0f);
  EXPECT_EQ(PreviewRest.x2, 822.0f);
  EXPECT_EQ(PreviewRest.y1, 400.0f);
  EXPECT_EQ(PreviewRest.y2, 400.0f);
}

TEST_F(BoardTest, ModeRulesOfTheCurrentModeAndNoReadPastTheTable) {
  for (int32_t mode : {0, 1, 2}) {
    CurrentGameMode = mode;
    EXPECT_EQ(CurrentModeIndex(), mode);
    EXPECT_EQ(&CurrentModeRules(), &ModeRules[mode]);
  }
  for (int32_t mode : {-1, 3, 1000, INT32_MIN}) {
    CurrentGameMode = mode;
    EXPECT_EQ(CurrentModeIndex(), Easy) << mode;
    EXPECT_EQ(&CurrentModeRules(), &ModeRules[Easy]) << mode;
  }
}

// One step in single precision: drawn + (target - drawn) x rate, each
// product rounded on its own.
TEST_F(BoardTest, EaseStepIsSinglePrecisionAndMovesBothAxes) {
  struct Case {
    int32_t mode;
    float drawnX, drawnY;  // of position (10, 4), whose target is (256, 640)
    float expectX, expectY;
  };
  const Case cases[] = {
      {Easy, 256.0f, 576.0f, 256.0f, 576.0f + 64.0f * 0.2f},
      {Normal, 200.0f, 512.0f, 200.0f + 56.0f * 0.3f, 512.0f + 128.0f * 0.3f},
      {Hard, 300.0f, 600.0f, 300.0f + (-44.0f) * 0.4f, 600.0f + 40.0f * 0.4f},
      // Below the snap distance: both axes jump onto the target.
      {Normal, 250.0f, 639.9f, 256.0f, 640.0f},
  };
  for (const Case& c : cases) {
    CurrentGameMode = c.mode;
    PutWellAtRest();
    CellMotion.drawnX[10][4] = c.drawnX;
    CellMotion.drawnY[10][4] = c.drawnY;
    EaseCells();
    EXPECT_EQ(CellMotion.drawnX[10][4], c.expectX) << c.mode;
    EXPECT_EQ(CellMotion.drawnY[10][4], c.expectY) << c.mode;
    // The positions at rest stay at rest.
    EXPECT_TRUE(AtRest(2, 1));
    EXPECT_TRUE(AtRest(11, 10));
  }
}

// A piece displaced by one or two rows comes to rest on a fixed frame per
// mode; the snap tests the vertical distance alone.
TEST_F(BoardTest, DisplacedPieceRestsOnTheModesFrame) {
  struct Case {
    int32_t mode;
    int rows;
    int restStep;
  };
  const Case cases[] = {
      {Easy, 1, 26}, {Normal, 1, 17}, {Hard, 1, 12}, {Easy, 2, 29}, {Normal, 2, 19}, {Hard, 2, 13},
  };
  for (const Case& c : cases) {
    CurrentGameMode = c.mode;
    PutWellAtRest();
    CellMotion.drawnY[11][7] = static_cast<float>(64 * (11 - c.rows));
    CellMotion.drawnX[11][7] = 440.0f;  // off to the side: snapped with Y
    int step = 0;
    while (!AtRest(11, 7) && step < 100) {
      EaseCells();
      step++;
    }
    EXPECT_EQ(step, c.restStep) << "mode " << c.mode << ", rows " << c.rows;
  }
}

// Only the 100 well positions ease; the rest of the grids stays as it is.
TEST_F(BoardTest, EaseTouchesOnlyTheWell) {
  CurrentGameMode = Hard;
  PutWellAtRest();
  CellMotion.drawnY[1][5] = 5.0f;
  CellMotion.drawnY[12][3] = 7.0f;
  CellMotion.drawnY[4][0] = 9.0f;
  CellMotion.drawnY[4][11] = 11.0f;
  EaseCells();
  EXPECT_EQ(CellMotion.drawnY[1][5], 5.0f);
  EXPECT_EQ(CellMotion.drawnY[12][3], 7.0f);
  EXPECT_EQ(CellMotion.drawnY[4][0], 9.0f);
  EXPECT_EQ(CellMotion.drawnY[4][11], 11.0f);
}

}  // namespace
