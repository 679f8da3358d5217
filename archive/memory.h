// Archives opened from a block of memory that holds a whole archive file
// (the image). The table block is decoded into a buffer of its own, checked
// as a file archive's is (see archive.h) against the image's size, and the
// stored files stay in the image: when the archive has a key they are
// deciphered in place at the open and enciphered again by CloseArchive, so
// the image is byte for byte as it was once the archive is closed. A memory
// archive's names are always in code page 932.
//
// The completing half of a background load lives here too; nothing starts
// one, so every wait for it returns at once. This module reads only the
// tables module (tables.h) below it: the close (CloseArchive) and the
// lookups, which find where a file lies in the image, sit above it in
// archive.h.
#pragma once

#include <stdint.h>

#include "archive/record.h"

// Opens the image (size bytes, kept alive and unmoved by the caller until
// CloseArchive) into a cleared Archive with the key string (null:
// DefaultKeyString) and an optional path (UTF-16; only kept). An
// ArchiveOpenResult (archive.h); after a failure the Archive is cleared and
// the image unchanged. A null image, or an Archive open already, answers
// ArchiveCannotRead.
int OpenArchiveMemory(Archive* archive, uint8_t* image, int64_t size, const char* keyString,
                      const char16_t* path);

// XORs every stored file below dir (a DirRecord of the archive) in the image
// with its own file key, so it deciphers and enciphers alike; scratch holds
// FileKeyStringBufferSize bytes. 0, or -1 when the archive is not a memory
// archive or has no key.
int XorMemoryImageFiles(Archive* archive, const uint8_t* dir, uint8_t* scratch);

// 1 when no background load is in flight (any more), 0 while one runs.
int FinishBackgroundArchiveLoad(Archive* archive);

// Waits until a background load of the archive has finished: every lookup
// and entry stream first waits so.
void WaitArchiveLoad(Archive* archive);
