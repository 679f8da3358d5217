// The state of the play scene that every step of a turn reads: the phase of
// the turn, the countdown, the pause, the pinch and the next pair. The play
// phases (phases.h) run the turn on it; the falling pair, the resolve step's
// turn end, the new game and the board's next-pair draw move it on, and the
// play field and head-up display show it, so it stands below all of them.
// Zero at process start.
#pragma once

#include <stdint.h>

enum PlayPhaseValue : int32_t { Falling = 0, Landed = 1, Settling = 2, Leaving = 3, GameOver = 4 };
extern int32_t PlayPhase;
// In Falling, the frames a new pair still waits at its spawn; in GameOver,
// the game-over wait.
extern int32_t Countdown;
extern int32_t Paused;
// 1 when a piece lay in the pinch rows of the spawn columns, as last tested
// while a new pair waited at its spawn.
extern int32_t Pinch;

// The pair after the falling one: its kinds and the screen positions of its
// preview (PreviewRest at rest, sliding to the spawn during a countdown).
struct NextPairRecord {
  int8_t kind1, kind2;
  float previewX1, previewY1, previewX2, previewY2;
};
extern NextPairRecord NextPair;

// Every value above back to its start value.
void ResetPlayState(void);
