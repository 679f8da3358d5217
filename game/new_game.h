// A new game in two halves: its rules (the well with the mode's start rows,
// the seeded draws and the first pair, the counters, the pair's places and
// the shown high score) and its assets (the animal set's tile image, the
// music and the optional background image). The game starts both; the
// benchmarks and tests that play through the rules alone start the first.
#pragma once

#include <stdint.h>

// The optional background image of the game, and 1 when the play field draws
// it in place of the mode's frame.
extern int BackgroundImage;
extern int32_t UseBackgroundImage;

// The rules half of a new game of CurrentGameMode; loads and plays nothing.
void PrepareNewGame(void);
// Prepares one game of CurrentGameMode with ChosenAnimalSet: PrepareNewGame,
// then the assets.
void StartNewGame(void);

// The background image's values back to 0.
void ResetNewGameState(void);
