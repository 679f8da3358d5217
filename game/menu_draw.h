// Drawing of the menu screens and rankings, every frame of the menus scene
// after the menu step.
#pragma once

void DrawMenus(void);
