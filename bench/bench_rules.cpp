// The cost of the board rules: one resolve step with a long chain on a full
// board, a whole chain to its end, and whole scripted games through the
// rules alone, reported per pair and per frame of play. A frame's rules
// work is the easing of the well plus, in the frames that have them, a
// lock, gravity, a resolve step, a turn end and a spout; the frames of a
// pair are its countdown, its fall from the spawn to its landing row at the
// mode's speed, and the settle waits until each resolve step.
#include <benchmark/benchmark.h>
#include <math.h>
#include <string.h>

#include "game/board.h"
#include "game/gravity.h"
#include "game/resolve.h"
#include "game/state.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"

namespace {

void PutWellAtRest(void) {
  for (int row = WellTopRow; row <= WellBottomRow; row++) {
    for (int column = WellLeftColumn; column <= WellRightColumn; column++) {
      CellMotion.targetX[row][column] = CellMotion.drawnX[row][column] = static_cast<float>(64 * column);
      CellMotion.targetY[row][column] = CellMotion.drawnY[row][column] = static_cast<float>(64 * row);
    }
  }
}

int SettledCells(void) {
  int settled = 0;
  for (int row = WellTopRow; row <= WellBottomRow; row++) {
    for (int column = WellLeftColumn; column <= WellRightColumn; column++) {
      if (fabsf(CellMotion.drawnY[row][column] - CellMotion.targetY[row][column]) < SnapDistance) {
        CellMotion.drawnX[row][column] = CellMotion.targetX[row][column];
        CellMotion.drawnY[row][column] = CellMotion.targetY[row][column];
        settled++;
      }
    }
  }
  return settled;
}

// A full well in which every step erases: horizontal pairs of each kind in
// every row, the rows shifted so that no pair touches an equal one, and
// four sweeper pairs at the top.
void FillChainBoard(void) {
  memset(Board, 0, sizeof Board);
  for (int row = WellTopRow; row <= WellBottomRow; row++) {
    for (int column = WellLeftColumn; column <= WellRightColumn; column++) {
      Board[row][column] = static_cast<int8_t>(((column - 1) / 2 + row) % 4 + 1);
    }
  }
  for (int column = 1; column <= 8; column++) Board[2][column] = static_cast<int8_t>(5 + (column - 1) / 2);
  Board[3][9] = Board[3][10] = BonusAnimal;
}

void BM_ResolveStepFullBoard(benchmark::State& state) {
  FakeReset();
  CurrentGameMode = Hard;
  RandSeed(ModeRules[Hard].seed);
  for (auto _ : state) {
    FillChainBoard();
    ChainCounter = 7;
    Score = 0;
    ResolveStep();
    benchmark::DoNotOptimize(ClearedCount);
  }
  state.counters["cleared"] = ClearedCount;
}
BENCHMARK(BM_ResolveStepFullBoard);

// A long chain: in columns 1, 4 and 7 a nested stack 4 3 2 1 2 1 2 3 4
// (bottom up) whose middle 2 pairs with the one cell of column 2, 5 or 8
// that is not a block; each erased pair lets the next equal pair fall
// together, five erasing steps and a sixth that ends the turn. Every other
// cell holds a block.
void FillLongChain(void) {
  memset(Board, 0, sizeof Board);
  static const int8_t stack[9] = {4, 3, 2, 1, 2, 1, 2, 3, 4};
  for (int row = WellTopRow; row <= WellBottomRow; row++) {
    for (int column = WellLeftColumn; column <= WellRightColumn; column++) Board[row][column] = BlockCell;
  }
  for (int column : {1, 4, 7}) {
    Board[WellTopRow][column] = EmptyCell;
    for (int i = 0; i < 9; i++) Board[WellBottomRow - i][column] = stack[i];
    Board[WellBottomRow - 4][column + 1] = 2;
  }
}

void BM_ChainToTurnEnd(benchmark::State& state) {
  FakeReset();
  CurrentGameMode = Hard;
  RandSeed(ModeRules[Hard].seed);
  int steps = 0;
  for (auto _ : state) {
    FillLongChain();
    ChainCounter = 0;
    TurnCounter = 0;
    steps = 0;
    do {
      ResolveStep();
      steps++;
      if (ClearedCount > 0) ApplyGravity();
    } while (ClearedCount > 0);
  }
  state.counters["steps"] = steps;
}
BENCHMARK(BM_ChainToTurnEnd);

// ---------------------------------------------------------------------------
// Scripted games: each pair is locked at the best of its nineteen places.
// ---------------------------------------------------------------------------

struct Placed {
  int row, column;
  int8_t kind;
};

int Landing(int column) {
  int row = WellBottomRow;
  while (row >= WellTopRow && Board[row][column] != EmptyCell) row--;
  return row;
}

void PairCells(int orientation, int column, Placed cells[2]) {
  if (orientation == 0) {
    cells[0] = {Landing(column), column, FallingPair.kind1};
    cells[1] = {Landing(column + 1), column + 1, FallingPair.kind2};
  } else {
    const int row = Landing(column);
    cells[0] = {row, column, FallingPair.kind2};
    cells[1] = {row - 1, column, FallingPair.kind1};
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

// Chooses the place (outside the timed rules work), and answers the row the
// pair lands in.
int ChoosePlace(Placed best[2]) {
  Placed cells[2];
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
  return best[0].row < best[1].row ? best[0].row : best[1].row;
}

void DrawPair(int32_t top, int8_t* kind1, int8_t* kind2) {
  do {
    *kind1 = static_cast<int8_t>(RandUpTo(top) + 1);
    *kind2 = static_cast<int8_t>(RandUpTo(top) + 1);
  } while (*kind1 == *kind2);
}

void NewGame(int32_t mode) {
  CurrentGameMode = mode;
  memset(Board, 0, sizeof Board);
  RandSeed(ModeRules[mode].seed);
  for (int k = 0; k < ModeRules[mode].startRows; k++) {
    for (int column = 1; column <= 10; column++) {
      Board[WellBottomRow - k][column] = static_cast<int8_t>((column - 1 + k) % 4 + 1);
    }
  }
  Score = 0;
  ChainCounter = ClearedCount = BonusGroupCount = TurnCounter = SpoutCount = 0;
  Pinch = 0;
  Countdown = ModeRules[mode].countdownAtNewGame;
  PutWellAtRest();
  DrawPair(3, &FallingPair.kind1, &FallingPair.kind2);
}

// One game of up to maxPairs pairs, frame by frame; answers the frames.
int64_t PlayFrames(int32_t mode, int maxPairs, int* pairs) {
  NewGame(mode);
  int64_t frames = 0;
  *pairs = 0;
  while (*pairs < maxPairs) {
    // The countdown at the spawn: easing every frame, the pinch test, and the
    // next pair at its end.
    for (; Countdown > 0; Countdown--, frames++) {
      EaseCells();
      Pinch = 0;
      for (int row = 3; row <= 5; row++) {
        for (int column = 5; column <= 6; column++) Pinch |= Board[row][column] >= 1;
      }
    }
    DrawPair(3, &NextPair.kind1, &NextPair.kind2);
    if (SpoutCount % 3 == 2) DrawPair(7, &NextPair.kind1, &NextPair.kind2);
    // The fall to the landing row at the mode's speed.
    Placed place[2];
    const int landingRow = ChoosePlace(place);
    const float divisors[3] = {15.0f, 12.5f, 10.0f};
    const float bases[3] = {1.0f, 2.0f, 5.0f};
    float speed = static_cast<float>(SpoutCount) / divisors[mode] + bases[mode];
    if (speed > 30.0f) speed = 30.0f;
    if (Pinch) speed /= 10.0f;
    const int fallFrames = static_cast<int>(static_cast<float>(64 * landingRow - 88) / speed) + 1;
    for (int frame = 0; frame < fallFrames; frame++, frames++) EaseCells();
    // The lock and the settle waits, one resolve step each.
    for (const Placed& cell : place) {
      if (cell.row >= WellTopRow) Board[cell.row][cell.column] = cell.kind;
    }
    (*pairs)++;
    PutWellAtRest();
    ApplyGravity();
    bool over = false;
    for (;;) {
      while (SettledCells() < 100) {
        EaseCells();
        frames++;
      }
      ResolveStep();
      if (ClearedCount > 0) ApplyGravity();
      over = Board[2][5] >= 1 || Board[2][6] >= 1;
      frames++;
      if (over || ClearedCount == 0) break;
    }
    if (over) NewGame(mode);
  }
  return frames;
}

void BM_ScriptedGame(benchmark::State& state) {
  FakeReset();
  const int32_t mode = static_cast<int32_t>(state.range(0));
  const int maxPairs = 300;
  int64_t frames = 0;
  int pairs = 0;
  for (auto _ : state) {
    frames = PlayFrames(mode, maxPairs, &pairs);
    benchmark::DoNotOptimize(Score);
  }
  state.counters["pairs"] = pairs;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["per_pair"] =
      benchmark::Counter(static_cast<double>(pairs) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptedGame)->Arg(Easy)->Arg(Normal)->Arg(Hard)->Unit(benchmark::kMicrosecond);

// The same games through the rules alone, without the easing frames: locks,
// gravity, resolve steps, turn ends and spouts per pair.
void BM_ScriptedGameRulesOnly(benchmark::State& state) {
  FakeReset();
  const int32_t mode = static_cast<int32_t>(state.range(0));
  int pairs = 0;
  for (auto _ : state) {
    NewGame(mode);
    pairs = 0;
    while (pairs < 300) {
      DrawPair(3, &NextPair.kind1, &NextPair.kind2);
      if (SpoutCount % 3 == 2) DrawPair(7, &NextPair.kind1, &NextPair.kind2);
      Placed place[2];
      ChoosePlace(place);
      for (const Placed& cell : place) {
        if (cell.row >= WellTopRow) Board[cell.row][cell.column] = cell.kind;
      }
      pairs++;
      ApplyGravity();
      bool over = false;
      do {
        ResolveStep();
        if (ClearedCount > 0) ApplyGravity();
        over = Board[2][5] >= 1 || Board[2][6] >= 1;
      } while (!over && ClearedCount > 0);
      if (over) NewGame(mode);
    }
    benchmark::DoNotOptimize(Score);
  }
  state.counters["per_pair"] =
      benchmark::Counter(static_cast<double>(pairs) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptedGameRulesOnly)->Arg(Easy)->Arg(Normal)->Arg(Hard)->Unit(benchmark::kMicrosecond);

void BM_EaseCells(benchmark::State& state) {
  CurrentGameMode = Normal;
  PutWellAtRest();
  for (auto _ : state) {
    CellMotion.drawnY[5][5] = 100.0f;
    EaseCells();
    benchmark::DoNotOptimize(CellMotion.drawnY[5][5]);
  }
}
BENCHMARK(BM_EaseCells);

}  // namespace

BENCHMARK_MAIN();
