// The score table's texts in the text cache: the rows of the three rankings
// (drawn by the menus) and the scores a new game starts with (drawn by the
// head-up display) follow the table, so they are warmed again whenever it
// changes. The frame loop runs the one watch on the table once a frame,
// between the update and the drawing of the menus or of a game, so the
// scores read at the end of loading and those of a game just recorded are
// at hand when a ranking opens or the next game starts.
#pragma once

// When the table has changed since its texts were last warmed, or they never
// were, warms the rankings' rows and a new game's scores; nothing otherwise,
// at the cost of one comparison.
void WarmChangedScores(void);

// Forgets the texts warmed, as before the first frame.
void ResetScoreTextState(void);
