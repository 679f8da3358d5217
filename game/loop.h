// The program's entry and its frame loop: start-up, one frame at a time at
// 60 frames per second, and the shutdown. Also the rules every scene shares:
// how a key press is taken and how the white fade hands one scene over to
// the next.
#pragma once

#include <stdint.h>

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
// Two steps of a frame, also timed on their own by the frame-time tool: the
// current scene's update and drawing, and the fade's update and overlay.
void GameSceneStep(void);
void GameFadeStep(void);

// 1 when key went down in this frame and no handler has taken the press yet;
// the press is then taken, so later handlers in the same frame see 0.
int TakeKeyPress(int key);
// Starts the white fade-out (callers start one only while no fade runs).
void StartFadeOut(void);
// 1 in the frame in which a fading-out scene hands over to the next one.
int FadeAtSwitchPoint(void);

// The archive key string as stored in the program: each character minus its
// one-based position, then 0 (generated from the build's key-string setting).
extern const uint16_t ArchiveKeyStringTable[16];
// The key string rebuilt from the table into out (up to 15 units and a NUL).
void BuildArchiveKeyString(char16_t out[16]);
