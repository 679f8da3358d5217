// What every scene of the game shares, as the frame loop fixes it: the
// screen, the current scene, the keyboard state and how a key press is
// taken, the white fade on which one scene hands over to the next, the
// interface fonts and colours, the music volume, and the play screen's shown
// high score and pinch blink. It stands below the scenes: the menus, the
// play phases and the falling pair take their presses and start and watch
// the fade here, and the frame loop (loop.h) runs the fade's step once a
// frame, after the scene's own. All of it belongs to the game thread and is
// zero at process start unless a value is given.
#pragma once

#include <stdint.h>

// The screen the game draws on, in pixels.
constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 720;

enum Scene : int32_t { Boot = 0, Loading = 1, Menus = 2, Play = 3, Quitting = 4 };
extern int32_t CurrentScene;

// The keys of the game, by scan code.
enum : int {
  KeyEscape = 0x01,
  KeyTab = 0x0F,
  KeyQ = 0x10,
  KeyP = 0x19,
  KeyEnter = 0x1C,
  KeyA = 0x1E,
  KeyS = 0x1F,
  KeyZ = 0x2C,
  KeyX = 0x2D,
  KeyUp = 0xC8,
  KeyLeft = 0xCB,
  KeyRight = 0xCD,
  KeyDown = 0xD0,
};

// down: 1 while the key is held in this frame (read at the top of every
// frame); previous: the frame before's, or 1 once a press was taken.
struct KeyboardStateRecord {
  uint8_t down[256];
  int32_t previous[256];
};
extern KeyboardStateRecord KeyboardState;

enum FadeMode : int32_t { FadeNone = 0, FadeOut = 1, FadeIn = 2, FadeEnding = 3 };
struct FadeRecord {
  int32_t mode;
  int32_t alpha;
};
extern FadeRecord Fade;

// The interface fonts and colours, made once by the start-up.
extern int BigFont, MediumFont, SmallFont;
extern uint32_t TextColor, HighlightColor, FadeColor;

// The volume of both music handles, 0..255.
extern int32_t MusicVolume;

// The high score the play screen shows, and the highest score the game
// keeps (sixteen decimal digits).
extern int64_t ShownHighScore;
constexpr int64_t ScoreCap = 9999999999999999LL;
// The blink counter of the pinch warning, 0..60.
extern int32_t PinchBlink;

// Puts every value above back to its start value.
void ResetSceneState(void);

// 1 when key went down in this frame and no handler has taken the press yet;
// the press is then taken, so later handlers in the same frame see 0.
int TakeKeyPress(int key);
// Starts the white fade-out (callers start one only while no fade runs).
void StartFadeOut(void);
// 1 in the frame in which a fading-out scene hands over to the next one.
int FadeAtSwitchPoint(void);
// One frame of the fade: its alpha rises to full white, then falls to
// nothing, each frame's overlay drawn over the whole screen; a last frame
// without overlay ends it. Nothing while no fade runs.
void StepFade(void);
