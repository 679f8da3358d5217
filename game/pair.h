// The falling pair: the player's keys (sideways moves with key repeat, soft
// drop, turns about animal 1 with their kicks), the fall by game mode and
// spouts, and the landing test. The play phases call these once per frame.
#pragma once

// The player's keys for this frame: Left, Right, soft drop, turn.
void ControlPair(void);
// This frame's fall; true when an animal reached the floor.
bool FallPair(void);
// True when the cell under either animal is occupied.
bool TestLanding(void);
