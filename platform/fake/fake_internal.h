// What the recording fake's modules share among themselves: the objects
// behind image, sound and font handles, the background-load queue, and the
// reset hook of each module that FakeReset calls. Tests include fake.h only.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/core/internal.h"
#include "platform/fake/fake.h"

// An image handle's object: a loaded image is its own root; a derived image
// names the loaded image it was cut from and its rectangle there.
struct FakeImage {
  int root;
  int x, y, width, height;
  std::u16string path;
};

struct FakeSound {
  std::u16string path;
  int volume;
  int playing;
  int looped;
};

struct FakeFont {
  std::u16string face;
  int size;
  int edge;
};

// Registers the handle deleters once; every entry that creates handles
// calls it first.
void FakeEnsureDeleters();

// The path of a background load still queued for handle (empty when none
// is).
std::u16string FakeQueuedPath(int handle);
// Ends every queued background load as failed and joins the loader threads
// (the library is ending).
void FakeDiscardLoads();

// SysExit tells the loader module the status the process ends with.
void FakeNoteExitStatus(int status);

// A text the fake keeps or records, copied from the caller's; empty for
// none.
inline std::u16string FakeText(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

// Each module back to its state at process start.
void FakeResetDraw();
void FakeResetSound();
void FakeResetLoads();
void FakeResetSys();
