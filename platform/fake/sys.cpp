// The fake's window, start and end, clock and keyboard. The window is a
// flag that a test closes; the clock is a virtual microsecond count that
// only sleeping, reading the high-resolution count and the test advance; the
// keyboard answers scripted frames. FakeReset lives here and resets every
// module of the fake.
#include <stdio.h>
#include <stdlib.h>

#include <deque>
#include <mutex>
#include <vector>

#include "platform/fake/fake_internal.h"

namespace {

// The microseconds each TimeNowTicks read adds to the clock. A loop that polls the high-resolution
// count therefore moves forward without sleeping.
constexpr uint64_t DefaultTickStep = 50;

struct KeyFrame {
  std::vector<int> held;
};

// Each InputReadKeyboard call takes and drops the front frame here. Once the script is empty,
// heldKeys answers every read.
std::deque<KeyFrame> keyScript;
std::vector<int> heldKeys;

// Virtual microseconds, read by TimeNowMs and TimeNowTicks. Only SysSleep, TimeNowTicks and the
// control calls change it. sleptMs totals only the time slept.
uint64_t clockUs = 0;
uint64_t tickStep = DefaultTickStep;
uint64_t sleptMs = 0;

int windowClosed = 0;
int pumpCount = 0;
int closeAtPump = 0;  // the pump count from which the window is closed; 0 none
int startResult = 0;
int startCount = 0;
int endCount = 0;
int started = 0;
float windowScaleX = 1.0f;
std::u16string windowCaption;
std::vector<FakeErrorBox> errorBoxes;
std::recursive_mutex apiLock;
char mainWindow;  // its address stands for the window while started

}  // namespace

void FakeResetSys() {
  keyScript.clear();
  heldKeys.clear();
  clockUs = 0;
  tickStep = DefaultTickStep;
  sleptMs = 0;
  windowClosed = 0;
  pumpCount = 0;
  closeAtPump = 0;
  startResult = 0;
  startCount = 0;
  endCount = 0;
  started = 0;
  windowScaleX = 1.0f;
  windowCaption.clear();
  errorBoxes.clear();
}

void FakeReset() {
  // Deleters are ensured before any HandleDeleteAll, as in SndDeleteAll. Handles of all four kinds
  // are deleted before the draw, sound and sys records are cleared.
  FakeEnsureDeleters();
  AsyncSetEnabled(0);
  FakeResetLoads();
  HandleDeleteAll(HandleKindImage);
  HandleDeleteAll(HandleKindSound);
  HandleDeleteAll(HandleKindFont);
  HandleDeleteAll(HandleKindFile);
  FakeResetDraw();
  FakeResetSound();
  FakeResetSys();
}

// Window, start and end.

void SysSetScreenMode(int, int, int, int) {}
void SysSetWindowIcon(int) {}
void SysSetWindowed(int) {}
void SysSetWindowCaption(const char16_t* caption) {
  windowCaption = FakeText(caption);
}
void SysApiLock(void) {
  apiLock.lock();
}
void SysApiUnlock(void) {
  apiLock.unlock();
}

// Every call is counted, failed ones too. A non-zero startResult fails before the file layer
// starts. A second start while running answers 0 without starting the layer again.
int SysStart(void) {
  startCount++;
  if (startResult != 0) return -1;
  if (started) return 0;  // already running, as the real library answers
  if (PlatformStartFileLayer() != 0) return -1;
  started = 1;
  return 0;
}

void SysEnd(void) {
  // Every call is counted and pending loads are discarded even when not started. The file layer
  // ends only once per successful start.
  endCount++;
  FakeDiscardLoads();
  if (!started) return;
  started = 0;
  PlatformEndFileLayer();
}

int SysPumpMessages(void) {
  pumpCount++;
  // windowClosed is never reset here, so once set every later pump answers 1. With closeAtPump 8,
  // pumps 6 and 7 answer 0 and pump 8 onward answer 1.
  if (closeAtPump > 0 && pumpCount >= closeAtPump) windowClosed = 1;
  return windowClosed;
}

void SysSleep(int ms) {
  // A zero or negative sleep neither advances the clock nor adds to sleptMs.
  if (ms <= 0) return;
  clockUs += uint64_t(ms) * 1000;
  sleptMs += uint64_t(ms);
}

void* SysMainWindow(void) {
  return started ? &mainWindow : nullptr;
}

void SysSetWindowScale(float xScale, float) {
  windowScaleX = xScale;
}

void SysErrorBox(const char16_t* caption, const char16_t* text) {
  FakeErrorBox box{FakeText(caption), FakeText(text)};
  // Caption and text are kept in UTF-16 for the test. Only the copy printed to standard error is
  // converted to UTF-8.
  std::string head = Utf16ToUtf8(box.caption.data(), int64_t(box.caption.size()));
  std::string body = Utf16ToUtf8(box.text.data(), int64_t(box.text.size()));
  fprintf(stderr, "%s: %s\n", head.c_str(), body.c_str());
  errorBoxes.push_back(std::move(box));
}

void SysExit(int status) {
  FakeNoteExitStatus(status);
  fflush(stdout);
  fflush(stderr);
  exit(status);
}

// Clock.

int32_t TimeNowMs(void) {
  // A clock of 5,000,000 µs answers 5000. The mask keeps 31 bits, so the value wraps after 2^31
  // ms.
  return int32_t((clockUs / 1000) & 0x7FFFFFFF);
}

uint64_t TimeNowTicks(void) {
  // The count before stepping is answered. From 0 with step 50, reads give 0, 50, 100. Ticks are
  // microseconds, matching TimeMsToTicks.
  uint64_t now = clockUs;
  clockUs += tickStep;
  return now;
}

uint64_t TimeMsToTicks(int64_t ms) {
  return uint64_t(ms) * 1000;
}

// Keyboard.

int InputReadKeyboard(uint8_t keys[256]) {
  const std::vector<int>* held = &heldKeys;
  KeyFrame frame;
  if (!keyScript.empty()) {
    frame = std::move(keyScript.front());
    keyScript.pop_front();
    held = &frame.held;
  }
  // All 256 keys are cleared first, so only the chosen set counts. Keys outside 0..255 are
  // skipped.
  for (int i = 0; i < 256; i++) keys[i] = 0;
  for (int key : *held) {
    if (key >= 0 && key < 256) keys[key] = 1;
  }
  return 0;
}

// Control interface.

void FakePushKeyFrame(const std::vector<int>& held) {
  keyScript.push_back(KeyFrame{held});
}
void FakePushKeyFrames(int count, const std::vector<int>& held) {
  for (int i = 0; i < count; i++) keyScript.push_back(KeyFrame{held});
}
void FakeSetHeldKeys(const std::vector<int>& held) {
  heldKeys = held;
}
int FakePendingKeyFrames() {
  return int(keyScript.size());
}

void FakeSetClockUs(uint64_t us) {
  clockUs = us;
}
uint64_t FakeClockUs() {
  return clockUs;
}
void FakeAdvanceUs(uint64_t us) {
  clockUs += us;
}
void FakeSetTickStep(uint64_t us) {
  tickStep = us;
}
uint64_t FakeSleptMs() {
  return sleptMs;
}

void FakeCloseWindow() {
  windowClosed = 1;
}
void FakeCloseWindowAtPump(int n) {
  // The close is relative to the current count, and n below 1 counts as 1. At pumpCount 5, n 3
  // closes at pump 8.
  closeAtPump = pumpCount + (n < 1 ? 1 : n);
}
int FakePumpCount() {
  return pumpCount;
}
void FakeSetStartResult(int result) {
  startResult = result;
}
int FakeStartCount() {
  return startCount;
}
int FakeEndCount() {
  return endCount;
}
float FakeWindowScaleX() {
  return windowScaleX;
}
std::u16string FakeWindowCaption() {
  return windowCaption;
}
std::vector<FakeErrorBox>& FakeErrorBoxes() {
  return errorBoxes;
}
