// The two rules that move the pieces of the well as a whole: gravity packs
// every column at the bottom, and a spout pushes the well up one row and
// fills the new bottom row with pieces drawn from the random generator.
// Both set CellMotion's drawn heights so the moved pieces glide into place.
#pragma once

#include <stdint.h>

// The spouts of the current game.
extern int32_t SpoutCount;

// Lets every piece fall into the empty cells below it; a moved piece is
// drawn at its old height and eases down.
void ApplyGravity(void);

// One spout row: shift, new bottom row, bonus animal (Normal, Hard), blocks
// (Hard), SpoutCount += 1, the spout sound. Called by the turn end.
void SpoutAnimals(void);

// The kind draw of a spout row for s = SpoutCount mod 4 taken at the start
// of the spout: 0 to 3, or on every fourth spout (s 3) 0 to 7 with a one in
// eight chance of a sweeper's value.
int32_t SpoutRowDraw(int32_t s);

// SpoutCount back to 0.
void ResetGravityState(void);
