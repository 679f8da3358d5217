// Drawing of the menu screens and rankings, every frame of the menus scene
// after the menu step.
#pragma once

void DrawMenus(void);
// Warms the text cache with the fixed texts the menu screens show: all but
// the animal sets' names (read as their screen opens, and drawn at once) and
// the rankings' rows, which follow the scores.
void WarmMenuTexts(void);
// Warms the text cache with every row of the three rankings as the scores
// stand; the watch on the score table (score_texts.h) calls it whenever the
// table changes.
void WarmRankingRows(void);
