// Fuzz target: opens the input as an in-memory archive and, when it opens,
// walks it (walk_archive.h: every file read, looked up and opened by its
// path, every directory listed), closes it and checks that the image is
// byte for byte as it was. A damaged image must fail the open or read
// without touching memory outside its buffers.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "archive/archive.h"
#include "archive/memory.h"
#include "fuzz/walk_archive.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int ready = CharInitCodes();
  (void)ready;
  std::vector<uint8_t> image(data, data + size);
  Archive archive = {};
  if (OpenArchiveMemory(&archive, image.data(), (int64_t)image.size(), nullptr, nullptr) != 0) {
    if (size > 0 && memcmp(image.data(), data, size) != 0) abort();
    return 0;
  }
  fuzzwalk::WalkArchive(&archive);
  CloseArchive(&archive);
  if (size > 0 && memcmp(image.data(), data, size) != 0) abort();
  return 0;
}
