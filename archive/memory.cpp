// In-memory archives (see memory.h): the open from an image, the in-place
// deciphering of its stored files, and the end of a background load and the
// wait for it.
#include "archive/memory.h"

#include <string.h>

#include "archive/tables.h"
#include "archive/tree_walk.h"

namespace {

// XORs one file's stored bytes in the image with its file key.
void XorStoredFile(Archive* archive, const uint8_t* dir, const uint8_t* entryBytes, uint8_t* scratch) {
  FileEntry entry;
  ReadFileEntry(entryBytes, &entry);
  int64_t stored = EntryStoredSize(&entry, archive->header.huffmanKiB);
  if (entry.size == 0 || stored <= 0) return;
  FileKeySource source;
  ArchiveKeySource(archive, &source);
  int64_t length = BuildFileKeyString(&source, dir, entryBytes, scratch);
  if (length < 0) return;  // the open's checks leave no such entry
  uint8_t key[ArchiveKeySize];
  DeriveArchiveKey(scratch, (uint64_t)length, key);
  XorWithKey(archive->image + archive->header.dataBase + entry.dataOffset, stored, (int64_t)entry.size, key);
}

}  // namespace

int OpenArchiveMemory(Archive* archive, uint8_t* image, int64_t size, const char* keyString,
                      const char16_t* path) {
  if (archive->file != nullptr || archive->image != nullptr) return ArchiveCannotRead;
  if (image == nullptr || size < 0) return ArchiveCannotRead;
  TakeArchiveKey(archive, keyString);
  if (path != nullptr) {
    StrCopyBounded(WideEncoding, archive->path, sizeof archive->path, path);
  } else {
    memset(archive->path, 0, sizeof archive->path);
  }
  archive->tableBlock = nullptr;
  archive->imageSize = (uint64_t)size;
  archive->image = image;

  int result = ArchiveNotAnArchive;
  if (size < 4) goto fail;
  archive->header.magic = LoadLe16(image);
  archive->header.version = LoadLe16(image + 2);
  if (!IsArchiveHeader(&archive->header)) goto fail;
  result = ArchiveDamaged;
  if (size < (int64_t)ArchiveHeaderSize) goto fail;
  ReadArchiveHeader(image, &archive->header);
  archive->noKey = (archive->header.flags & ArchiveFlagNoKey) ? 1 : 0;
  archive->header.codePage = 0;
  archive->codePage = EncodingCp932;
  result = ReadArchiveTables(archive, size);
  if (result != 0) goto fail;
  archive->fromMemory = 1;
  archive->imageSupplied = 1;
  archive->freeImageAtClose = 0;
  archive->imageEnciphered = 0;
  if (!archive->noKey) {
    uint8_t scratch[FileKeyStringBufferSize];
    XorMemoryImageFiles(archive, archive->dirTable, scratch);
  }
  return ArchiveOpened;

fail:
  memset(archive, 0, sizeof *archive);
  return result;
}

int XorMemoryImageFiles(Archive* archive, const uint8_t* dir, uint8_t* scratch) {
  if (!archive->fromMemory || archive->noKey) return -1;
  TreeWalk walk;
  if (StartArchiveTreeWalk(&walk, archive, dir) != 0) return -1;
  TreeEntry step;
  while (NextTreeEntry(&walk, &step) == 1) {
    if (!step.isDirectory) XorStoredFile(archive, step.dir, step.entry, scratch);
  }
  return 0;
}

int FinishBackgroundArchiveLoad(Archive* archive) {
  if (!archive->backgroundLoad) return 1;
  // A plain file never has a read-ahead thread, so the load is complete.
  FilePlainClose(archive->backgroundFile);
  archive->backgroundFile = nullptr;
  archive->backgroundLoad = 0;
  if (!archive->noKey) {
    uint8_t scratch[FileKeyStringBufferSize];
    XorMemoryImageFiles(archive, archive->dirTable, scratch);
  }
  return 1;
}

void WaitArchiveLoad(Archive* archive) {
  while (!FinishBackgroundArchiveLoad(archive)) SysSleep(0);
}
