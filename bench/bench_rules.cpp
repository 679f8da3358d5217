// The cost of the board rules: one resolve step with a long chain on a full
// board, a whole chain to its end, and whole scripted games through the
// rules alone, reported per pair and per frame of play. A frame's rules
// work is the easing of the well plus, in the frames that have them, a
// lock, gravity, a resolve step, a turn end and a spout; the frames of a
// pair are its countdown, its fall from the spawn to its landing row at the
// mode's speed, and the settle waits until each resolve step.
#include <benchmark/benchmark.h>
#include <string.h>

#include "game/board.h"
#include "game/gravity.h"
#include "game/new_game.h"
#include "game/pair.h"
#include "game/phases.h"
#include "game/play_state.h"
#include "game/resolve.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tools/scripted_player/scripted_player.h"

namespace {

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
// Scripted games: the scripted player locks each pair at the best of its
// nineteen places.
// ---------------------------------------------------------------------------

void NewGame(int32_t mode) {
  CurrentGameMode = mode;
  PrepareNewGame();
}

// One game of up to maxPairs pairs, frame by frame; answers the frames.
int64_t PlayFrames(int32_t mode, int maxPairs, int* pairs) {
  NewGame(mode);
  int64_t frames = 0;
  *pairs = 0;
  while (*pairs < maxPairs) {
    // The countdown at the spawn: easing every frame, the pinch test and the
    // next pair at its end.
    for (; Countdown > 0; Countdown--, frames++) EaseCells();
    EndScriptedCountdown();
    // The fall from the spawn to the higher of the place's two rows at the
    // game's speed.
    PairPlaceRecord place;
    ChooseScriptedPlace(&place);
    const float landingY = place.y1 < place.y2 ? place.y1 : place.y2;
    while (FallingPair.y1 < landingY) {
      FallPair();
      EaseCells();
      frames++;
    }
    // The lock and the settle waits, one resolve step each.
    LockPairAt(place);
    (*pairs)++;
    bool over = false;
    for (;;) {
      while (CountSettledCells() < WellCells) {
        EaseCells();
        frames++;
      }
      ResolveStep();
      if (ClearedCount > 0) ApplyGravity();
      over = GameOverReached();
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
      EndScriptedCountdown();
      PairPlaceRecord place;
      ChooseScriptedPlace(&place);
      LockPairAt(place);
      pairs++;
      bool over = false;
      do {
        ResolveStep();
        if (ClearedCount > 0) ApplyGravity();
        over = GameOverReached();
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
  for (int row = WellTopRow; row <= WellBottomRow; row++) {
    for (int column = WellLeftColumn; column <= WellRightColumn; column++) PutCellAtRest(row, column);
  }
  for (auto _ : state) {
    CellMotion.drawnY[5][5] = 100.0f;
    EaseCells();
    benchmark::DoNotOptimize(CellMotion.drawnY[5][5]);
  }
}
BENCHMARK(BM_EaseCells);

}  // namespace

BENCHMARK_MAIN();
