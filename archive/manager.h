// The archive manager: the one process-wide registry of open archive files
// and the router that decides, for any path the game library opens, whether
// an archive serves it and under which name inside. An archive is opened by
// the first request that names it, shared through a reference count, and
// kept open after its last reference is dropped, so data.bin is read (header,
// key, tables) once per run. The file-access table (routed_table.h), with the
// file layer's start and end beside it, is its only caller; the manager
// knows nothing of the table but the records its handle slots hold.
//
// Routing: the path is made absolute, then each directory on it, from the
// top downwards, is tried as an archive file named after that directory with
// "." and the configured extension; the first that opens serves the path and
// the rest of the path is the name inside. The root itself is never a
// candidate, and the last component (the file name) is never tried. With the
// game in /home/p/zumbelo, "data/se/spout.wav" tries /home.bin,
// /home/p.bin, /home/p/zumbelo.bin, then /home/p/zumbelo/data.bin, which
// serves it as SE/SPOUT.WAV. A one-entry cache of the last archive found lets
// later paths under the same directory skip the walk.
//
// The file system tells case apart, so in the keep-path-case mode (the one
// this program runs in) candidate names keep the path's case as on disk, the
// cache and the slots compare paths exactly, and only the name inside is
// upper-cased; the default extension is then "arc". With the mode off, the
// whole path is upper-cased first and the default extension is "ARC".
//
// The manager's state (the slots and their counts, the router cache, the
// routed-handle table) is read and written only inside ArchiveManager.lock,
// a recursive lock that is statically initialised, so first use from two
// threads at once is safe. The calls nest on one thread: open, locate,
// acquire, close idle archives. Work on the caller's own data runs before
// the lock is taken (the locate makes its path absolute first), and the
// operations on an open routed handle take no lock at all (routed_table.h).
#pragma once

#include <stdint.h>

#include "archive/archive.h"
#include "platform/platform.h"

constexpr int ArchiveSlotCount = 4096;
constexpr int RoutedHandleCount = 32768;
constexpr int RouterPathBytes = 3072;  // absolute paths, candidates, the cache: 1535 units and a terminator
constexpr int RouterPathUnits = RouterPathBytes / 2;
// Every path an archive opens by (at most 1023 units, archive.h) is kept
// whole, so each later request for it finds its slot: a cut path would match
// no request, and each would open the archive again in a further slot.
constexpr int ArchiveSlotPathUnits = ArchivePathUnits;
constexpr int InsideNameBytes = 1536;  // the name inside, in the archive's code page

struct FileHandleRecord;  // routed_table.h

// One open archive.
struct ArchiveSlot {
  int32_t refCount;                     // held by open routed handles and finds; never below 0
  Archive archive;                      // owned; closed when the slot is freed
  char16_t path[ArchiveSlotPathUnits];  // the archive file path it was opened with, whole
};

struct ArchiveManagerRecord {
  int32_t initialised;
  Lock lock;
  int32_t keepPathCase;
  ArchiveSlot* slots[ArchiveSlotCount];          // null = free; the index is the archive's identity
  FileHandleRecord* handles[RoutedHandleCount];  // the routed-handle table (routed_table.h)
  int32_t plainFirst;                            // the file table tries the plain file before the archive
  int32_t archiveCount;                          // non-null slots
  int32_t handleCount;                           // open routed handles
  int32_t cacheSlot;
  char16_t cachePath[RouterPathUnits];  // the candidate that opened: directory prefix, ".", extension
  int32_t cachePrefixBytes;             // byte length of the prefix in cachePath; 0 = empty
};

// Static lifetime; constant-initialised, so it exists before any constructor
// of another module could open a file.
extern ArchiveManagerRecord ArchiveManager;

// 0, or -1 when already initialised (callers take -1 as already done).
int InitArchiveManager(void);

// A slot index holding one reference for the caller, or -1. path is an
// archive file path; hint a slot index to try first, or -1. An archive file
// not open yet that really lies in the game's working folder (the current
// directory saved at the library's start, FileGetStartDir) or below it,
// every link on its path resolved, is used whoever owns it; anywhere else
// only when no other user can have written it nor the link that names it
// (FilePlainTrusted), and any other is refused as if it were not there, so
// the walk passes over a stranger's archive named after a folder above the
// game or lying behind a link that leads out of the game's folder.
int AcquireArchive(const char16_t* path, int hint);

// Drops one reference: 0, or -1 when the slot is empty or holds none. Never
// closes the archive.
int ReleaseArchive(int slot);

// all 0: closes the archives without references; non-zero: closes them all.
void CloseIdleArchives(int all);

// 0 when an archive serves path (any file path, relative or absolute, '/' or
// '\' separators): *slot receives its index with one reference for the
// caller and, when name is given (InsideNameBytes), the name inside in the
// archive's code page. -1 with nothing written and no reference held, also
// when the name inside cannot be converted whole (a character the code page
// lacks, or more than the buffer holds): such a name could name another
// entry, so the caller opens the plain file instead.
int LocateArchive(const char16_t* path, int* slot, void* name);
