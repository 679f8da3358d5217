// Archives opened from a file, the close of any archive, and the lookups in
// an open archive: its current directory moved along a path, a file's entry
// found by its path inside the archive, and where a file lies in a memory
// archive's image. The file open reads and checks the tables through
// tables.h, as the memory open (memory.h) does, so the lookups walk them
// without checking them again. The close, which undoes either open, and the
// lookups, which wait for a memory archive's background load, sit above
// both opens: memory.h is below this module and never reaches back into it.
#pragma once

#include <stdint.h>

#include "archive/record.h"

constexpr int SearchNameBytes = 1024;  // a path component of at most 1023 bytes

// The lookup form of one path component.
struct SearchName {
  uint8_t name[SearchNameBytes];  // upper-cased (a-z), then zero bytes up to unitCount x 4
  uint16_t checksum;
  uint16_t unitCount;
};

// Opens the archive file at path (UTF-16) into a cleared Archive with the key
// string (raw bytes, NUL-terminated; null: DefaultKeyString), of which the
// first 63 bytes count. An ArchiveOpenResult; after a failure nothing is
// left open or allocated.
int OpenArchiveFile(Archive* archive, const char16_t* path, const char* keyString);

// The same for a file that is the game's own or that no other user can have
// written: one that really lies in ownFolder or below it, every link on its
// path resolved (FilePlainWithin), is opened whoever owns it; any other only
// when no other user can have written it and path is the file itself or a
// link of the user's or root's (FilePlainTrusted). A refused file is
// answered ArchiveCannotRead as soon as it is open, before its header or
// tables are read, so a stranger's file costs no more than an absent one.
// ownFolder null: every file must pass the second test. The archive manager
// opens its archives this way, with the game's folder as ownFolder.
int OpenTrustedArchiveFile(Archive* archive, const char16_t* path, const char* keyString,
                           const char16_t* ownFolder);

// Closes a file or memory archive and clears the record; 0. Harmless on a
// closed (all-zero) record.
int CloseArchive(Archive* archive);

// The SearchName of the path component at name (in Archive.codePage), up to
// the terminator or a separator ('\' or '/'), neither consumed; *consumed
// (when given) receives its length in bytes. 0, or -1 when the component is
// longer than 1023 bytes (the SearchName is then not usable).
int MakeSearchName(const Archive* archive, SearchName* searchName, const void* name, int64_t* consumed);

// Enters the first child directory of the current directory whose name
// matches; 0, or -1 with the current directory unchanged.
int EnterSubdirectory(Archive* archive, const SearchName* searchName);

// Moves the current directory along a path in Archive.codePage: "." stays,
// a lone separator goes to the root, ".." goes up (-1 at the root); any other
// path is walked component by component (an empty component returns to the
// root). out (when given) receives the SearchName of the component at which
// the walk ended. After a failed walk the current directory stays where the
// walk ended. 0 or -1.
int ChangeArchiveDir(Archive* archive, const void* path, SearchName* out);

// The FileEntry of the file at path (in Archive.codePage, components
// separated by '\' or '/'), or null. *outDir (when given) receives the
// DirRecord of the directory that holds it. The current directory is as
// before on return.
const uint8_t* FindFileEntry(Archive* archive, const void* path, const uint8_t** outDir);

// 1 when the name record at nameOffset matches the SearchName.
int NameMatches(const Archive* archive, uint64_t nameOffset, const SearchName* searchName);

// Where the stored bytes of the file at name (raw bytes, components
// separated by '\' or '/') lie in a memory archive's image (memory.h), and
// the file's size. They are the file's contents for a file stored uncoded,
// readable while the archive is open. 0, or -1 when there is no such file.
int GetMemoryEntryLocation(Archive* archive, const char* name, int64_t* offset, uint64_t* size);
