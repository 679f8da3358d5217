// Sounds for the tests on the recording fake: a handle over a small file of
// the test's own, so that what is played with it is recorded.
#pragma once

#include <stdio.h>

#include "platform/platform.h"

// Writes a small file at path and loads it as a sound: its handle.
inline int LoadSound(const char* path) {
  FILE* file = fopen(path, "wb");
  fputs("RIFF", file);
  fclose(file);
  char16_t name[64] = {};
  for (int i = 0; path[i]; i++) name[i] = static_cast<char16_t>(path[i]);
  return SndLoad(name);
}
