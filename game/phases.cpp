// The play phases (see phases.h).
#include "game/phases.h"

void UpdatePlay(void) {}

void LockPair(void) {}

int32_t CountSettledCells(void) {
  return 0;
}

void RollNextPair(void) {}

void SwitchToMenus(void) {}
