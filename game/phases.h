// The play scene's per-frame update: the phases of each turn (countdown,
// fall, lock, settling and resolve steps), the pause and quitting, the next
// pair, the pinch flag, the game-over wait and the hand-over to the menus.
#pragma once

#include <stdint.h>

// One frame of the play scene.
void UpdatePlay(void);
// Writes the landed pair into the board, snaps the well and lets it fall.
void LockPair(void);
// Snaps the well positions that are nearly at rest; answers how many are.
int32_t CountSettledCells(void);
// Draws the kinds of the pair after the falling one.
void RollNextPair(void);
// 1 when a piece lies in rows 3 to 5 of the spawn columns, else 0: the pinch
// as it is tested while a new pair waits at its spawn.
int32_t PinchInWell(void);
// True when a piece rests in the top row of the well in a spawn column: the
// game is over (tested right after a resolve step on a settled well).
bool GameOverReached(void);
// Hands the scene back to the menus after quitting or a game over.
void SwitchToMenus(void);
