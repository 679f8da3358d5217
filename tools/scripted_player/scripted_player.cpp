// The scripted player (see scripted_player.h). A place is scored per animal:
// 4 for each equal piece beside it, its row (deeper is better), 10 off in
// the top three rows of columns 4 to 7, and 100 off for an animal left
// above the well. The first of equally scored places wins, side by side
// before upright and left before right.
#include "tools/scripted_player/scripted_player.h"

#include "game/board.h"
#include "game/pair.h"
#include "game/phases.h"
#include "game/play_state.h"

namespace {

struct Placed {
  int row, column;
  int8_t kind;
};

// The row a piece dropped into the column comes to rest in (1 when full).
int Landing(int column) {
  int row = WellBottomRow;
  while (row >= WellTopRow && Board[row][column] != EmptyCell) row--;
  return row;
}

// Animals 1 and 2 in cells[0] and cells[1]. orientation 0: animal 2 to the
// right of animal 1; 1: below it.
void PairCells(int orientation, int column, Placed cells[2]) {
  if (orientation == 0) {
    cells[0] = {Landing(column), column, FallingPair.kind1};
    cells[1] = {Landing(column + 1), column + 1, FallingPair.kind2};
  } else {
    const int row = Landing(column);
    cells[0] = {row - 1, column, FallingPair.kind1};
    cells[1] = {row, column, FallingPair.kind2};
  }
}

int PlaceValue(const Placed cells[2]) {
  int value = 0;
  for (int i = 0; i < 2; i++) {
    const Placed& cell = cells[i];
    if (cell.row < WellTopRow) {
      value -= 100;
      continue;
    }
    const int8_t around[4] = {Board[cell.row - 1][cell.column], Board[cell.row + 1][cell.column],
                              Board[cell.row][cell.column - 1], Board[cell.row][cell.column + 1]};
    for (int8_t kind : around) value += kind == cell.kind ? 4 : 0;
    if (cell.row < 5 && cell.column >= 4 && cell.column <= 7) value -= 10;
    value += cell.row;
  }
  return value;
}

}  // namespace

void ChooseScriptedPlace(PairPlaceRecord* place) {
  Placed best[2] = {}, cells[2];
  int bestValue = 0;
  bool found = false;
  for (int orientation = 0; orientation <= 1; orientation++) {
    for (int column = 1; column <= (orientation == 0 ? 9 : 10); column++) {
      PairCells(orientation, column, cells);
      const int value = PlaceValue(cells);
      if (!found || value > bestValue) {
        found = true;
        bestValue = value;
        best[0] = cells[0];
        best[1] = cells[1];
      }
    }
  }
  place->x1 = static_cast<float>(CellSize * best[0].column);
  place->y1 = static_cast<float>(CellSize * best[0].row);
  place->x2 = static_cast<float>(CellSize * best[1].column);
  place->y2 = static_cast<float>(CellSize * best[1].row);
}

void LockPairAt(const PairPlaceRecord& place) {
  FallingPair.x1 = place.x1;
  FallingPair.y1 = place.y1;
  FallingPair.x2 = place.x2;
  FallingPair.y2 = place.y2;
  LockPair();
}

void EndScriptedCountdown(void) {
  Pinch = PinchInWell();
  RollNextPair();
}
