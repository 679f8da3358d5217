// The recording fake of the game library: the same interface as the SDL
// layer (platform/platform.h), linked into tests in its place. It draws
// nothing: every draw call is recorded with the blend and clip in effect;
// keyboard frames come from a script; the clock is virtual (sleeping and
// reading the high-resolution count advance it); sounds record their plays,
// stops and volumes. Images and sounds are still read through the real file
// reader (so the archive layer serves them as in the game), and PNGs are
// really decoded, so sizes and failures are those of the real files.
//
// Tests drive it through the functions below. Call FakeReset() first in
// every test.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

enum FakeOp {
  FakeOpClear,
  FakeOpFillRect,
  FakeOpSetBlend,
  FakeOpSetClip,
  FakeOpDrawImage,
  FakeOpDrawImagePart,
  FakeOpDrawImageScaled,
  FakeOpDrawText,  // FontDrawText and FontDrawFormat (text holds the formatted result)
  FakeOpPresent,
};

struct FakeDrawCall {
  int op;
  // FillRect and SetClip: the rectangle (x, y)-(x2, y2). Image draws: the
  // position (top-left, or the centre for DrawImageScaled). Text: top-left.
  int x, y, x2, y2;
  // DrawImagePart: the source rectangle.
  int srcX, srcY, width, height;
  float scale, angle;
  uint32_t colour;
  int blend, blendParam;  // in effect for this draw (SetBlend: the new values)
  int image;              // the handle drawn
  // The loaded image the drawn handle belongs to, and the drawn handle's
  // rectangle in it (a derived image's rectangle; the whole image otherwise).
  int rootImage;
  int rootX, rootY, rootWidth, rootHeight;
  int transparent;  // DrawImage's flag
  int font;
  std::u16string text;
  // The clip rectangle in effect for this draw (the whole screen at first).
  int clipX1, clipY1, clipX2, clipY2;
};

// Draw calls since the last FakeReset or FakeClearDrawCalls.
std::vector<FakeDrawCall>& FakeDrawCalls();
void FakeClearDrawCalls();

// The texts handed to FontWarmTexts since the last FakeReset, in order,
// each time it was handed over (the real layer passes over a text it
// keeps or warms already; the fake records it again).
struct FakeWarmedText {
  std::u16string text;
  int font;
};
std::vector<FakeWarmedText>& FakeWarmedTexts();

enum FakeSoundOp { FakeSndPlay, FakeSndStop, FakeSndSetVolume };
struct FakeSoundEvent {
  int op;
  int sound;
  int playType;
  int fromStart;
  int volume;
};
std::vector<FakeSoundEvent>& FakeSoundEvents();
void FakeClearSoundEvents();
// The path an image or sound handle was loaded from (empty for none).
std::u16string FakeImagePath(int image);
std::u16string FakeSoundPath(int sound);
// The current volume of a sound (255 after loading).
int FakeSoundVolume(int sound);
// Makes a playing sound end, as if it had run out (looped sounds never do).
void FakeSoundFinish(int sound);

// Keyboard. Each InputReadKeyboard takes the next scripted frame; when the
// script is used up it answers the held state set by FakeSetHeldKeys (all
// keys up by default).
void FakePushKeyFrame(const std::vector<int>& heldKeys);
void FakePushKeyFrames(int count, const std::vector<int>& heldKeys);
void FakeSetHeldKeys(const std::vector<int>& heldKeys);
int FakePendingKeyFrames();

// Virtual clock, in microseconds. TimeNowMs is the clock in milliseconds with
// the top bit cleared; TimeNowTicks the microseconds; TimeMsToTicks(ms) is
// ms * 1000; SysSleep(ms) advances the clock by ms; every TimeNowTicks read
// advances it by the tick step (default 50 us), so spinning waits end.
void FakeSetClockUs(uint64_t us);
uint64_t FakeClockUs();
void FakeAdvanceUs(uint64_t us);
void FakeSetTickStep(uint64_t us);
// Total milliseconds slept through SysSleep.
uint64_t FakeSleptMs();

// Window and start. SysPumpMessages answers non-zero once the window is
// closed: at once after FakeCloseWindow, or from the n-th pump on after
// FakeCloseWindowAtPump(n) (1 = the next pump).
void FakeCloseWindow();
void FakeCloseWindowAtPump(int n);
int FakePumpCount();
// The result SysStart answers (0 by default; -1 simulates a failed start).
void FakeSetStartResult(int result);
int FakeStartCount();
int FakeEndCount();
float FakeWindowScaleX();
std::u16string FakeWindowCaption();

struct FakeErrorBox {
  std::u16string caption;
  std::u16string text;
};
// Error boxes shown (SysErrorBox), in order.
std::vector<FakeErrorBox>& FakeErrorBoxes();

// Background loading. Automatic by default: a background load completes when
// it is issued. In manual mode loads stay pending until completed here, in
// the order they were issued. Pending loads wait on the core's loader threads
// (which stop once none waits); the pending count and handle states are the
// core's. A death test that forks while loads wait can still exit, but only
// the threadsafe death-test style lets its child complete loads.
void FakeAsyncSetManual(int manual);
// Completes the oldest pending load and returns once its handle is ready or
// failed; 0, or -1 when none is pending.
int FakeAsyncCompleteNext();
void FakeAsyncCompleteAll();
// Completes the oldest pending load inside the n-th draw call from now (1:
// the next), as a loader thread that finishes while the game draws a frame;
// 0 takes the request back.
void FakeAsyncCompleteNextAtDraw(int n);

// Fonts: FontTextWidth counts size / 2 pixels for each code unit below 0x80
// and size pixels for every other unit; the edge adds nothing.
int FakeFontSize(int font);
int FakeFontEdge(int font);

// Writes a PNG of the size (every pixel the colour, 0xRRGGBBAA) for test
// fixtures; 0 or -1. The file is renamed into place, so tests running at once
// in one folder never see it half written.
int FakeWritePng(const char* path, int width, int height, uint32_t rgba);

// Back to the state at process start: handles deleted, records, script,
// clock (0), window and start state, manual mode off, file layer hooks kept.
void FakeReset();
