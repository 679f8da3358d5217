// A deterministic replay of whole games through the rules alone: each mode
// starts from its seed and start rows, every pair is locked where a fixed
// placement rule puts it (the best of the nineteen places by touching
// equal neighbours and height, keeping away from the spawn columns), the
// well is settled and resolved step by step, and the turn ends spout on the
// mode's cadence, until the game is over or 400 pairs are played. The
// recorded outcome of each mode was worked out independently from the
// rules; running all of it twice in one process shows any hidden state.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "game/board.h"
#include "game/gravity.h"
#include "game/new_game.h"
#include "game/phases.h"
#include "game/resolve.h"
#include "game/state.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"

namespace {

using Picture = std::vector<std::string>;
constexpr char CellChars[] = ".123456789a";

Picture Well(void) {
  Picture rows;
  for (int row = WellTopRow; row <= WellBottomRow; row++) {
    std::string line;
    for (int column = WellLeftColumn; column <= WellRightColumn; column++)
      line += CellChars[Board[row][column]];
    rows.push_back(line);
  }
  return rows;
}

struct Outcome {
  int32_t mode;
  int pairs, steps;
  bool over;
  int64_t score;
  int32_t spouts;
  uint32_t nextWord;
  Picture well;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.mode == b.mode && a.pairs == b.pairs && a.steps == b.steps && a.over == b.over &&
         a.score == b.score && a.spouts == b.spouts && a.nextWord == b.nextWord && a.well == b.well;
}

// The end of a countdown: the pinch the wait saw, and the next pair.
void EndCountdown(void) {
  Pinch = PinchInWell();
  RollNextPair();
}

// The row a piece dropped into the column comes to rest in (1 when full).
int Landing(int column) {
  int row = WellBottomRow;
  while (row >= WellTopRow && Board[row][column] != EmptyCell) row--;
  return row;
}

struct Placed {
  int row, column;
  int8_t kind;
};

// orientation 0: animal 2 to the right of animal 1; 1: below it.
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

// The pair's animals put on the best place's cells, and locked there.
void LockBestPlace(void) {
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
  for (const Placed& cell : best) {
    float x = static_cast<float>(CellSize * cell.column), y = static_cast<float>(CellSize * cell.row);
    if (cell.kind == FallingPair.kind1) {
      FallingPair.x1 = x;
      FallingPair.y1 = y;
    } else {
      FallingPair.x2 = x;
      FallingPair.y2 = y;
    }
  }
  LockPair();
}

Outcome PlayGame(int32_t mode, int maxPairs) {
  CurrentGameMode = mode;
  PrepareNewGame();
  EndCountdown();

  Outcome outcome{mode, 0, 0, false, 0, 0, 0, {}};
  while (outcome.pairs < maxPairs && !outcome.over) {
    LockBestPlace();
    outcome.pairs++;
    do {
      while (CountSettledCells() < WellCells) EaseCells();
      ResolveStep();
      outcome.steps++;
      if (ClearedCount > 0) ApplyGravity();
      outcome.over = GameOverReached();
    } while (!outcome.over && ClearedCount > 0);
    if (!outcome.over) EndCountdown();
  }
  outcome.score = Score;
  outcome.spouts = SpoutCount;
  outcome.nextWord = RandNext32();
  outcome.well = Well();
  return outcome;
}

void ExpectOutcome(const Outcome& got, const Outcome& want) {
  SCOPED_TRACE("mode " + std::to_string(want.mode));
  EXPECT_EQ(got.pairs, want.pairs);
  EXPECT_EQ(got.steps, want.steps);
  EXPECT_EQ(got.over, want.over);
  EXPECT_EQ(got.score, want.score);
  EXPECT_EQ(got.spouts, want.spouts);
  EXPECT_EQ(got.nextWord, want.nextWord);
  EXPECT_EQ(got.well, want.well);
}

TEST(RulesReplay, ScriptedGamesGiveTheRecordedOutcomeEveryTime) {
  FakeReset();
  const Outcome recorded[] = {
      {Easy,
       400,
       925,
       false,
       301500LL,
       133,
       4142236090u,
       {"..5.......", "..8.......", "2.65......", "41217.....", "34324.....", "412437.4..", "321328.6.3",
        "232432.414", "1231482147", "4142313214"}},
      {Normal,
       150,
       348,
       true,
       274027200LL,
       71,
       1752429214u,
       {"34a7241a73", "1a248a4142", "314a423713", "1a14342124", "a423124343", "1a12432414", "31a1263121",
        "4232a24214", "1a21412131", "2312123242"}},
      {Hard,
       167,
       375,
       true,
       1331149300LL,
       75,
       2161099009u,
       {"3a34689681", "4328a4943a", "629a329a47", "2431a12124", "1a42423212", "31a1342343", "141245a537",
        "2343a41323", "14124a4214", "a231323423"}},
  };
  std::vector<Outcome> first;
  for (const Outcome& want : recorded) {
    first.push_back(PlayGame(want.mode, 400));
    ExpectOutcome(first.back(), want);
  }
  // The same games again, in another order, in the same process.
  for (int i = 2; i >= 0; i--) EXPECT_TRUE(PlayGame(recorded[i].mode, 400) == first[i]) << "mode " << i;
  CurrentGameMode = Easy;
}

}  // namespace
