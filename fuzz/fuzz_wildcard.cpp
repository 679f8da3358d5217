// Fuzz target: the input is a name and a pattern separated by the first
// zero byte, matched in code page 932, UTF-8 and UTF-16. Besides staying
// inside its strings, a name free of stars and question marks must match
// itself.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "archive/archive.h"
#include "archive/archive_find.h"
#include "platform/platform.h"

namespace {

int HasWildcard(const Archive* archive, const std::vector<uint8_t>& text) {
  return StrFindChar(archive->codePage, text.data(), '*') != nullptr ||
         StrFindChar(archive->codePage, text.data(), '?') != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int ready = CharInitCodes();
  (void)ready;
  size_t split = 0;
  while (split < size && data[split] != 0) split++;
  // Each string gets four zero bytes after it, a terminator in every code
  // page.
  std::vector<uint8_t> name(data, data + split), pattern;
  if (split < size) pattern.assign(data + split + 1, data + size);
  name.insert(name.end(), 4, 0);
  pattern.insert(pattern.end(), 4, 0);
  for (uint32_t cp : {932u, 65001u, 1200u}) {
    Archive archive = {};
    archive.codePage = cp;
    MatchWildcard(&archive, name.data(), pattern.data());
    if (!HasWildcard(&archive, name) && MatchWildcard(&archive, name.data(), name.data()) != 0) abort();
  }
  return 0;
}
