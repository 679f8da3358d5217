// The menu screens and their transitions: the step of the menus scene, run
// every frame before the menus are drawn.
#pragma once

void UpdateMenus(void);
