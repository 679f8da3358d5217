// The archive-aware file-access table (see routed_table.h).
#include "archive/routed_table.h"

#include "archive/manager.h"

namespace {

// The record of a routed handle, or null: a wrong tag, an index outside the
// table or a free entry. Handle 0 has the wrong tag.
FileHandleRecord* RecordOf(uint32_t handle) {
  if ((handle & 0xF0000000u) != RoutedHandleTag) return nullptr;
  uint32_t index = handle & 0x0FFFFFFFu;
  if (index >= uint32_t(RoutedHandleCount)) return nullptr;
  return ArchiveManager.handles[index];
}

// The same for the operations on an open handle, which a handle that lost
// its stream at the library's end answers as an invalid one.
FileHandleRecord* ServedRecordOf(uint32_t handle) {
  FileHandleRecord* record = RecordOf(handle);
  return record != nullptr && !record->lost ? record : nullptr;
}

// The entry of the archive that serves path, into the record's stream.
int OpenFromArchive(FileHandleRecord* record, const char16_t* path, int32_t background) {
  char name[InsideNameBytes];
  int slot = -1;
  if (LocateArchive(path, &slot, name) != 0) return -1;
  if (OpenEntryStream(&record->stream, &ArchiveManager.slots[slot]->archive, name, background ? 1 : 0) < 0) {
    ReleaseArchive(slot);
    return -1;
  }
  record->inArchive = 1;
  record->slotIndex = slot;
  return 0;
}

// The plain file at the caller's path as given (relative paths resolve
// against the process's current directory). Only regular files open.
int OpenPlain(FileHandleRecord* record, const char16_t* path, int32_t cache, int32_t background) {
  record->inArchive = 0;
  record->slotIndex = -1;
  auto* file = static_cast<PlainFile*>(MemAlloc(sizeof(PlainFile)));
  if (file == nullptr) return -1;
  MemFill(file, 0, sizeof(PlainFile));
  file->background = background;
  if (FilePlainOpen(file, path, cache) != 0) {
    MemFree(file);
    return -1;
  }
  record->plainFile = file;
  return 0;
}

// The open archive finds, newest first; guarded by the manager's lock.
FindRecord* OpenArchiveFinds = nullptr;

void LinkFind(FindRecord* record) {
  record->previous = nullptr;
  record->next = OpenArchiveFinds;
  if (OpenArchiveFinds != nullptr) OpenArchiveFinds->previous = record;
  OpenArchiveFinds = record;
}

void UnlinkFind(FindRecord* record) {
  if (record->previous != nullptr) {
    record->previous->next = record->next;
  } else {
    OpenArchiveFinds = record->next;
  }
  if (record->next != nullptr) record->next->previous = record->previous;
  record->previous = record->next = nullptr;
}

// The handles and finds still open at the library's end (routed_table.h).
void DetachRoutedHandles(void) {
  LockEnter(&ArchiveManager.lock);
  int left = ArchiveManager.handleCount;
  for (int i = 0; i < RoutedHandleCount && left > 0; i++) {
    FileHandleRecord* record = ArchiveManager.handles[i];
    if (record == nullptr) continue;
    left--;
    if (!record->inArchive) continue;
    record->slotIndex = -1;
    if (EntryStreamNeedsArchive(&record->stream)) {
      DiscardEntryStream(&record->stream);
      record->lost = 1;
    }
  }
  while (OpenArchiveFinds != nullptr) {
    FindRecord* record = OpenArchiveFinds;
    UnlinkFind(record);
    ArchiveFindClose(reinterpret_cast<ArchiveFind*>(record->innerFind));
    record->innerFind = 0;
    record->slotIndex = -1;
  }
  LockLeave(&ArchiveManager.lock);
}

constexpr FileAccessTable RoutedSet = {
    RoutedOpen,
    RoutedClose,
    RoutedTell,
    RoutedSeek,
    RoutedRead,
    RoutedEof,
    RoutedIdleCheck,
    RoutedIsInArchive,
    RoutedSetCurrentDir,
    RoutedGetCurrentDir,
    RoutedGetCurrentDirSized,
    RoutedFindFirst,
    RoutedFindNext,
    RoutedFindClose,
};

}  // namespace

int InstallFileAccessTable(void) {
  FileSetAccessTable(&RoutedSet);
  return 0;
}

uint64_t RoutedOpen(const char16_t* path, int32_t cache, int32_t, int32_t background) {
  if (path == nullptr) return 0;
  LockEnter(&ArchiveManager.lock);
  if (!ArchiveManager.initialised) InitArchiveManager();
  uint64_t result = 0;
  int index = 0;
  if (ArchiveManager.handleCount < RoutedHandleCount) {
    while (index < RoutedHandleCount && ArchiveManager.handles[index] != nullptr) index++;
  } else {
    index = RoutedHandleCount;
  }
  FileHandleRecord* record = nullptr;
  if (index < RoutedHandleCount) {
    record = static_cast<FileHandleRecord*>(MemAlloc(sizeof(FileHandleRecord)));
  }
  if (record != nullptr) {
    MemFill(record, 0, sizeof(FileHandleRecord));
    ArchiveManager.handles[index] = record;
    int opened;
    if (ArchiveManager.plainFirst) {
      opened =
          OpenPlain(record, path, cache, background) == 0 || OpenFromArchive(record, path, background) == 0;
    } else {
      opened =
          OpenFromArchive(record, path, background) == 0 || OpenPlain(record, path, cache, background) == 0;
    }
    if (opened) {
      ArchiveManager.handleCount++;
      result = RoutedHandleTag + uint32_t(index);
    } else {
      ArchiveManager.handles[index] = nullptr;
      MemFree(record);
    }
  }
  LockLeave(&ArchiveManager.lock);
  return result;
}

int RoutedClose(uint32_t handle) {
  LockEnter(&ArchiveManager.lock);
  FileHandleRecord* record = RecordOf(handle);
  if (record == nullptr) {
    LockLeave(&ArchiveManager.lock);
    return -1;
  }
  if (record->inArchive) {
    if (record->slotIndex >= 0) ReleaseArchive(record->slotIndex);
    CloseEntryStream(&record->stream);
  } else {
    FilePlainClose(record->plainFile);
  }
  ArchiveManager.handles[handle & 0x0FFFFFFFu] = nullptr;
  MemFree(record);
  ArchiveManager.handleCount--;
  LockLeave(&ArchiveManager.lock);
  return 0;
}

int64_t RoutedTell(uint32_t handle) {
  FileHandleRecord* record = ServedRecordOf(handle);
  if (record == nullptr) return -1;
  return record->inArchive ? TellEntryStream(&record->stream) : FilePlainTell(record->plainFile);
}

int RoutedSeek(uint32_t handle, int64_t offset, int32_t origin) {
  FileHandleRecord* record = ServedRecordOf(handle);
  if (record == nullptr) return -1;
  if (!record->inArchive) return FilePlainSeek(record->plainFile, offset, origin);
  return SeekEntryStream(&record->stream, offset, origin == 1 || origin == 2 ? origin : 0);
}

uint64_t RoutedRead(void* dst, uint64_t itemSize, uint64_t count, uint32_t handle) {
  FileHandleRecord* record = ServedRecordOf(handle);
  if (record == nullptr) return ~uint64_t(0);
  if (itemSize == 0 || count == 0 || dst == nullptr) return 0;
  if (!record->inArchive) return FilePlainRead(dst, itemSize, count, record->plainFile);
  uint64_t length;
  if (__builtin_mul_overflow(itemSize, count, &length)) length = ~uint64_t(0);
  int64_t copied = ReadEntryStream(&record->stream, dst, length);
  return copied > 0 ? uint64_t(copied) / itemSize : 0;
}

int RoutedEof(uint32_t handle) {
  FileHandleRecord* record = ServedRecordOf(handle);
  if (record == nullptr) return -1;
  int atEnd = record->inArchive ? EntryStreamAtEnd(&record->stream) : record->plainFile->atEnd;
  return atEnd ? -1 : 0;
}

int RoutedIdleCheck(uint32_t handle) {
  FileHandleRecord* record = ServedRecordOf(handle);
  if (record == nullptr) return -1;
  // Plain files never have a read-ahead running here.
  return record->inArchive ? CompleteEntryStream(&record->stream) : 1;
}

int RoutedIsInArchive(uint32_t handle) {
  FileHandleRecord* record = ServedRecordOf(handle);
  if (record == nullptr) return -1;
  return record->inArchive ? 1 : 0;
}

int RoutedSetCurrentDir(const char16_t* path) {
  // Passed whole: a directory cut to fit a buffer would be another one.
  if (path == nullptr) return -1;
  return FileSetCurrentDir(path);
}

int RoutedGetCurrentDir(char16_t* dst) {
  // The slot has no size: its callers give a path buffer of the library's
  // bound, which is all it ever fills.
  return FileGetCurrentDir(dst, RouterPathBytes);
}

int RoutedGetCurrentDirSized(char16_t* dst, int64_t bytes) {
  return FileGetCurrentDir(dst, bytes);
}

intptr_t RoutedFindFirst(const char16_t* pattern, FindInfo* info) {
  if (pattern == nullptr) return -1;
  auto* record = static_cast<FindRecord*>(MemAlloc(sizeof(FindRecord)));
  if (record == nullptr) return -1;
  MemFill(record, 0, sizeof(FindRecord));
  // Held through the archive find, which moves the shared archive's current
  // directory while it runs.
  LockEnter(&ArchiveManager.lock);
  char name[InsideNameBytes];
  int slot = -1;
  intptr_t inner = -1;
  if (LocateArchive(pattern, &slot, name) == 0) {
    record->inArchive = 1;
    record->slotIndex = slot;
    ArchiveFind* find = ArchiveFindFirst(&ArchiveManager.slots[slot]->archive, name, info);
    if (find != nullptr) {
      inner = reinterpret_cast<intptr_t>(find);
      record->innerFind = inner;
      LinkFind(record);
    } else {
      ReleaseArchive(slot);
    }
  } else {
    record->inArchive = 0;
    record->slotIndex = -1;
    inner = FilePlainFindFirst(pattern, info);
    record->innerFind = inner;
  }
  LockLeave(&ArchiveManager.lock);
  if (inner == -1) {
    MemFree(record);
    return -1;
  }
  return reinterpret_cast<intptr_t>(record);
}

int RoutedFindNext(intptr_t find, FindInfo* info) {
  if (find == -1 || find == 0) return -1;
  auto* record = reinterpret_cast<FindRecord*>(find);
  if (!record->inArchive) return FilePlainFindNext(record->innerFind, info);
  if (record->slotIndex < 0) return -1;  // detached at the library's end
  auto* inner = reinterpret_cast<ArchiveFind*>(record->innerFind);
  if (ArchiveFindNext(inner, info) != 0) return -1;
  inner->position++;
  return 0;
}

int RoutedFindClose(intptr_t find) {
  if (find == -1 || find == 0) return -1;
  auto* record = reinterpret_cast<FindRecord*>(find);
  int result = 0;
  if (record->inArchive) {
    LockEnter(&ArchiveManager.lock);
    if (record->slotIndex < 0) {
      result = -1;
    } else {
      UnlinkFind(record);
      ArchiveFindClose(reinterpret_cast<ArchiveFind*>(record->innerFind));
      ReleaseArchive(record->slotIndex);
    }
    LockLeave(&ArchiveManager.lock);
  } else {
    FilePlainFindClose(record->innerFind);
  }
  MemFree(record);
  return result;
}

int ArchiveLayerStart(void) {
  InitArchiveManager();
  InstallFileAccessTable();
  return 0;
}

void ArchiveLayerEnd(void) {
  LockEnter(&ArchiveManager.lock);
  if (ArchiveManager.initialised) {
    CloseIdleArchives(1);
    DetachRoutedHandles();
    ArchiveManager.initialised = 0;
  }
  // The lock is static and the table stays installed, so it is not
  // destroyed: an open after the end initialises the manager again.
  LockLeave(&ArchiveManager.lock);
}
