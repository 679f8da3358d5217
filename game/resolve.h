// The resolve step: one chain step of a turn. It erases every group of two
// or more touching equal animals, carries out sweeper pairs, scores the step
// with the mode's chain multiplier, erases and scores the bonus-animal
// groups, and plays the get sound. A step that erases nothing ends the turn
// instead (TurnEnd): the next pair takes the spawn, the mode's countdown
// starts, and on the spout cadence a spout row is pushed into the well.
// The play phases call ResolveStep on a settled well and read ClearedCount.
#pragma once

#include <stdint.h>

// The play counters: the score of the game, the resolve steps of this turn,
// the cells erased and the bonus groups erased in this step, and the turns
// ended since the last spout.
extern int64_t Score;
extern int32_t ChainCounter, ClearedCount, BonusGroupCount, TurnCounter;

// One chain step; leaves the cells it erased in ClearedCount (0: the turn
// has ended inside the call).
void ResolveStep(void);

// Empties the 4-connected group of cells equal to kind that contains
// (row, column), within rows 1 to 11 and columns 1 to 10, and adds the
// number of emptied cells to ClearedCount.
void EraseGroup(int32_t row, int32_t column, int8_t kind);

// The end of a turn: the next pair at its spawn, the countdown, the turn
// count and, when due, a spout.
void TurnEnd(void);

// The play counters back to 0.
void ResetResolveState(void);
