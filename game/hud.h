// The play screen's head-up display: scores, next pair, mode and banners,
// drawn over the play field every frame of a game.
#pragma once

void DrawHud(void);
// Readies (FontPrepareText, in the background) the head-up display's fixed
// texts: labels, mode names and banners.
void PrepareHudTexts(void);
// Readies the two scores as they stand (a new game's high score and 0).
void PrepareHudScores(void);
