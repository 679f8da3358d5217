// The falling pair (see pair.h).
#include "game/pair.h"

void ControlPair(void) {}

bool FallPair(void) {
  return false;
}

bool TestLanding(void) {
  return false;
}
