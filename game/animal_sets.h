// The catalogue of animal sets: read from the UTF-16 list "Animal/list.txt"
// (two lines per set, folder name then display name, each ended by CR LF),
// each listed folder checked on disk and its tile image path built. Read
// anew each time the player starts a game from the main menu.
#pragma once

// Fills AnimalCatalogue; returns only when it is complete, and otherwise
// reports the animal-data error (codes 0..4) and ends the program.
void LoadAnimalList(void);
