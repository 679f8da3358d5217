// Archives opened from a block of memory that holds a whole archive file
// (the image). The table block is decoded into a buffer of its own, checked
// as a file archive's is (see archive.h) against the image's size, and the
// stored files stay in the image: when the archive has a key they are
// deciphered in place at the open and enciphered again by CloseArchive, so
// the image is byte for byte as it was once the archive is closed. A memory
// archive's names are always in code page 932.
//
// The completing half of a background load lives here too; nothing starts
// one, so every wait for it returns at once.
#pragma once

#include <stdint.h>

#include "archive/archive.h"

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

// Where the stored bytes of the file at name (raw bytes, components
// separated by '\' or '/') lie in the image, and the file's size. They are
// the file's contents for a file stored uncoded, readable while the archive
// is open. 0, or -1 when there is no such file.
int GetMemoryEntryLocation(Archive* archive, const char* name, int64_t* offset, uint64_t* size);
