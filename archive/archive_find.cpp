// Archive finds and the wildcard match (see archive_find.h).
#include "archive/archive_find.h"

#include <string.h>

#include "archive/memory.h"

namespace {

// The colon counts as a separator only in find patterns; the path walks in archive.cpp split on
// '\' and '/' alone.
int IsPatternSeparator(uint32_t value) {
  return value == '\\' || value == '/' || value == ':';
}

// A name record holds its header, then unitCount × 4 bytes of the upper-cased copy, then the name
// as stored; exact skips the first two. With unitCount 2, exact starts 8 bytes past the header.
// That stored name is cut to 2048 bytes and converted to UTF-16 for the FindInfo.
void FillEntryInfo(const Archive* archive, const uint8_t* entryBytes, FindInfo* info) {
  FileEntry entry;
  ReadFileEntry(entryBytes, &entry);
  const uint8_t* record = archive->nameTable + entry.nameOffset;
  const uint8_t* exact = record + NameRecordHeaderSize + 4 * (uint64_t)LoadLe16(record);
  uint8_t name[2048 + 4] = {0};
  StrCopyBounded(archive->codePage, name, 2048, exact);
  StrConvert(name, -1, archive->codePage, info->name, sizeof info->name, WideEncoding);
  info->isDirectory = (entry.attributes & DirectoryAttribute) ? 1 : 0;
  info->size = (int64_t)entry.size;
  TimeFileStampToLocal(entry.createTime, &info->created);
  TimeFileStampToLocal(entry.writeTime, &info->written);
}

}  // namespace

ArchiveFind* ArchiveFindFirst(Archive* archive, const void* pattern, FindInfo* info) {
  WaitArchiveLoad(archive);
  uint32_t cp = archive->codePage;
  int unit = CharUnitBytes(cp);
  const uint8_t* text = (const uint8_t*)pattern;
  uint64_t length = 0, separator = 0;
  int separated = 0;
  // Measures the pattern and remembers the offset of its last separator.
  for (;;) {
    int bytes = 0;
    uint32_t value = CharRead(text + length, cp, &bytes);
    if (bytes == 0) break;
    if (IsPatternSeparator(value)) {
      separator = length;
      separated = 1;
    }
    length += (uint64_t)bytes;
    // Keeps room for a terminator of one code unit in find->pattern, which the memset leaves
    // zeroed. In a one-byte code page, 1535 bytes pass because 1535 + 1 ≤ 1536, and 1536 fail.
    if (length + (uint64_t)unit > ArchiveFindPatternBytes) return nullptr;
  }
  ArchiveFind* find = (ArchiveFind*)MemAlloc(sizeof(ArchiveFind));
  if (find == nullptr) return nullptr;
  memset(find, 0, sizeof *find);
  find->archive = archive;

  uint8_t directory[ArchiveFindPatternBytes] = {0};
  uint64_t fileStart = 0;
  if (separated) {
    memcpy(directory, text, separator);
    int bytes = 0;
    CharRead(text + separator, cp, &bytes);
    fileStart = separator + (uint64_t)bytes;
  }
  memcpy(find->pattern, text + fileStart, length - fileStart);
  StrUpperAscii(cp, directory);
  StrUpperAscii(cp, find->pattern);

  // The directory part's length says whether it is empty: in a code page of
  // several bytes a unit a character may well begin with zero bytes.
  find->directory = archive->currentDir;
  if (separator > 0) {
    const uint8_t* saved = archive->currentDir;
    if (ChangeArchiveDir(archive, directory, nullptr) != 0) {
      // A failed ChangeArchiveDir can leave the current directory where its walk ended, so it is
      // restored here too.
      archive->currentDir = saved;
      MemFree(find);
      return nullptr;
    }
    find->directory = archive->currentDir;
    archive->currentDir = saved;
  }
  find->position = 0;
  if (ArchiveFindNext(find, info) != 0) {
    MemFree(find);
    return nullptr;
  }
  // ArchiveFindNext leaves position on the match it reports, so the find steps past it before
  // returning.
  find->position++;
  return find;
}

int ArchiveFindNext(ArchiveFind* find, FindInfo* info) {
  Archive* archive = find->archive;
  WaitArchiveLoad(archive);
  uint32_t cp = archive->codePage;
  uint8_t dot[16], dotDot[16];
  StrConvert(".", -1, RawBytesEncoding, dot, sizeof dot, cp);
  StrConvert("..", -1, RawBytesEncoding, dotDot, sizeof dotDot, cp);
  DirRecord dir;
  ReadDirRecord(find->directory, &dir);
  // For a root with 3 entries, total is 4, and index 3 is ".". Below the root, index 4 is "..".
  uint64_t total = dir.entryCount + (dir.parentOffset == NoParent ? 1 : 2);
  uint64_t i = find->position;
  for (; i < total; i++) {
    const uint8_t* name;
    if (i < dir.entryCount) {
      const uint8_t* entry = archive->fileTable + dir.firstEntryOffset + i * FileEntrySize;
      // The upper-cased copy of the name is tested, and the pattern was upper-cased too.
      name = archive->nameTable + LoadLe64(entry) + NameRecordHeaderSize;
    } else {
      name = i == dir.entryCount ? dot : dotDot;
    }
    if (MatchWildcard(archive, name, find->pattern) == 0) break;
  }
  find->position = (uint32_t)i;
  // Position is left at total, so every later call also answers -1.
  if (i >= total) return -1;
  if (info == nullptr) return 0;
  if (i < dir.entryCount) {
    FillEntryInfo(archive, archive->fileTable + dir.firstEntryOffset + i * FileEntrySize, info);
  } else {
    memset(info, 0, sizeof *info);
    StrConvert(i == dir.entryCount ? "." : "..", -1, RawBytesEncoding, info->name, sizeof info->name,
               WideEncoding);
    info->isDirectory = 1;
  }
  return 0;
}

void ArchiveFindClose(ArchiveFind* find) {
  MemFree(find);
}

int MatchWildcard(const Archive* archive, const void* name, const void* pattern) {
  uint32_t cp = archive->codePage;
  const uint8_t* n = (const uint8_t*)name;
  const uint8_t* p = (const uint8_t*)pattern;
  for (;;) {
    int nb = 0, pb = 0;
    uint32_t c = CharRead(n, cp, &nb);
    uint32_t q = CharRead(p, cp, &pb);
    // At the end of the name, the pattern matches only if stars alone remain.
    if (nb == 0) {
      while (pb != 0 && q == '*') {
        p += pb;
        q = CharRead(p, cp, &pb);
      }
      return pb == 0 ? 0 : -1;
    }
    if (pb == 0) return -1;
    if (q == '?') {
      n += nb;
      p += pb;
      continue;
    }
    if (q == '*') {
      while (pb != 0 && q == '*') {
        p += pb;
        q = CharRead(p, cp, &pb);
      }
      if (pb == 0) return 0;
      // The first occurrence of the character after the stars.
      for (;;) {
        // With name A.B.PNG and pattern *.PNG, the star stops at the first '.'. Then "PNG" meets
        // "B.PNG", 'P' differs from 'B', and the match fails.
        c = CharRead(n, cp, &nb);
        if (nb == 0) return -1;
        if (c == q) break;
        n += nb;
      }
      n += nb;
      p += pb;
      continue;
    }
    if (c != q) return -1;
    n += nb;
    p += pb;
  }
}
