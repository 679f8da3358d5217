// Drawing of the play field: the well, its cells and the falling pair, drawn
// every frame of a game after the play step.
#pragma once

void DrawBoard(void);
