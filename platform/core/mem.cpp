// Memory: the allocator every layer uses, so a failed allocation is a null
// result the caller handles, never an exception.
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

void* MemAlloc(uint64_t size) {
  return malloc(size == 0 ? 1 : size);
}
void MemFree(void* block) {
  free(block);
}
void MemCopy(void* dst, const void* src, uint64_t size) {
  if (size) memcpy(dst, src, size);
}
void MemMove(void* dst, const void* src, uint64_t size) {
  if (size) memmove(dst, src, size);
}
void MemFill(void* dst, int value, uint64_t size) {
  if (size) memset(dst, value, size);
}
