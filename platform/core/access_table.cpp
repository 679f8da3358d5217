// The file-access table: the fourteen operations through which the file
// reader opens, reads and searches every file. The platform's own set serves
// plain files; the archive layer installs its archive-aware set at start.
//
// The plain set's handles are 32-bit values (the table passes them as
// uint32_t): 0xE0000000 plus an index into a table of open PlainFiles, so 0
// is never a handle.
#include <limits.h>

#include "platform/core/private.h"

namespace {

constexpr uint32_t PlainHandleBase = 0xE0000000u;
constexpr int PlainHandleCount = 32768;

PlainFile* plainFiles[PlainHandleCount];
Lock plainLock = LOCK_STATIC_INIT;

PlainFile* PlainOf(uint32_t handle) {
  if ((handle & 0xF0000000u) != PlainHandleBase) return nullptr;
  uint32_t index = handle & 0x0FFFFFFFu;
  if (index >= uint32_t(PlainHandleCount)) return nullptr;
  LockEnter(&plainLock);
  PlainFile* file = plainFiles[index];
  LockLeave(&plainLock);
  return file;
}

uint64_t PlainOpen(const char16_t* path, int32_t cache, int32_t, int32_t background) {
  auto* file = static_cast<PlainFile*>(MemAlloc(sizeof(PlainFile)));
  if (!file) return 0;
  MemFill(file, 0, sizeof(PlainFile));
  file->background = background;
  if (FilePlainOpen(file, path, cache) != 0) {
    MemFree(file);
    return 0;
  }
  LockEnter(&plainLock);
  int index = 0;
  while (index < PlainHandleCount && plainFiles[index]) index++;
  if (index < PlainHandleCount) plainFiles[index] = file;
  LockLeave(&plainLock);
  if (index == PlainHandleCount) {
    FilePlainClose(file);
    return 0;
  }
  return PlainHandleBase + uint32_t(index);
}

int PlainClose(uint32_t handle) {
  if ((handle & 0xF0000000u) != PlainHandleBase) return -1;
  uint32_t index = handle & 0x0FFFFFFFu;
  if (index >= uint32_t(PlainHandleCount)) return -1;
  LockEnter(&plainLock);
  PlainFile* file = plainFiles[index];
  plainFiles[index] = nullptr;
  LockLeave(&plainLock);
  return file ? FilePlainClose(file) : -1;
}

int64_t PlainTell(uint32_t handle) {
  PlainFile* file = PlainOf(handle);
  return file ? FilePlainTell(file) : -1;
}

int PlainSeek(uint32_t handle, int64_t offset, int32_t origin) {
  PlainFile* file = PlainOf(handle);
  return file ? FilePlainSeek(file, offset, origin) : -1;
}

uint64_t PlainRead(void* dst, uint64_t itemSize, uint64_t count, uint32_t handle) {
  PlainFile* file = PlainOf(handle);
  return file ? FilePlainRead(dst, itemSize, count, file) : ~uint64_t(0);
}

int PlainEof(uint32_t handle) {
  PlainFile* file = PlainOf(handle);
  return !file || file->atEnd ? -1 : 0;
}

int PlainIdleCheck(uint32_t handle) {
  return PlainOf(handle) ? 1 : -1;
}
int PlainIsInArchive(uint32_t handle) {
  return PlainOf(handle) ? 0 : -1;
}
int PlainSetCurrentDir(const char16_t* path) {
  return FileSetCurrentDir(path);
}
int PlainGetCurrentDir(char16_t* dst) {
  return FileGetCurrentDir(dst, INT_MAX);
}
int PlainGetCurrentDirSized(char16_t* dst, int64_t bytes) {
  return FileGetCurrentDir(dst, bytes);
}

// Constant-initialised, so the table is in place before any constructor of
// another module could open a file.
constexpr FileAccessTable PlainSet = {
    PlainOpen,
    PlainClose,
    PlainTell,
    PlainSeek,
    PlainRead,
    PlainEof,
    PlainIdleCheck,
    PlainIsInArchive,
    PlainSetCurrentDir,
    PlainGetCurrentDir,
    PlainGetCurrentDirSized,
    FilePlainFindFirst,
    FilePlainFindNext,
    FilePlainFindClose,
};

FileAccessTable installed = PlainSet;
Lock tableLock = LOCK_STATIC_INIT;

}  // namespace

const FileAccessTable FilePlainAccessTable = PlainSet;

void FileSetAccessTable(const FileAccessTable* table) {
  LockEnter(&tableLock);
  installed = table ? *table : FilePlainAccessTable;
  LockLeave(&tableLock);
}

const FileAccessTable* FileGetAccessTable(void) {
  return &installed;
}

FileAccessTable FileCurrentAccessTable(void) {
  LockEnter(&tableLock);
  FileAccessTable table = installed;
  LockLeave(&tableLock);
  return table;
}
