// The program's entry and its frame loop: start-up, one frame at a time at
// 60 frames per second, and the shutdown. The loop stands above the scenes
// and calls each frame's step of the current one; the values and rules the
// scenes share (the scene, the key press, the fade) are in scene_rules.h.
// Standing above every module, it also holds the one reset of the game's
// program-wide values to their start.
#pragma once

#include <stdint.h>

// The frame pacing: the frame's place in its one-second cycle (1..60 after
// each frame's update) and the millisecond clock when the cycle began.
struct FrameClockRecord {
  int32_t count;
  int32_t baseMs;
};
extern FrameClockRecord FrameClock;
// 1 while the window is shown at half size (Q flips it).
extern int32_t HalfSizeWindow;

// The whole run: start-up, frames until the window is closed or Escape ends
// the loop, shutdown. 0, or -1 when data.bin is missing.
int GameMain(void);
// Start-up up to the first frame: window settings, the data.bin presence
// check, the library start, colours, archive settings, fonts and the two
// loading-screen images. 0, or -1 when data.bin is missing (nothing started).
int GameStartUp(void);
// One frame: keyboard, scene step, fade, present, frame wait, Escape. 1 when
// the loop must end (Escape held at the end of a frame after loading), else 0.
int GameFrame(void);
// Releases every image, sound and font and ends the library.
void GameShutDown(void);
// The step of a frame that runs the current scene's update and drawing;
// also timed on its own by the frame-time tool.
void GameSceneStep(void);

// Puts every program-wide value of the game back to its start value, as at
// process start: the loop's own and each module's reset in turn. For the
// tools and tests that run the game more than once in one process; the
// library's state and the save file named by SetSaveFile stay as they are.
void ResetGameState(void);
