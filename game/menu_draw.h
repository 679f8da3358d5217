// Drawing of the menu screens and rankings, every frame of the menus scene
// after the menu step.
#pragma once

void DrawMenus(void);
// Warms the text cache with every text the menu screens show but the
// animal sets' names (read as their screen opens, and drawn at once): the
// fixed texts, and the rankings' rows as the scores stand.
void WarmMenuTexts(void);
// The rankings' rows again, when the scores have changed since they were
// last warmed; nothing otherwise, at the cost of one comparison. The menus'
// and the play screen's drawing call it every frame, so the rows of a game
// just recorded are at hand when its ranking opens.
void WarmChangedRankings(void);
