// The menu screens and their transitions: the step of the menus scene, run
// every frame before the menus are drawn.
#pragma once

#include <stdint.h>

// The menu screen shown, and the highlighted item on it.
enum MenuScreen : int32_t {
  Title = 0,
  MainMenu = 1,
  AnimalSelect = 2,
  ModeSelect = 3,
  Rules = 4,
  RankingMenu = 5,
  RankingEasy = 6,
  RankingNormal = 7,
  RankingHard = 8,
};
extern int32_t CurrentMenuScreen;
extern int32_t MenuCursor;

void UpdateMenus(void);

// The screen and cursor back to 0.
void ResetMenuState(void);
