// The play scene's state (see play_state.h).
#include "game/play_state.h"

int32_t PlayPhase;
int32_t Countdown;
int32_t Paused;
int32_t Pinch;
NextPairRecord NextPair;

void ResetPlayState(void) {
  PlayPhase = Falling;
  Countdown = 0;
  Paused = 0;
  Pinch = 0;
  NextPair = NextPairRecord{};
}
