// The board's geometry and the easing of its drawn positions. The Board,
// CellMotion and ModeRules themselves live in state.h; this module names the
// well's bounds (in cells and in board pixels) and the pair's fixed places,
// looks up the rules of the mode being played, draws the next pair's kinds,
// puts well positions at rest, and moves every well position's drawn place
// one easing step towards its target each play frame.
#pragma once

#include <stdint.h>

#include "game/state.h"

// The well: rows 2 (top) to 11 (bottom), columns 1 to 10. Everything outside
// it in the Board is always empty.
constexpr int32_t WellTopRow = 2;
constexpr int32_t WellBottomRow = 11;
constexpr int32_t WellLeftColumn = 1;
constexpr int32_t WellRightColumn = 10;
// The number of the well's cells.
constexpr int32_t WellCells = (WellBottomRow - WellTopRow + 1) * (WellRightColumn - WellLeftColumn + 1);
// The columns under the spawn, those of a new pair's two animals.
constexpr int32_t SpawnLeftColumn = 5;
constexpr int32_t SpawnRightColumn = 6;

// The well's edges in board pixels, in which a piece of row r and column c
// rests at (64 c, 64 r): the top edge of its top row, the bottom edge of its
// bottom row, the left edge of its left column and the right edge of its
// right column.
constexpr float WellTopY = CellSize * WellTopRow;
constexpr float WellBottomY = CellSize * (WellBottomRow + 1);
constexpr float WellLeftX = CellSize * WellLeftColumn;
constexpr float WellRightX = CellSize * (WellRightColumn + 1);
// The lowest rest y of a piece: that of the bottom row.
constexpr float LowestRestY = CellSize * WellBottomRow;

// Board positions of a new falling pair: columns 5 and 6 of row 1.
struct PairPlaceRecord {
  float x1, y1, x2, y2;
};
constexpr PairPlaceRecord PairSpawn = {320.0f, 88.0f, 384.0f, 88.0f};
// Screen positions of the next-pair preview at rest.
constexpr PairPlaceRecord PreviewRest = {758.0f, 400.0f, 822.0f, 400.0f};

// True for the 100 playing cells.
bool BoardIsWellCell(int32_t row, int32_t column);

// CurrentGameMode as an index of the per-mode tables: the mode itself, or
// Easy for a value outside the three modes. Everything chosen by the mode
// being played is looked up through it, so no lookup reads past a table.
int32_t CurrentModeIndex(void);
// The rules of the mode being played: ModeRules at CurrentModeIndex.
const ModeRulesRecord& CurrentModeRules(void);

// Puts a well position at rest on its cell: its drawn and target places
// both (64 column, 64 row), so no movement is left there.
void PutCellAtRest(int32_t row, int32_t column);

// One easing step over the well positions with the mode's EaseRate; a
// position within SnapDistance of its target height is snapped onto it.
void EaseCells(void);

// Draws the next pair's two kinds, each 1 + RandUpTo(highest), again until
// they differ.
void DrawNextPairKinds(int32_t highest);
