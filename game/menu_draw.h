// Drawing of the menu screens and rankings, every frame of the menus scene
// after the menu step.
#pragma once

void DrawMenus(void);
// Warms the text cache with the fixed texts the menu screens show: all but
// the animal sets' names (read as their screen opens, and drawn at once) and
// the rankings' rows, which follow the scores (WarmChangedScores).
void WarmMenuTexts(void);
// The one watch on the score table for the text cache: when the table has
// changed since its texts were last warmed, or they never were, warms the
// rankings' rows and the scores a new game starts with (WarmHudScores);
// nothing otherwise, at the cost of one comparison. The menus' and the play
// screen's drawing call it every frame, so the scores read at the end of
// loading and those of a game just recorded are at hand when a ranking opens
// or the next game starts.
void WarmChangedScores(void);
