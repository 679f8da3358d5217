// A new game in two halves: its rules (the well with the mode's start rows,
// the seeded draws and the first pair, the counters, the pair's places and
// the shown high score) and its assets (the animal set's tile image, the
// music and the optional background image). The game starts both; the
// benchmarks and tests that play through the rules alone start the first.
#pragma once

// The rules half of a new game of CurrentGameMode; loads and plays nothing.
void PrepareNewGame(void);
// Prepares one game of CurrentGameMode with ChosenAnimalSet: PrepareNewGame,
// then the assets.
void StartNewGame(void);
