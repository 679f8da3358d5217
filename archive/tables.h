// Reading an archive's tables, for both opens (the file open in archive.h,
// the memory open in memory.h): the archive key from the key string, where
// the stored table block lies, its deciphering and decoding, and the checks
// of what it holds.
//
// The rule: every offset in the tables is checked here, once, when the
// archive opens. The table block must decode to exactly its declared size;
// every name, entry and directory record must lie inside the block; the
// directories must form a tree whose child lists stay inside the file
// table; and every file's stored data must lie inside the archive. An
// archive that fails any check does not open, so every reader after the
// open (the lookups, the finds, the tree walk, the entry streams, the
// image's deciphering) trusts the tables and walks them without checking
// them again. A wrong key string shows as a failed open for the same reason.
#pragma once

#include <stdint.h>

#include "archive/record.h"

// Keeps the first 63 bytes of the key string (null: DefaultKeyString) in
// the archive and derives the archive key from them.
void TakeArchiveKey(Archive* archive, const char* keyString);

// The inputs of BuildFileKeyString for this archive.
void ArchiveKeySource(const Archive* archive, FileKeySource* source);

// Where the stored table block lies in a file or image of size bytes: the
// header's table offset clamped to 0..size, and the bytes from there to the
// end (exactly tableSize for a raw table). -1 when there is nothing to read.
int StoredTableSpan(const ArchiveHeader* header, int64_t size, int64_t* offset, uint64_t* bytes);

// Deciphers (unless noKey) the storedBytes stored table bytes at stored in
// place and decodes them into a new Archive.tableBlock of exactly
// header.tableSize bytes; 0, or ArchiveWrongKey, ArchiveDamaged or
// ArchiveNoMemory with no table block. The stored bytes stay the caller's.
int DecodeTableBlock(Archive* archive, uint8_t* stored, uint64_t storedBytes);

// Walks the decoded tables (see above) with Archive.storedSize as the
// archive's size and sets the table pointers and the root as the current
// directory; 0 or ArchiveDamaged.
int CheckArchiveTables(Archive* archive);
