// The menu screens and their transitions (see menus.h).
#include "game/menus.h"

void UpdateMenus(void) {}
