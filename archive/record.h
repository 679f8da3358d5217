// The Archive record: one open archive, whether opened from a file
// (archive.h) or from an image in memory (memory.h). It holds a copy of the
// header, the decoded table block with pointers to its three tables, the
// key that deciphered it and the key string every file key is built from,
// the current directory of the lookups, and the file or image it came from.
// An open archive holds pointers only into its own table block and image,
// never into itself, so its owner may move it after the open. The opens fill
// it through tables.h, which checks its tables; everything above reads it.
//
// Records in the tables are handed out as pointers to their bytes in the
// table block; read them with ReadFileEntry and ReadDirRecord (layout.h).
#pragma once

#include <stdint.h>

#include "archive/cipher.h"
#include "archive/layout.h"
#include "platform/platform.h"

constexpr int ArchivePathUnits = 1024;  // Archive.path: 1023 UTF-16 units and a terminator
constexpr int ArchiveKeyStringBytes = 64;

struct Archive {
  ArchiveHeader header;
  uint32_t codePage;    // of every stored name and every name looked up
  PlainFile* file;      // the archive file; null for a memory archive
  uint8_t* image;       // a memory archive's image; null for a file archive
  uint8_t* tableBlock;  // header.tableSize bytes
  const uint8_t* fileTable;
  const uint8_t* dirTable;  // the root DirRecord
  const uint8_t* nameTable;
  const uint8_t* currentDir;
  char16_t path[ArchivePathUnits];
  uint8_t noKey;
  uint8_t key[ArchiveKeySize];
  uint8_t keyString[ArchiveKeyStringBytes];
  uint64_t keyStringLength;  // 0..63
  uint32_t fromMemory;
  uint32_t imageSupplied;
  uint64_t imageSize;
  uint32_t freeImageAtClose;
  uint32_t imageEnciphered;
  uint32_t backgroundLoad;
  PlainFile* backgroundFile;
  uint64_t storedSize;  // the archive file's or image's size, which every stored file lies within
};

// What the opens answer: 0, or a negative code that says why the archive
// did not open (callers that only need to know whether it opened test for a
// negative result).
enum ArchiveOpenResult {
  ArchiveOpened = 0,
  // The file cannot be opened or read, its path is longer than Archive.path
  // holds, or the record is open already. When the system refused the open
  // or a read, errno holds its reason.
  ArchiveCannotRead = -1,
  ArchiveNotAnArchive = -2,  // fewer than 4 bytes, or another magic or version
  // The archive is enciphered and its table block, deciphered with this key,
  // does not begin as a table block does: it was packed with another key,
  // or the first bytes of its table are damaged or cut off.
  ArchiveWrongKey = -3,
  // The header is cut short, or the tables fail the checks (tables.h)
  // although the key deciphers their beginning.
  ArchiveDamaged = -4,
  ArchiveNoMemory = -5,
};
