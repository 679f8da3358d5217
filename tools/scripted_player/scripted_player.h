// A scripted player for games played through the rules alone, shared by
// the rules benchmark and the rules replay test. It stands in for the
// player's keys: each pair goes to the place a fixed rule picks, the best of
// its nineteen places (side by side over columns 1-9 or upright in columns
// 1-10) by the equal neighbours its animals come to touch and by depth,
// kept away from the spawn columns' top rows; an animal that would stay
// above the well counts against its place. The game's own rules do the
// rest: the player only moves the falling pair, and LockPair, ResolveStep
// and the others are called as the play phases call them.
#pragma once

#include "game/board.h"

// The best place for FallingPair's kinds on the Board as it stands: where
// animals 1 and 2 come to rest, in board pixels (a cell's rest position).
// Reads only.
void ChooseScriptedPlace(PairPlaceRecord* place);
// Moves FallingPair's animals to place and locks them there (LockPair): the
// well is then at rest but for what gravity moved.
void LockPairAt(const PairPlaceRecord& place);
// The end of a pair's countdown as the play phases make it: the pinch as the
// waiting pair saw it, then the next pair drawn.
void EndScriptedCountdown(void);
