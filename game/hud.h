// The play screen's head-up display: scores, next pair, mode and banners,
// drawn over the play field every frame of a game.
#pragma once

void DrawHud(void);
// Warms the text cache with every text the head-up display shows but the
// running score: the labels, the mode names, the banners and pause texts,
// a new game's score of 0 and each mode's best stored score (a new game's
// high score).
void WarmHudTexts(void);
// The modes' best scores again, when they have changed since they were
// last warmed; nothing otherwise. The menus' and the play screen's drawing
// call it every frame.
void WarmChangedHudScores(void);
