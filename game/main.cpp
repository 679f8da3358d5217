// The program's entry point. It hands the library the program's built-in
// resources (the window icon), then runs GameMain, whose result is the exit
// status (-1, that is 255, when data.bin is missing).
#include "game/loop.h"
#include "game/resources.h"

int main() {
  RegisterBuiltinResources();
  return GameMain();
}
