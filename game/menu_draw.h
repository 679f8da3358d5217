// Drawing of the menu screens and rankings, every frame of the menus scene
// after the menu step.
#pragma once

void DrawMenus(void);
// Ready (FontPrepareText, in the background) the texts the menus draw, so
// that no frame of theirs pays for rasterising one: every screen's but the
// rankings'; the rankings' (whenever the scores change); the animal
// selection's (once the sets' list is read).
void PrepareMenuTexts(void);
void PrepareRankingTexts(void);
void PrepareAnimalSetNames(void);
