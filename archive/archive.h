// One open archive: its header, its decoded table block, the key that
// deciphered it, the key string every file key is built from, and a current
// directory inside it. This module opens an archive from a file, closes any
// archive (memory archives too, see memory.h), moves the current directory
// and finds a file's entry by its path inside the archive.
//
// The open checks the tables once, whole: the table block decodes to exactly
// its declared size, every name, entry and directory record lies inside the
// block, the directories form a tree whose child lists stay inside the file
// table, and every file's stored data lies inside the archive. An archive
// that fails any check does not open, so lookups, finds and entry streams
// may walk the tables without checking them again. A wrong key string shows
// as a failed open for the same reason.
//
// Records are handed out as pointers to their bytes in the table block; read
// them with ReadFileEntry and ReadDirRecord (archive/format.h).
#pragma once

#include <stdint.h>

#include "archive/cipher.h"
#include "archive/format.h"
#include "platform/platform.h"

constexpr int ArchivePathUnits = 1024;  // Archive.path: 1023 UTF-16 units and a terminator
constexpr int ArchiveKeyStringBytes = 64;
constexpr int SearchNameBytes = 1024;  // a path component of at most 1023 bytes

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

// The lookup form of one path component.
struct SearchName {
  uint8_t name[SearchNameBytes];  // upper-cased (a-z), then zero bytes up to unitCount x 4
  uint16_t checksum;
  uint16_t unitCount;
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
  // The header is cut short, or the tables fail the checks above although
  // the key deciphers their beginning.
  ArchiveDamaged = -4,
  ArchiveNoMemory = -5,
};

// Opens the archive file at path (UTF-16) into a cleared Archive with the key
// string (raw bytes, NUL-terminated; null: DefaultKeyString), of which the
// first 63 bytes count. An ArchiveOpenResult; after a failure nothing is
// left open or allocated.
int OpenArchiveFile(Archive* archive, const char16_t* path, const char* keyString);

// The same for a file no other user can have written, named by a path that
// is the file itself or a link of the user's or root's (FilePlainTrusted):
// any other is answered ArchiveCannotRead as soon as it is open, before its
// header or tables are read, so a stranger's file costs no more than an
// absent one. The archive manager opens this way the archives it finds
// outside the game's folder.
int OpenTrustedArchiveFile(Archive* archive, const char16_t* path, const char* keyString);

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

// The inputs of BuildFileKeyString for this archive.
void ArchiveKeySource(const Archive* archive, FileKeySource* source);

// 1 when the name record at nameOffset matches the SearchName.
int NameMatches(const Archive* archive, uint64_t nameOffset, const SearchName* searchName);

// Waits until a background load of the archive has finished.
void WaitArchiveLoad(Archive* archive);

// Shared by the file and the memory open. TakeArchiveKey keeps the first 63
// bytes of the key string (null: DefaultKeyString) and derives the archive
// key. DecodeTableBlock deciphers (unless noKey) the storedBytes stored table
// bytes at stored in place and decodes them into a new Archive.tableBlock of
// exactly header.tableSize bytes; 0, or ArchiveWrongKey, ArchiveDamaged or
// ArchiveNoMemory with no table block. The stored bytes stay the caller's.
// CheckArchiveTables walks the decoded tables (see above) with
// Archive.storedSize as the archive's size and sets the table pointers and
// the root as the current directory; 0 or ArchiveDamaged.
void TakeArchiveKey(Archive* archive, const char* keyString);
int DecodeTableBlock(Archive* archive, uint8_t* stored, uint64_t storedBytes);
// Where the stored table block lies in a file or image of size bytes: the
// header's table offset clamped to 0..size, and the bytes from there to the
// end (exactly tableSize for a raw table). -1 when there is nothing to read.
int StoredTableSpan(const ArchiveHeader* header, int64_t size, int64_t* offset, uint64_t* bytes);
int CheckArchiveTables(Archive* archive);

// 1 when the LZ stream at src (srcSize bytes) has a readable header that
// declares exactly expected output bytes, no more than its body could make
// (every token takes at least one byte and makes at most LzMaxMatch), so a
// destination of that size may be allocated before the stream is decoded.
int LzDeclares(const uint8_t* src, uint64_t srcSize, uint64_t expected);
