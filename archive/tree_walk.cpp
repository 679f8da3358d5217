// The depth-first walk over an archive's directory tree (see tree_walk.h).
#include "archive/tree_walk.h"

#include "archive/record.h"

namespace {

// Claims a directory's child list from the file-table records not yet
// claimed: in a tree each record is the child of one directory only.
int ClaimChildren(TreeWalk* walk, const DirRecord* dir) {
  if (dir->entryCount > MostDirectoryEntries || dir->entryCount > walk->unclaimed) return -1;
  if (dir->firstEntryOffset > walk->fileBytes) return -1;
  if ((walk->fileBytes - dir->firstEntryOffset) / FileEntrySize < dir->entryCount) return -1;
  walk->unclaimed -= dir->entryCount;
  return 0;
}

}  // namespace

int StartTreeWalk(TreeWalk* walk, const uint8_t* tableBlock, uint64_t tableSize, uint64_t fileTableOffset,
                  uint64_t dirTableOffset, uint64_t dirOffset) {
  if (fileTableOffset > tableSize || dirTableOffset > tableSize) return -1;
  walk->fileTable = tableBlock + fileTableOffset;
  walk->dirTable = tableBlock + dirTableOffset;
  walk->fileBytes = tableSize - fileTableOffset;
  walk->dirBytes = tableSize - dirTableOffset;
  walk->unclaimed = walk->fileBytes / FileEntrySize;
  if (dirOffset > walk->dirBytes || walk->dirBytes - dirOffset < DirRecordSize) return -1;
  walk->topOffset = dirOffset;
  walk->dirOffset = dirOffset;
  ReadDirRecord(walk->dirTable + dirOffset, &walk->dir);
  walk->index = 0;
  walk->depth = 0;
  return ClaimChildren(walk, &walk->dir);
}

int StartArchiveTreeWalk(TreeWalk* walk, const Archive* archive, const uint8_t* dir) {
  const ArchiveHeader* h = &archive->header;
  return StartTreeWalk(walk, archive->tableBlock, h->tableSize, h->fileTableOffset, h->dirTableOffset,
                       (uint64_t)(dir - archive->dirTable));
}

int NextTreeEntry(TreeWalk* walk, TreeEntry* entry) {
  // Climb out of every finished directory.
  while (walk->index >= walk->dir.entryCount) {
    if (walk->dirOffset == walk->topOffset) return 0;
    uint64_t own = walk->dir.entryOffset;
    walk->dirOffset = walk->dir.parentOffset;
    ReadDirRecord(walk->dirTable + walk->dirOffset, &walk->dir);
    walk->index = (own - walk->dir.firstEntryOffset) / FileEntrySize + 1;
    walk->depth--;
  }
  uint64_t at = walk->dir.firstEntryOffset + walk->index * FileEntrySize;
  const uint8_t* bytes = walk->fileTable + at;
  entry->entry = bytes;
  entry->dir = walk->dirTable + walk->dirOffset;
  entry->entryOffset = at;
  entry->depth = walk->depth;
  entry->isDirectory = (LoadLe64(bytes + 8) & DirectoryAttribute) != 0;
  if (!entry->isDirectory) {
    walk->index++;
    return 1;
  }
  // Enter the directory: only through the entry its record names, from the
  // parent it names, so the climb back out retraces the way in.
  uint64_t childOffset = LoadLe64(bytes + 40);
  if (childOffset > walk->dirBytes || walk->dirBytes - childOffset < DirRecordSize) return -1;
  DirRecord child;
  ReadDirRecord(walk->dirTable + childOffset, &child);
  if (child.parentOffset != walk->dirOffset || child.entryOffset != at) return -1;
  if (ClaimChildren(walk, &child) != 0) return -1;
  walk->dir = child;
  walk->dirOffset = childOffset;
  walk->index = 0;
  walk->depth++;
  return 1;
}
