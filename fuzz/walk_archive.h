// The walk the archive fuzz targets make over an archive that opened: every
// entry of its tree in turn, in the archive's code page. Each file is read
// through an entry stream opened at its entry (whole, then from a few
// offsets, and the bytes read must add up to its size), looked up by its
// path and opened by that path; each directory is listed with a find for
// its path and a star. Names are the stored upper-cased copies, as bytes of
// the code page, joined with backslashes.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_find.h"
#include "archive/stream.h"
#include "archive/tree_walk.h"
#include "platform/platform.h"

namespace fuzzwalk {

inline void ReadStream(EntryStream* stream) {
  static uint8_t buffer[65536];
  uint64_t total = 0;
  int64_t n;
  while ((n = ReadEntryStream(stream, buffer, sizeof buffer)) > 0) total += (uint64_t)n;
  if (total != stream->size) abort();
  for (int64_t at : {(int64_t)1, (int64_t)(stream->size / 2), (int64_t)stream->size - 3}) {
    SeekEntryStream(stream, at, 0);
    ReadEntryStream(stream, buffer, 7);
  }
  CloseEntryStream(stream);
}

// The text of a character in the code page.
inline std::string Char(uint32_t codePage, uint32_t value) {
  uint8_t bytes[4];
  int n = CharWrite(value, codePage, bytes, sizeof bytes);
  return std::string((const char*)bytes, (size_t)n);
}

inline void WalkArchive(Archive* archive) {
  uint32_t cp = archive->codePage;
  const std::string separator = Char(cp, '\\'), star = Char(cp, '*'), end(4, '\0');
  TreeWalk walk;
  if (StartArchiveTreeWalk(&walk, archive, archive->dirTable) != 0) abort();
  TreePath tree;
  TreeEntry step;
  int more;
  while ((more = NextTreeEntry(&walk, &step)) == 1) {
    const uint8_t* name = archive->nameTable + LoadLe64(step.entry) + NameRecordHeaderSize;
    const std::string& path =
        SetTreePath(&tree, step.depth, std::string((const char*)name, (size_t)StrLength(cp, name)));
    if (step.isDirectory) {
      std::string pattern = path + separator + star + end;
      FindInfo info;
      ArchiveFind* find = ArchiveFindFirst(archive, pattern.data(), &info);
      if (find != nullptr) {
        while (ArchiveFindNext(find, &info) == 0) find->position++;
        ArchiveFindClose(find);
      }
      EnterTreePath(&tree, separator);
      continue;
    }
    EntryStream stream;
    if (OpenEntryStreamAt(&stream, archive, step.dir, step.entry, 0) == 0) ReadStream(&stream);
    std::string lookup = path + end;
    FindFileEntry(archive, lookup.data(), nullptr);
    if (OpenEntryStream(&stream, archive, lookup.data(), 0) == 0) ReadStream(&stream);
  }
  // The open's checks leave a tree the walk can follow to its end.
  if (more != 0) abort();
}

}  // namespace fuzzwalk
