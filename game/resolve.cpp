// The resolve step, its erasures and scoring, and the turn end (see
// resolve.h). Scans run column by column, top to bottom, over the well;
// every neighbour looked at lies at most one cell outside it, where the
// board is always empty, so a piece at the edge only matches inside.
// Scores are 64-bit products of the 32-bit chain and cell counts; each
// product and each addition saturates instead of overflowing, so even an
// absurdly long chain can only end at the cap.
#include "game/resolve.h"

#include "game/assets.h"
#include "game/board.h"
#include "game/gravity.h"
#include "game/pair.h"
#include "game/play_state.h"
#include "platform/platform.h"

int64_t Score;
int32_t ChainCounter, ClearedCount, BonusGroupCount, TurnCounter;

void ResetResolveState(void) {
  Score = 0;
  ChainCounter = ClearedCount = BonusGroupCount = TurnCounter = 0;
}

namespace {

constexpr int64_t ScoreTop = INT64_MAX;

bool HasNeighbour(int32_t row, int32_t column, int8_t value) {
  return Board[row - 1][column] == value || Board[row + 1][column] == value ||
         Board[row][column - 1] == value || Board[row][column + 1] == value;
}

// a x b for non-negative factors, held at ScoreTop.
int64_t Times(int64_t a, int64_t b) {
  int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return ScoreTop;
  return product;
}

// The chain score of step n with e erased cells, by mode.
int64_t ChainScore(int64_t n, int64_t e) {
  switch (CurrentModeIndex()) {
    case Normal:
      return Times(Times(Times(n, n), e), 1600);
    case Hard:
      return Times(Times(Times(Times(n, n), n), e), 8100);
    default:
      return Times(Times(n, e), 100);
  }
}

// The bonus score of g bonus groups erased in one step, by mode.
int64_t BonusScore(int64_t g) {
  switch (CurrentModeIndex()) {
    case Normal:
      return Times(Times(g, g), 10000000);
    case Hard:
      return Times(Times(g, g), 40000000);
    default:
      return 0;
  }
}

// Empties every well cell holding the sweeper's animal kind or the sweeper.
void Sweep(int8_t sweeper) {
  const int8_t animal = static_cast<int8_t>(sweeper - SweeperOffset);
  for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
      if (Board[row][column] == animal || Board[row][column] == sweeper) {
        Board[row][column] = EmptyCell;
        ClearedCount += 1;
      }
    }
  }
}

// Adds points to Score; a sum beyond the 64-bit range stays at its top,
// which the main loop then holds at ScoreCap.
void AddScore(int64_t points) {
  if (points <= 0) return;
  if (Score > ScoreTop - points) {
    Score = ScoreTop;
  } else {
    Score += points;
  }
}

}  // namespace

void EraseGroup(int32_t row, int32_t column, int8_t kind) {
  // The bounds come first: the cell is read only once it is known to lie in
  // rows 1 to 11 and columns 1 to 10.
  if (row < SpawnRow || row > WellBottomRow || column < WellLeftColumn || column > WellRightColumn) return;
  if (Board[row][column] == EmptyCell || Board[row][column] != kind) return;
  Board[row][column] = EmptyCell;
  EraseGroup(row - 1, column, kind);
  EraseGroup(row + 1, column, kind);
  EraseGroup(row, column - 1, kind);
  EraseGroup(row, column + 1, kind);
  ClearedCount += 1;
}

void ResolveStep(void) {
  ClearedCount = 0;

  // Ordinary groups of animals.
  for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
    for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
      const int8_t value = Board[row][column];
      if (value >= FirstAnimalCell && value <= LastAnimalCell && HasNeighbour(row, column, value))
        EraseGroup(row, column, value);
    }
  }

  // Sweeper pairs: two equal sweepers side by side sweep their kind.
  for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
    for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
      // A cell that is no sweeper stays none through the four kinds.
      if (Board[row][column] < FirstSweeperAnimal || Board[row][column] > LastSweeperAnimal) continue;
      for (int8_t sweeper = FirstSweeperAnimal; sweeper <= LastSweeperAnimal; sweeper++) {
        if (Board[row][column] == sweeper && HasNeighbour(row, column, sweeper)) Sweep(sweeper);
      }
    }
  }

  ChainCounter += 1;
  AddScore(ChainScore(ChainCounter, ClearedCount));

  // Bonus groups: each scores as one group whatever its size.
  BonusGroupCount = 0;
  for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
    for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
      if (Board[row][column] == BonusAnimal && HasNeighbour(row, column, BonusAnimal)) {
        EraseGroup(row, column, BonusAnimal);
        BonusGroupCount += 1;
      }
    }
  }
  AddScore(BonusScore(BonusGroupCount));

  if (ClearedCount > 0) {
    SndPlay(GetSound, PlayNoWait, 1);
    return;
  }
  TurnEnd();
}

void TurnEnd(void) {
  FallingPair.kind1 = NextPair.kind1;
  FallingPair.kind2 = NextPair.kind2;
  FallingPair.orientation = Right;
  ChainCounter = 0;
  FallingPair.x1 = PairSpawn.x1;
  FallingPair.y1 = PairSpawn.y1;
  FallingPair.x2 = PairSpawn.x2;
  FallingPair.y2 = PairSpawn.y2;
  PlayPhase = Falling;
  const ModeRulesRecord& rules = CurrentModeRules();
  Countdown = rules.countdownAtTurnEnd;
  TurnCounter += 1;
  const int32_t turnsPerSpout = Pinch == 1 ? rules.turnsPerSpoutInPinch : rules.turnsPerSpout;
  if (TurnCounter >= turnsPerSpout) {
    TurnCounter = 0;
    SpoutAnimals();
  }
}
