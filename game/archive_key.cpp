// The archive key string rebuilt from its table (see archive_key.h): each
// stored value plus its one-based position, up to the table's 0.
#include "game/archive_key.h"

void BuildArchiveKeyString(char16_t out[16]) {
  int i = 0;
  for (; i < 15 && ArchiveKeyStringTable[i] != 0; i++) {
    out[i] = static_cast<char16_t>(ArchiveKeyStringTable[i] + (i + 1));
  }
  out[i] = 0;
}
