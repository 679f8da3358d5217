// The catalogue of animal sets: read from the UTF-16 list "Animal/list.txt"
// (two lines per set, folder name then display name, each ended by CR LF),
// each listed folder checked on disk and its tile image path built. Read
// anew each time the player starts a game from the main menu.
#pragma once

#include <stdint.h>

// The sets of the list, in its order: count of them, at most 8.
struct AnimalCatalogueRecord {
  int32_t count;
  char16_t folderName[8][256];
  char16_t displayName[8][256];
  char16_t imagePath[8][256];
};
extern AnimalCatalogueRecord AnimalCatalogue;
// The file handle of the animal list while it is read, else 0.
extern int AnimalListHandle;
// The set chosen in the menus for the next game: an index of the catalogue.
extern int32_t ChosenAnimalSet;

// Fills AnimalCatalogue; returns only when it is complete, and otherwise
// reports the animal-data error (codes 0..4) and ends the program.
void LoadAnimalList(void);

// The catalogue, the list's handle and the chosen set back to 0.
void ResetAnimalSetState(void);
