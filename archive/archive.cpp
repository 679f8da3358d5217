// Opening file archives, closing archives and the lookups by path through
// the directories (see archive.h). A lookup scans one directory's children
// per path component; each candidate is rejected on its unit count or
// checksum before any name byte is compared, and the stored upper-cased
// copy of the name is compared as it is.
#include "archive/archive.h"

#include <string.h>

#include "archive/memory.h"
#include "archive/tables.h"

namespace {

// A memory archive's name converted to its code page.
constexpr int64_t MemoryNameBufferBytes = 4096;

int IsSeparator(uint32_t value) {
  return value == '\\' || value == '/';
}

// The child of the current directory that matches, of the kind wanted
// (directory 1: only directories; 0: only files), or null.
const uint8_t* ScanDirectory(const Archive* archive, const uint8_t* dir, const SearchName* searchName,
                             int directory) {
  uint64_t count = LoadLe64(dir + 16);
  const uint8_t* entry = archive->fileTable + LoadLe64(dir + 24);
  for (uint64_t i = 0; i < count; i++, entry += FileEntrySize) {
    int isDirectory = (LoadLe64(entry + 8) & DirectoryAttribute) != 0;
    if (isDirectory != directory) continue;
    if (NameMatches(archive, LoadLe64(entry), searchName)) return entry;
  }
  return nullptr;
}

// Walks a path of several components as ChangeArchiveDir does; *end
// receives the offset just past the component at which the walk ended.
// -2 when a component does not fit in a SearchName.
int WalkPath(Archive* archive, const uint8_t* path, SearchName* last, uint64_t* end) {
  uint32_t cp = archive->codePage;
  uint64_t offset = 0;
  for (;;) {
    int64_t length = 0;
    if (MakeSearchName(archive, last, path + offset, &length) != 0) return -2;
    int bytes = 0;
    CharRead(path + offset + length, cp, &bytes);
    *end = offset + (uint64_t)length;
    if (length == 0 && bytes != 0) {
      archive->currentDir = archive->dirTable;
    } else if (EnterSubdirectory(archive, last) != 0) {
      return -1;
    }
    if (bytes == 0) return 0;
    offset += (uint64_t)length + (uint64_t)bytes;
    int next = 0;
    CharRead(path + offset, cp, &next);
    if (next == 0) return 0;
  }
}

}  // namespace

namespace {

// OpenArchiveFile; with trustedOnly set, a file outside ownFolder (when
// given) that another user can have written, or one reached through a
// stranger's link, is answered as one that cannot be read as soon as it is
// open, before any of it is read or decoded.
int OpenFile(Archive* archive, const char16_t* path, const char* keyString, int trustedOnly,
             const char16_t* ownFolder) {
  if (archive->file != nullptr || archive->image != nullptr) return ArchiveCannotRead;
  if (path == nullptr) return ArchiveCannotRead;
  uint64_t units = 0;
  while (path[units] != 0) {
    // A longer path would not fit Archive.path, by which the manager finds
    // an archive it already holds.
    if (++units >= ArchivePathUnits) return ArchiveCannotRead;
  }
  memset(&archive->header, 0, sizeof archive->header);
  PlainFile* file = (PlainFile*)MemAlloc(sizeof(PlainFile));
  if (file == nullptr) return ArchiveNoMemory;
  memset(file, 0, sizeof *file);
  if (FilePlainOpen(file, path, 0) != 0) {
    MemFree(file);
    archive->file = nullptr;
    return ArchiveCannotRead;
  }
  if (trustedOnly && !(ownFolder && FilePlainWithin(file, path, ownFolder)) &&
      !FilePlainTrusted(file, path)) {
    FilePlainClose(file);
    archive->file = nullptr;
    return ArchiveCannotRead;
  }
  archive->file = file;
  StrCopyBounded(WideEncoding, archive->path, sizeof archive->path, path);
  TakeArchiveKey(archive, keyString);

  uint8_t bytes[ArchiveHeaderSize] = {0};
  int result = ArchiveOpened;
  // A read inside the file's size that fails is a read error; one past it
  // means the file is too short.
  if (FilePlainRead(bytes, 4, 1, file) != 1) {
    result = file->size < 4 ? ArchiveNotAnArchive : ArchiveCannotRead;
    goto fail;
  }
  ReadArchiveHeader(bytes, &archive->header);
  if (!IsArchiveHeader(&archive->header)) {
    result = ArchiveNotAnArchive;
    goto fail;
  }
  if (FilePlainRead(bytes + 4, ArchiveHeaderSize - 4, 1, file) != 1) {
    result = file->size < (int64_t)ArchiveHeaderSize ? ArchiveDamaged : ArchiveCannotRead;
    goto fail;
  }
  ReadArchiveHeader(bytes, &archive->header);
  archive->noKey = (archive->header.flags & ArchiveFlagNoKey) ? 1 : 0;
  archive->codePage = ArchiveCodePage(archive->header.codePage);
  result = ReadArchiveTables(archive, file->size);
  if (result != 0) goto fail;
  archive->fromMemory = 0;
  archive->imageSupplied = 0;
  archive->freeImageAtClose = 0;
  archive->imageEnciphered = 0;
  return ArchiveOpened;

fail:
  FilePlainClose(archive->file);
  memset(archive, 0, sizeof *archive);
  return result;
}

}  // namespace

int OpenArchiveFile(Archive* archive, const char16_t* path, const char* keyString) {
  return OpenFile(archive, path, keyString, 0, nullptr);
}

int OpenTrustedArchiveFile(Archive* archive, const char16_t* path, const char* keyString,
                           const char16_t* ownFolder) {
  return OpenFile(archive, path, keyString, 1, ownFolder);
}

int CloseArchive(Archive* archive) {
  if (archive->file == nullptr && archive->image == nullptr) return 0;
  WaitArchiveLoad(archive);
  if (archive->fromMemory && archive->imageSupplied && !archive->freeImageAtClose &&
      !archive->imageEnciphered && !archive->noKey) {
    uint8_t scratch[FileKeyStringBufferSize];
    XorMemoryImageFiles(archive, archive->dirTable, scratch);
  }
  MemFree(archive->tableBlock);
  if (archive->file != nullptr) FilePlainClose(archive->file);
  if (archive->image != nullptr && (!archive->imageSupplied || archive->freeImageAtClose))
    MemFree(archive->image);
  memset(archive, 0, sizeof *archive);
  return 0;
}

int MakeSearchName(const Archive* archive, SearchName* searchName, const void* name, int64_t* consumed) {
  uint32_t cp = archive->codePage;
  const uint8_t* text = (const uint8_t*)name;
  uint64_t p = 0;
  uint32_t sum = 0;
  int fits = 1;
  for (;;) {
    int bytes = 0;
    uint32_t value = CharRead(text + p, cp, &bytes);
    if (bytes == 0 || IsSeparator(value)) break;
    if (fits && p + (uint64_t)bytes > SearchNameBytes - 1) fits = 0;
    if (fits) {
      uint8_t* out = searchName->name + p;
      memcpy(out, text + p, (size_t)bytes);
      if (value >= 'a' && value <= 'z') CharWrite(value - 32, cp, out, bytes);
      for (int i = 0; i < bytes; i++) sum += out[i];
    }
    p += (uint64_t)bytes;
  }
  if (consumed != nullptr) *consumed = (int64_t)p;
  if (!fits) {
    searchName->unitCount = 0;
    searchName->checksum = 0;
    return -1;
  }
  uint64_t units = (p + 4) / 4;
  memset(searchName->name + p, 0, (size_t)(units * 4 - p));
  searchName->checksum = (uint16_t)sum;
  searchName->unitCount = (uint16_t)units;
  return 0;
}

int NameMatches(const Archive* archive, uint64_t nameOffset, const SearchName* searchName) {
  const uint8_t* record = archive->nameTable + nameOffset;
  if (LoadLe16(record) != searchName->unitCount || LoadLe16(record + 2) != searchName->checksum) return 0;
  return memcmp(record + NameRecordHeaderSize, searchName->name, 4 * (size_t)searchName->unitCount) == 0;
}

int EnterSubdirectory(Archive* archive, const SearchName* searchName) {
  WaitArchiveLoad(archive);
  if (searchName->unitCount == 0) return -1;
  const uint8_t* child = ScanDirectory(archive, archive->currentDir, searchName, 1);
  if (child == nullptr) return -1;
  archive->currentDir = archive->dirTable + LoadLe64(child + 40);
  return 0;
}

int ChangeArchiveDir(Archive* archive, const void* path, SearchName* out) {
  WaitArchiveLoad(archive);
  uint32_t cp = archive->codePage;
  if (StrCompareAscii(cp, path, ".") == 0) return 0;
  if (StrCompareAscii(cp, path, "\\") == 0 || StrCompareAscii(cp, path, "/") == 0) {
    archive->currentDir = archive->dirTable;
    return 0;
  }
  if (StrCompareAscii(cp, path, "..") == 0) {
    uint64_t parent = LoadLe64(archive->currentDir + 8);
    if (parent == NoParent) return -1;
    archive->currentDir = archive->dirTable + parent;
    return 0;
  }
  SearchName search;
  int result;
  if (StrFindChar(cp, path, '\\') == nullptr && StrFindChar(cp, path, '/') == nullptr) {
    result = MakeSearchName(archive, &search, path, nullptr) == 0 ? EnterSubdirectory(archive, &search) : -1;
  } else {
    uint64_t end = 0;
    result = WalkPath(archive, (const uint8_t*)path, &search, &end) == 0 ? 0 : -1;
  }
  if (out != nullptr) *out = search;
  return result;
}

const uint8_t* FindFileEntry(Archive* archive, const void* path, const uint8_t** outDir) {
  WaitArchiveLoad(archive);
  uint32_t cp = archive->codePage;
  const uint8_t* saved = archive->currentDir;
  const uint8_t* found = nullptr;
  SearchName search;
  if (StrFindChar(cp, path, '\\') == nullptr && StrFindChar(cp, path, '/') == nullptr) {
    if (MakeSearchName(archive, &search, path, nullptr) == 0)
      found = ScanDirectory(archive, archive->currentDir, &search, 0);
  } else {
    uint64_t end = 0;
    const uint8_t* text = (const uint8_t*)path;
    if (WalkPath(archive, text, &search, &end) == -1) {
      // The walk ended on a component that is not a directory: when it is
      // the last of the path, it names the file.
      int bytes = 0;
      CharRead(text + end, cp, &bytes);
      int next = 0;
      if (bytes != 0) CharRead(text + end + bytes, cp, &next);
      if (next == 0) found = ScanDirectory(archive, archive->currentDir, &search, 0);
    }
  }
  if (found != nullptr && outDir != nullptr) *outDir = archive->currentDir;
  archive->currentDir = saved;
  return found;
}

int GetMemoryEntryLocation(Archive* archive, const char* name, int64_t* offset, uint64_t* size) {
  if (archive->image == nullptr || name == nullptr) return -1;
  char converted[MemoryNameBufferBytes];
  const char* inner = name;
  if (archive->codePage != RawBytesEncoding) {
    // A name cut by the buffer could name another file.
    if (strlen(name) >= (size_t)MemoryNameBufferBytes) return -1;
    if (StrConvert(name, -1, RawBytesEncoding, converted, MemoryNameBufferBytes, archive->codePage) < 0)
      return -1;
    inner = converted;
  }
  WaitArchiveLoad(archive);
  const uint8_t* entryBytes = FindFileEntry(archive, inner, nullptr);
  if (entryBytes == nullptr) return -1;
  FileEntry entry;
  ReadFileEntry(entryBytes, &entry);
  if (offset != nullptr) *offset = (int64_t)(archive->header.dataBase + entry.dataOffset);
  if (size != nullptr) *size = entry.size;
  return 0;
}
