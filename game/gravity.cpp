// Gravity and spout rows (see gravity.h). Every random draw of a spout is
// made in a fixed order and number (ten bonus and ten block draws whether or
// not anything is placed), so a game's sequence depends only on its turns
// and spouts.
#include "game/gravity.h"

#include "game/assets.h"
#include "game/board.h"
#include "platform/platform.h"

int32_t SpoutCount;

void ResetGravityState(void) {
  SpoutCount = 0;
}

namespace {

constexpr int32_t MaxSpoutBlocks = 5;

int32_t CountBlocks(void) {
  int32_t blocks = 0;
  for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
      if (Board[row][column] == BlockCell) blocks++;
    }
  }
  return blocks;
}

}  // namespace

void ApplyGravity(void) {
  for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
    for (int32_t target = WellBottomRow; target >= WellTopRow; target--) {
      if (Board[target][column] != EmptyCell) continue;
      // The spawn row is always empty, but is searched as well.
      int32_t source = target - 1;
      while (source >= SpawnRow && Board[source][column] == EmptyCell) source--;
      if (source < SpawnRow) continue;
      Board[target][column] = Board[source][column];
      Board[source][column] = EmptyCell;
      CellMotion.drawnY[target][column] = static_cast<float>(CellSize * source);
    }
  }
}

int32_t SpoutRowDraw(int32_t s) {
  if (s != 3) return RandUpTo(3);
  const int32_t x = RandUpTo(3);
  return x == 0 ? RandUpTo(7) : RandUpTo(3);
}

void SpoutAnimals(void) {
  // Shift: row 2 is lost, the always empty row 12 comes into row 11. The
  // drawn heights stay with the positions, so every piece is drawn one row
  // further above its new cell.
  for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
      Board[row][column] = Board[row + 1][column];
      CellMotion.drawnY[row][column] -= static_cast<float>(CellSize);
    }
  }

  // New bottom row: no kind equals its left neighbour or the piece above.
  const int32_t s = SpoutCount % 4;
  for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
    const int32_t left = Board[WellBottomRow][column - 1];
    const int32_t above = Board[WellBottomRow - 1][column];
    // Screening draws: they only advance the generator.
    int32_t a = 0, b = 0;
    do {
      a = SpoutRowDraw(s) + 1;
      b = SpoutRowDraw(s) + 1;
      SpoutRowDraw(s);
    } while (a == left || b == above);
    int32_t kind = 0;
    do {
      kind = SpoutRowDraw(s) + 1;
    } while (kind == left || kind == above);
    Board[WellBottomRow][column] = static_cast<int8_t>(kind);
  }

  const ModeRulesRecord& rules = CurrentModeRules();
  if (rules.bonusInSpouts) {
    bool placed = false;
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
      const int32_t x = RandUpTo(3);
      if (x == 0 && !placed && Board[WellBottomRow - 1][column] != BonusAnimal) {
        Board[WellBottomRow][column] = BonusAnimal;
        placed = true;
      }
    }
  }

  if (rules.blocksInSpouts) {
    const int32_t blocks = CountBlocks();
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
      const int32_t x = RandUpTo(25);
      if (x == 0 && column != SpawnLeftColumn && column != SpawnRightColumn && blocks < MaxSpoutBlocks)
        Board[WellBottomRow][column] = BlockCell;
    }
  }

  SpoutCount += 1;
  SndPlay(SpoutSound, PlayNoWait, 1);
}
