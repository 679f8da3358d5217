// The program's entry point. It hands the library the program's built-in
// resources (the window icon, read from the archive image compiled into the
// program), then runs GameMain, whose result is the exit status (-1, that
// is 255, when data.bin is missing).
#include <stdint.h>

#include "archive/archive.h"
#include "archive/memory.h"
#include "game/loop.h"
#include "platform/platform.h"

// The built-in archive image (generated at build time).
extern uint8_t BuiltinResourceImage[];
extern const int64_t BuiltinResourceImageSize;

namespace {

constexpr int IconResource = 101;

// Registers the icon with the library; without it the library draws its own.
void RegisterBuiltinResources(void) {
  Archive archive;
  MemFill(&archive, 0, sizeof(archive));
  if (OpenArchiveMemory(&archive, BuiltinResourceImage, BuiltinResourceImageSize, nullptr, nullptr) != 0)
    return;
  int64_t offset = 0;
  uint64_t size = 0;
  if (GetMemoryEntryLocation(&archive, "ZUMBELO.PNG", &offset, &size) == 0 && offset >= 0 &&
      static_cast<uint64_t>(offset) + size <= static_cast<uint64_t>(BuiltinResourceImageSize)) {
    SysSetResource(IconResource, BuiltinResourceImage + offset, static_cast<int64_t>(size));
  }
  CloseArchive(&archive);
}

}  // namespace

int main() {
  RegisterBuiltinResources();
  return GameMain();
}
