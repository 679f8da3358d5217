// Loads of images and sounds: what the image and sound modules share to
// issue one. A load record keeps its own copy of the path, and its job goes
// to the core's loader pool for a new handle of the kind, in the background
// while background loading is on, else at once.
#include "platform/sdl/sdl_internal.h"

char16_t* SdlCopyPath(const char16_t* path) {
  int64_t bytes = StrLength(WideEncoding, path) + 2;
  char16_t* copy = static_cast<char16_t*>(MemAlloc(uint64_t(bytes)));
  if (copy) MemCopy(copy, path, uint64_t(bytes));
  return copy;
}

int SdlSubmitLoad(int kind, AsyncJob job) {
  int handle = HandleCreate(kind, nullptr, HandleLoading);
  if (handle == -1) {
    job.discard(job.ctx);
    return -1;
  }
  int background = AsyncIsEnabled();
  AsyncSubmit(handle, job);
  // A load made at once that failed leaves no handle behind.
  if (!background && HandleGetState(handle) != HandleReady) {
    HandleRelease(handle);
    return -1;
  }
  return handle;
}
