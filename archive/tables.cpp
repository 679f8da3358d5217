// Reading an archive's tables (see tables.h).
#include "archive/tables.h"

#include <string.h>

#include "archive/huffman.h"
#include "archive/lz.h"
#include "archive/tree_walk.h"

namespace {

// Checks a name record: inside the block, at least one unit, both copies
// terminated within their units.
int CheckName(const Archive* archive, uint64_t nameOffset) {
  uint64_t size = archive->header.tableSize;
  if (nameOffset > size || size - nameOffset < NameRecordHeaderSize) return -1;
  const uint8_t* record = archive->tableBlock + nameOffset;
  uint64_t units = LoadLe16(record);
  if (units == 0 || size - nameOffset - NameRecordHeaderSize < 8 * units) return -1;
  int unit = CharUnitBytes(archive->codePage);
  const uint8_t* upper = record + NameRecordHeaderSize;
  const uint8_t* exact = upper + 4 * units;
  for (int i = 1; i <= unit; i++) {
    if (upper[4 * units - i] != 0 || exact[4 * units - i] != 0) return -1;
  }
  return 0;
}

int CheckStoredData(const Archive* archive, const FileEntry* entry) {
  int64_t stored = EntryStoredSize(entry, archive->header.huffmanKiB);
  if (stored < 0) return -1;
  // An empty plain entry is never read from; a coded one is decoded from
  // its place, so that place must lie inside even when nothing is stored.
  if (stored == 0 && entry->lzSize == NotCoded && entry->huffmanSize == NotCoded) return 0;
  uint64_t limit = archive->storedSize;
  uint64_t base = archive->header.dataBase;
  if (base > limit || entry->dataOffset > limit - base) return -1;
  return (uint64_t)stored <= limit - base - entry->dataOffset ? 0 : -1;
}

// 1 when the stored table bytes, deciphered, begin as a table block's do: a
// coded table's Huffman stream begins with an LZ header whose stream size
// is the Huffman stream's decoded size; a raw table's root record names no
// parent. Deciphered with another key, either holds only by chance (one in
// 2^32 or less). A coded table whose first bytes are cut off or damaged
// fails the test as a wrong key does; a raw table whose root lies outside it
// says nothing about the key (1).
int KeyOpensTable(const Archive* archive, const uint8_t* stored, uint64_t storedBytes) {
  const ArchiveHeader* h = &archive->header;
  if (h->flags & ArchiveFlagRawTable) {
    if (h->dirTableOffset > h->tableSize || h->tableSize - h->dirTableOffset < DirRecordSize) return 1;
    return LoadLe64(stored + h->dirTableOffset + 8) == NoParent;
  }
  HuffmanHeader huffman;
  uint8_t head[LzHeaderSize];
  if (ReadHuffmanHeader(stored, storedBytes, &huffman) != 0 ||
      HuffmanDecodeHead(stored, storedBytes, head, LzHeaderSize) != 0)
    return 0;
  return LoadLe32(head + 4) == huffman.decodedSize;
}

// Where the stored table block lies in a file or image of size bytes: the
// header's table offset clamped to 0..size, and the bytes from there to the
// end (exactly tableSize for a raw table). -1 when there is nothing to read.
int StoredTableSpan(const ArchiveHeader* header, int64_t size, int64_t* offset, uint64_t* bytes) {
  int64_t tableOffset = (int64_t)header->tableOffset;
  if (tableOffset < 0) tableOffset = 0;
  if (tableOffset > size) tableOffset = size;
  uint64_t storedBytes = (uint64_t)(size - tableOffset);
  if (header->flags & ArchiveFlagRawTable) {
    if (storedBytes < header->tableSize) return -1;
    storedBytes = header->tableSize;
  }
  if (storedBytes == 0) return -1;
  *offset = tableOffset;
  *bytes = storedBytes;
  return 0;
}

// Deciphers (unless noKey) the stored table bytes in place and decodes them
// into a new Archive.tableBlock of exactly header.tableSize bytes; 0, or
// ArchiveWrongKey, ArchiveDamaged or ArchiveNoMemory with no table block.
int DecodeTableBlock(Archive* archive, uint8_t* stored, uint64_t storedBytes) {
  uint64_t size = archive->header.tableSize;
  archive->tableBlock = nullptr;
  int raw = (archive->header.flags & ArchiveFlagRawTable) != 0;
  if (raw && storedBytes < size) return ArchiveDamaged;
  if (!archive->noKey) {
    XorWithKey(stored, (int64_t)storedBytes, 0, archive->key);
    if (!KeyOpensTable(archive, stored, storedBytes)) return ArchiveWrongKey;
  }
  if (raw) {
    archive->tableBlock = (uint8_t*)MemAlloc(size);
    if (archive->tableBlock == nullptr) return ArchiveNoMemory;
    memcpy(archive->tableBlock, stored, size);
    return 0;
  }
  uint64_t lzBytes = 0;
  if (HuffmanDecode(stored, storedBytes, nullptr, 0, &lzBytes) != 0 || lzBytes < LzHeaderSize)
    return ArchiveDamaged;
  uint8_t* lz = (uint8_t*)MemAlloc(lzBytes);
  if (lz == nullptr) return ArchiveNoMemory;
  uint64_t got = 0;
  if (HuffmanDecode(stored, storedBytes, lz, lzBytes, &got) != 0 || got != lzBytes ||
      !LzDeclares(lz, lzBytes, size)) {
    MemFree(lz);
    return ArchiveDamaged;
  }
  archive->tableBlock = (uint8_t*)MemAlloc(size);
  if (archive->tableBlock == nullptr) {
    MemFree(lz);
    return ArchiveNoMemory;
  }
  uint32_t made = 0;
  int result =
      LzDecode(lz, lzBytes, archive->tableBlock, size, &made) == 0 && made == size ? 0 : ArchiveDamaged;
  MemFree(lz);
  if (result != 0) {
    MemFree(archive->tableBlock);
    archive->tableBlock = nullptr;
  }
  return result;
}

// Walks the whole tree once (the walk itself checks the directory records
// and child lists) and checks each entry's name record and each file's
// stored data.
int CheckArchiveTables(Archive* archive) {
  const ArchiveHeader* h = &archive->header;
  TreeWalk walk;
  if (StartTreeWalk(&walk, archive->tableBlock, h->tableSize, h->fileTableOffset, h->dirTableOffset, 0) != 0)
    return ArchiveDamaged;
  if (walk.dir.parentOffset != NoParent) return ArchiveDamaged;
  TreeEntry step;
  int more;
  while ((more = NextTreeEntry(&walk, &step)) == 1) {
    FileEntry entry;
    ReadFileEntry(step.entry, &entry);
    if (CheckName(archive, entry.nameOffset) != 0) return ArchiveDamaged;
    if (!step.isDirectory && CheckStoredData(archive, &entry) != 0) return ArchiveDamaged;
  }
  if (more != 0) return ArchiveDamaged;

  archive->nameTable = archive->tableBlock;
  archive->fileTable = walk.fileTable;
  archive->dirTable = walk.dirTable;
  archive->currentDir = archive->dirTable;
  return 0;
}

}  // namespace

void ArchiveKeySource(const Archive* archive, FileKeySource* source) {
  source->keyString = archive->keyString;
  source->keyStringLength = archive->keyStringLength;
  source->codePage = archive->codePage;
  source->tableBlock = archive->tableBlock;
  source->tableSize = archive->header.tableSize;
  source->fileTableOffset = archive->header.fileTableOffset;
  source->dirTableOffset = archive->header.dirTableOffset;
}

void TakeArchiveKey(Archive* archive, const char* keyString) {
  if (keyString == nullptr) keyString = DefaultKeyString;
  uint64_t length = strlen(keyString);
  if (length > ArchiveKeyStringBytes - 1) length = ArchiveKeyStringBytes - 1;
  memcpy(archive->keyString, keyString, length);
  archive->keyString[length] = 0;
  archive->keyStringLength = length;
  DeriveArchiveKey(archive->keyString, length, archive->key);
}

int ReadArchiveTables(Archive* archive, int64_t size) {
  archive->storedSize = (uint64_t)size;
  int64_t tableOffset = 0;
  uint64_t storedBytes = 0;
  if (StoredTableSpan(&archive->header, size, &tableOffset, &storedBytes) != 0) return ArchiveDamaged;
  // Decoded from a copy: an image stays as it is.
  uint8_t* stored = (uint8_t*)MemAlloc(storedBytes);
  if (stored == nullptr) return ArchiveNoMemory;
  int result = ArchiveOpened;
  if (archive->file != nullptr) {
    FilePlainSeek(archive->file, tableOffset, 0);
    if (FilePlainRead(stored, storedBytes, 1, archive->file) != 1) result = ArchiveCannotRead;
  } else {
    memcpy(stored, archive->image + tableOffset, storedBytes);
  }
  if (result == ArchiveOpened) result = DecodeTableBlock(archive, stored, storedBytes);
  MemFree(stored);
  if (result == ArchiveOpened) result = CheckArchiveTables(archive);
  if (result != ArchiveOpened) {
    MemFree(archive->tableBlock);
    archive->tableBlock = nullptr;
  }
  return result;
}
