// Helpers the core's own modules share with each other; the backends use
// internal.h, the game and the archive layer platform.h.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/core/internal.h"

// The pool forgets a load whose handle was deleted: a queued load is
// discarded at once, a running or finished one when it comes back.
void AsyncHandleGone(int handle);

// A path between UTF-16 and its bytes on disk (utf.cpp says what comes back
// unchanged). PathToNarrow answers false, with *out empty, for an empty path
// or one that holds a lone surrogate that stands for no byte.
bool PathToNarrow(const char16_t* path, std::string* out);
std::u16string PathToWide(const char* path);
// Stores UTF-16 text with its terminator when it fits into bytes (a path
// just converted, say); else stores an empty text (when one unit fits) and
// answers -1. 0 when stored.
int StoreBounded(const std::u16string& text, char16_t* out, int64_t bytes);

// A copy of the installed file-access table, taken under its lock so loader
// threads never see a table half written.
FileAccessTable FileCurrentAccessTable(void);

// Stores the outcome of a background load in its handle. When the handle was
// deleted meanwhile, the object is handed to its kind's deleter instead.
void HandleFinishLoad(int handle, void* object);
