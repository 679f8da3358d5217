// Drawing of the play field (see playfield.h).
#include "game/playfield.h"

void DrawBoard(void) {}
