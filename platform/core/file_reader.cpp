// The file reader: library file handles (kind HandleKindFile) over the
// installed file-access table, and the whole-file loader the image and sound
// loaders use. Each handle keeps the table it was opened through, so a later
// change of table never sends its reads or its close elsewhere.
#include "platform/core/private.h"

namespace {

constexpr int64_t MaxWholeFile = int64_t(1) << 30;

struct FileRecord {
  FileAccessTable table;
  uint32_t routed;
};

void DeleteFile(int, void* object) {
  auto* record = static_cast<FileRecord*>(object);
  if (!record) return;
  if (record->table.close) record->table.close(record->routed);
  MemFree(record);
}

FileRecord* RecordOf(int handle) {
  return static_cast<FileRecord*>(HandleObject(handle, HandleKindFile));
}

}  // namespace

int FileOpen(const char16_t* path, int background) {
  // Every open asks for no caching and no background read-ahead.
  (void)background;
  if (!path) return 0;
  HandleSetDeleter(HandleKindFile, DeleteFile);
  FileAccessTable table = FileCurrentAccessTable();
  if (!table.open) return 0;
  uint64_t routed = table.open(path, 0, 1, 0);
  if (routed == 0) return 0;
  auto* record = static_cast<FileRecord*>(MemAlloc(sizeof(FileRecord)));
  int handle = record ? HandleCreate(HandleKindFile, record, HandleReady) : -1;
  if (handle == -1) {
    if (table.close) table.close(uint32_t(routed));
    MemFree(record);
    return 0;
  }
  *record = {table, uint32_t(routed)};
  return handle;
}

int64_t FileRead(void* dst, int64_t size, int handle) {
  FileRecord* record = RecordOf(handle);
  if (!record || !dst || size <= 0 || !record->table.read) return 0;
  uint64_t got = record->table.read(dst, 1, uint64_t(size), record->routed);
  return got > uint64_t(size) ? 0 : int64_t(got);
}

int64_t FileReadBytes(void* dst, int64_t size, int handle) {
  return FileRead(dst, size, handle);
}

int FileSeek(int handle, int64_t offset) {
  FileRecord* record = RecordOf(handle);
  if (!record || !record->table.seek) return -1;
  return record->table.seek(record->routed, offset, 0) == 0 ? 0 : -1;
}

int64_t FileTell(int handle) {
  FileRecord* record = RecordOf(handle);
  if (!record || !record->table.tell) return -1;
  return record->table.tell(record->routed);
}

int64_t FileSize(int handle) {
  FileRecord* record = RecordOf(handle);
  if (!record || !record->table.tell || !record->table.seek) return -1;
  const FileAccessTable& table = record->table;
  int64_t position = table.tell(record->routed);
  if (position < 0 || table.seek(record->routed, 0, 2) != 0) return -1;
  int64_t size = table.tell(record->routed);
  table.seek(record->routed, position, 0);
  return size;
}

int FileAtEnd(int handle) {
  // An invalid handle counts as at its end, so a read loop over it stops.
  int64_t position = FileTell(handle);
  int64_t size = FileSize(handle);
  if (position < 0 || size < 0) return 1;
  return position >= size ? 1 : 0;
}

int FileLoadWhole(const char16_t* path, uint8_t** data, int64_t* size) {
  if (data) *data = nullptr;
  if (size) *size = 0;
  if (!path || !data || !size) return -1;
  FileAccessTable table = FileCurrentAccessTable();
  if (!table.open || !table.close || !table.seek || !table.tell || !table.read) return -1;
  uint64_t opened = table.open(path, 0, 1, 0);
  if (opened == 0) return -1;
  uint32_t handle = uint32_t(opened);
  int64_t length = -1;
  if (table.seek(handle, 0, 2) == 0) length = table.tell(handle);
  if (length < 0 || length > MaxWholeFile || table.seek(handle, 0, 0) != 0) {
    table.close(handle);
    return -1;
  }
  auto* block = static_cast<uint8_t*>(MemAlloc(uint64_t(length)));
  if (!block) {
    table.close(handle);
    return -1;
  }
  // One read of the whole size as a single item; a file that came up short
  // is a failure rather than a block with undefined bytes.
  uint64_t items = length > 0 ? table.read(block, uint64_t(length), 1, handle) : 1;
  table.close(handle);
  if (items != 1) {
    MemFree(block);
    return -1;
  }
  *data = block;
  *size = length;
  return 0;
}
