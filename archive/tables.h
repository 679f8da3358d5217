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

// Reads the stored table block of an archive of size bytes, from
// Archive.file when it is set, else from Archive.image, whose header, noKey
// and codePage are set already; deciphers and decodes it into a new
// Archive.tableBlock and checks the tables (see above). Then sets the table
// pointers, with the root as the current directory, and answers 0. Else an
// ArchiveOpenResult, with no table block left.
int ReadArchiveTables(Archive* archive, int64_t size);
