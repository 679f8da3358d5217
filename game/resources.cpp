// The built-in resources (see resources.h). The archive image is generated
// at build time; a program that calls this links the object library
// zumbelo_builtin, which holds it.
#include "game/resources.h"

#include <stdint.h>

#include "archive/archive.h"
#include "archive/memory.h"
#include "platform/platform.h"

// The built-in archive image (generated at build time).
extern uint8_t BuiltinResourceImage[];
extern const int64_t BuiltinResourceImageSize;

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
