// The board and what every rule of play works on: the Board of cells and
// their kinds, the CellMotion through which pieces glide into their cells,
// the set's tile image and the board's screen offsets, the mode being played
// and its ModeRules. This module names the well's bounds (in cells and in
// board pixels) and the pair's fixed places, looks up the rules of the mode
// being played, draws the next pair's kinds, puts well positions at rest,
// and moves every well position's drawn place one easing step towards its
// target each play frame. All of it is zero at process start.
#pragma once

#include <stdint.h>

constexpr int BoardRows = 13;
constexpr int BoardColumns = 12;
constexpr int CellSize = 64;
constexpr float SnapDistance = 0.2f;

// The value of a cell, also the index of its tile in the set's tile image.
enum CellKind : int8_t {
  EmptyCell = 0,
  // 1..4 AnimalCell, 5..8 SweeperAnimal (below)
  BlockCell = 9,
  BonusAnimal = 10,
  BonusGlow = 11,
};
// AnimalCell: the set's four animals, each kind its own value.
constexpr int8_t FirstAnimalCell = 1;
constexpr int8_t LastAnimalCell = 4;
constexpr int8_t AnimalKinds = LastAnimalCell - FirstAnimalCell + 1;
// SweeperAnimal: the sweeper of each animal, SweeperOffset above its kind.
constexpr int8_t FirstSweeperAnimal = 5;
constexpr int8_t LastSweeperAnimal = 8;
constexpr int8_t SweeperOffset = FirstSweeperAnimal - FirstAnimalCell;

// Row 0 at the top, column 0 at the left.
extern int8_t Board[BoardRows][BoardColumns];

// Where each position's piece rests and where it is drawn this frame, in
// board pixels.
struct CellMotionRecord {
  float targetX[BoardRows][BoardColumns];
  float targetY[BoardRows][BoardColumns];
  float drawnX[BoardRows][BoardColumns];
  float drawnY[BoardRows][BoardColumns];
};
extern CellMotionRecord CellMotion;

// The animal set's tile image (0 before the first game), and the screen
// position of board position (0, 0).
extern int PartsImage;
extern int32_t BoardOffsetX, BoardOffsetY;

// The mode chosen in the menus for the game being played.
enum GameMode : int32_t { Easy = 0, Normal = 1, Hard = 2 };
extern int32_t CurrentGameMode;

struct ModeRulesRecord {
  uint32_t seed;
  int32_t startRows;
  int32_t countdownAtNewGame;
  int32_t countdownAtTurnEnd;
  int32_t turnsPerSpout;
  int32_t turnsPerSpoutInPinch;
  int32_t bonusInSpouts;
  int32_t blocksInSpouts;
  float easeRate;
};
extern const ModeRulesRecord ModeRules[3];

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
// The row above the well in which a new pair enters (PairSpawn). No piece
// ever rests there, but the erasure's bounds and gravity's search take it
// in.
constexpr int32_t SpawnRow = WellTopRow - 1;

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

// The Board, CellMotion, tile image, offsets and mode back to their start
// values.
void ResetBoardState(void);
