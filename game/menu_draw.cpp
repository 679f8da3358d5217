// Drawing of the menu screens and rankings (see menu_draw.h).
#include "game/menu_draw.h"

void DrawMenus(void) {}
