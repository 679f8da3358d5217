// The board's values, its geometry and the easing of its drawn positions
// (see board.h).
// The easing runs in single precision, each product rounded before the sum,
// so every machine draws the same positions and the settle wait takes the
// same number of frames.
#include "game/board.h"

#include <math.h>

#include "game/play_state.h"
#include "platform/platform.h"

int8_t Board[BoardRows][BoardColumns];
CellMotionRecord CellMotion;
int PartsImage;
int32_t BoardOffsetX, BoardOffsetY;
int32_t CurrentGameMode;

// seed, start rows, countdown at a new game, at a turn end, turns per spout
// (no pinch, pinch), bonus animals and blocks in spout rows, easing rate.
const ModeRulesRecord ModeRules[3] = {
    {0, 2, 60, 60, 3, 3, 0, 0, 0.2f},
    {2048, 2, 60, 30, 2, 3, 1, 0, 0.3f},
    {32768, 3, 60, 15, 2, 3, 1, 1, 0.4f},
};

void ResetBoardState(void) {
  for (auto& row : Board) {
    for (int8_t& cell : row) cell = EmptyCell;
  }
  CellMotion = CellMotionRecord{};
  PartsImage = 0;
  BoardOffsetX = BoardOffsetY = 0;
  CurrentGameMode = Easy;
}

bool BoardIsWellCell(int32_t row, int32_t column) {
  return row >= WellTopRow && row <= WellBottomRow && column >= WellLeftColumn && column <= WellRightColumn;
}

int32_t CurrentModeIndex(void) {
  if (CurrentGameMode < Easy || CurrentGameMode > Hard) return Easy;
  return CurrentGameMode;
}

const ModeRulesRecord& CurrentModeRules(void) {
  return ModeRules[CurrentModeIndex()];
}

void PutCellAtRest(int32_t row, int32_t column) {
  CellMotion.targetX[row][column] = CellMotion.drawnX[row][column] = static_cast<float>(CellSize * column);
  CellMotion.targetY[row][column] = CellMotion.drawnY[row][column] = static_cast<float>(CellSize * row);
}

void EaseCells(void) {
  const float rate = CurrentModeRules().easeRate;
  for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
      float& drawnX = CellMotion.drawnX[row][column];
      float& drawnY = CellMotion.drawnY[row][column];
      const float targetX = CellMotion.targetX[row][column];
      const float targetY = CellMotion.targetY[row][column];
      drawnX = drawnX + (targetX - drawnX) * rate;
      drawnY = drawnY + (targetY - drawnY) * rate;
      if (fabsf(drawnY - targetY) < SnapDistance) {
        drawnX = targetX;
        drawnY = targetY;
      }
    }
  }
}

void DrawNextPairKinds(int32_t highest) {
  do {
    NextPair.kind1 = static_cast<int8_t>(RandUpTo(highest) + 1);
    NextPair.kind2 = static_cast<int8_t>(RandUpTo(highest) + 1);
  } while (NextPair.kind1 == NextPair.kind2);
}
