// The play screen's head-up display: scores, next pair, mode and banners,
// drawn over the play field every frame of a game.
#pragma once

void DrawHud(void);
// Warms the text cache with the fixed texts the head-up display shows: the
// labels, the mode names, the banners and pause texts.
void WarmHudTexts(void);
// Warms the text cache with the scores a new game starts with as the table
// stands: its score of 0 and each mode's best stored score (a new game's
// high score). The watch on the score table (score_texts.h) calls it
// whenever the table changes.
void WarmHudScores(void);
