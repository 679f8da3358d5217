// A new game: the well with the mode's start rows, the seeded draws and the
// first pair, the counters, the shown high score, the animal set's tile
// image, the music and the optional background image.
#pragma once

// Prepares one game of CurrentGameMode with ChosenAnimalSet.
void StartNewGame(void);
