// The play screen's head-up display: scores, next pair, mode and banners,
// drawn over the play field every frame of a game.
#pragma once

void DrawHud(void);
// Readies (FontPrepareText, in the background) the head-up display's fixed
// texts: labels, mode names and banners.
void PrepareHudTexts(void);
