// The program's entry point: the whole run is GameMain, whose result is the
// exit status (-1, that is 255, when data.bin is missing).
#include "game/loop.h"

int main() {
  return GameMain();
}
