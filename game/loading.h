// The loading screen: the Boot frame issues the background loads of every
// texture, music file and sound effect; each Loading frame ends the program
// if one of them failed, and otherwise draws the progress bar with the
// runner and wait picture riding on its end and the percentage. The first
// frame that ends with nothing pending reads the save file, sets the music
// volume and opens the title screen.
#pragma once

#include <stdint.h>

// The loading screen's two pictures, loaded by the start-up: the runner and
// the wait picture.
extern int RunnerImage, WaitImage;

// The bar: the loads pending when they were issued, the length it heads for
// and the length drawn, in pixels.
struct LoadingProgressRecord {
  int32_t total;
  float target;
  float shown;
};
extern LoadingProgressRecord LoadingProgress;
// The runner: the step counts up without bound (the frame drawn is the step
// modulo 6); the tick runs 0, 1, 2 between steps.
extern uint32_t LoadingRunnerStep;
extern int32_t LoadingRunnerTick;

// The step of scene Boot.
void BeginAssetLoads(void);
// The step of scene Loading; does not return when a load failed.
void UpdateLoadingScreen(void);

// Every value above back to its start value.
void ResetLoadingState(void);
