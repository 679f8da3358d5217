// The board's geometry and the easing of its drawn positions (see board.h).
// The easing runs in single precision, each product rounded before the sum,
// so every machine draws the same positions and the settle wait takes the
// same number of frames.
#include "game/board.h"

#include <math.h>

#include "platform/platform.h"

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
