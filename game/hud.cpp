// The play screen's head-up display (see hud.h).
#include "game/hud.h"

void DrawHud(void) {}
