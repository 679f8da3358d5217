// The falling pair: the player's keys (sideways moves with key repeat, soft
// drop, turns about animal 1 with their kicks), the fall by game mode and
// spouts, and the landing test. The play phases call these once per frame.
#pragma once

#include <stdint.h>

// Animal 2's place beside animal 1, the pivot.
enum Orientation : int32_t { Right = 0, Below = 1, Left = 2, Above = 3 };

// The pair under the player's control: its animals' board positions (float
// board pixels), kinds and orientation.
struct FallingPairRecord {
  float x1, y1, x2, y2;
  int8_t kind1, kind2;
  int32_t orientation;
};
extern FallingPairRecord FallingPair;

// The key repeat of each sideways key: frames until it acts again.
struct MoveRepeatRecord {
  int32_t left, right;
};
extern MoveRepeatRecord MoveRepeat;
// The last fall speed computed without a pinch.
extern float FallSpeed;

// The player's keys for this frame: Left, Right, soft drop, turn.
void ControlPair(void);
// This frame's fall; true when an animal reached the floor.
bool FallPair(void);
// True when the cell under either animal is occupied.
bool TestLanding(void);

// The falling pair, key repeat and fall speed back to their start values.
void ResetPairState(void);
