// The play screen's head-up display: scores, next pair, mode and banners,
// drawn over the play field every frame of a game.
#pragma once

void DrawHud(void);
