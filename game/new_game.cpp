// A new game (see new_game.h).
#include "game/new_game.h"

void StartNewGame(void) {}
