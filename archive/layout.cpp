// Reading and writing the archive's records field by field (see layout.h).
#include "archive/layout.h"

// The only values ArchiveCodePage passes through unchanged; a header value is accepted only on an
// exact match.
const uint32_t AcceptedCodePages[11] = {932, 936, 949, 950, 1200, 1201, 1252, 32764, 32766, 32767, 65001};

// Each field sits at a fixed offset and is assembled byte by byte, so bytes may have any
// alignment; the reserved tail is copied as is, so writing back a header that was read keeps those
// 15 bytes.
void ReadArchiveHeader(const uint8_t bytes[ArchiveHeaderSize], ArchiveHeader* header) {
  header->magic = LoadLe16(bytes + 0);
  header->version = LoadLe16(bytes + 2);
  header->tableSize = LoadLe32(bytes + 4);
  header->dataBase = LoadLe64(bytes + 8);
  header->tableOffset = LoadLe64(bytes + 16);
  header->fileTableOffset = LoadLe64(bytes + 24);
  header->dirTableOffset = LoadLe64(bytes + 32);
  header->codePage = LoadLe32(bytes + 40);
  header->flags = LoadLe32(bytes + 44);
  header->huffmanKiB = bytes[48];
  memcpy(header->reserved, bytes + 49, sizeof(header->reserved));
}

// The mirror of ReadArchiveHeader at the same offsets: 2+2+4+4×8+4+4+1+15 = 64, so every byte of
// the record is written.
void WriteArchiveHeader(const ArchiveHeader* header, uint8_t bytes[ArchiveHeaderSize]) {
  StoreLe16(bytes + 0, header->magic);
  StoreLe16(bytes + 2, header->version);
  StoreLe32(bytes + 4, header->tableSize);
  StoreLe64(bytes + 8, header->dataBase);
  StoreLe64(bytes + 16, header->tableOffset);
  StoreLe64(bytes + 24, header->fileTableOffset);
  StoreLe64(bytes + 32, header->dirTableOffset);
  StoreLe32(bytes + 40, header->codePage);
  StoreLe32(bytes + 44, header->flags);
  bytes[48] = header->huffmanKiB;
  memcpy(bytes + 49, header->reserved, sizeof(header->reserved));
}

// Nine 8-byte fields at offsets 0 to 64 fill the 72-byte entry exactly.
void ReadFileEntry(const uint8_t bytes[FileEntrySize], FileEntry* entry) {
  entry->nameOffset = LoadLe64(bytes + 0);
  entry->attributes = LoadLe64(bytes + 8);
  entry->createTime = LoadLe64(bytes + 16);
  entry->accessTime = LoadLe64(bytes + 24);
  entry->writeTime = LoadLe64(bytes + 32);
  entry->dataOffset = LoadLe64(bytes + 40);
  entry->size = LoadLe64(bytes + 48);
  entry->lzSize = LoadLe64(bytes + 56);
  entry->huffmanSize = LoadLe64(bytes + 64);
}

void WriteFileEntry(const FileEntry* entry, uint8_t bytes[FileEntrySize]) {
  StoreLe64(bytes + 0, entry->nameOffset);
  StoreLe64(bytes + 8, entry->attributes);
  StoreLe64(bytes + 16, entry->createTime);
  StoreLe64(bytes + 24, entry->accessTime);
  StoreLe64(bytes + 32, entry->writeTime);
  StoreLe64(bytes + 40, entry->dataOffset);
  StoreLe64(bytes + 48, entry->size);
  StoreLe64(bytes + 56, entry->lzSize);
  StoreLe64(bytes + 64, entry->huffmanSize);
}

void ReadDirRecord(const uint8_t bytes[DirRecordSize], DirRecord* record) {
  record->entryOffset = LoadLe64(bytes + 0);
  record->parentOffset = LoadLe64(bytes + 8);
  record->entryCount = LoadLe64(bytes + 16);
  record->firstEntryOffset = LoadLe64(bytes + 24);
}

void WriteDirRecord(const DirRecord* record, uint8_t bytes[DirRecordSize]) {
  StoreLe64(bytes + 0, record->entryOffset);
  StoreLe64(bytes + 8, record->parentOffset);
  StoreLe64(bytes + 16, record->entryCount);
  StoreLe64(bytes + 24, record->firstEntryOffset);
}

// Only the 4-byte fixed part; the two name copies of unitCount × 4 bytes each follow it and are
// left to the caller.
void ReadNameRecord(const uint8_t bytes[NameRecordHeaderSize], NameRecord* record) {
  record->unitCount = LoadLe16(bytes + 0);
  record->checksum = LoadLe16(bytes + 2);
}

// Both values must match exactly, so any other version is refused.
int IsArchiveHeader(const ArchiveHeader* header) {
  return header->magic == ArchiveMagic && header->version == ArchiveVersion;
}

uint32_t ArchiveCodePage(uint32_t headerCodePage) {
  for (uint32_t accepted : AcceptedCodePages) {
    if (accepted == headerCodePage) return headerCodePage;
  }
  // An unknown code page falls back to the default instead of failing the archive.
  return 932;
}

int64_t EntryStoredSize(const FileEntry* entry, uint8_t huffmanKiB) {
  uint64_t stored;
  // The Huffman size takes precedence over the LZ size, and that over the plain size.
  if (entry->huffmanSize != NotCoded) {
    stored = entry->huffmanSize;
    uint64_t target = HuffmanTarget(entry);
    if (HuffmanIsPartial(target, huffmanKiB)) {
      // Only the first and last K KiB are Huffman-coded, so the uncoded middle is added. For
      // example, with K = 4 and a target of 100000 bytes: 100000 − 8192 = 91808.
      uint64_t middle = target - (uint64_t)huffmanKiB * 2048;
      if (stored > UINT64_MAX - middle) return -1;
      stored += middle;
    }
  } else if (entry->lzSize != NotCoded) {
    stored = entry->lzSize;
  } else {
    stored = entry->size;
  }
  // The stored size must fit the signed result, otherwise -1.
  if (stored > (uint64_t)INT64_MAX) return -1;
  return (int64_t)stored;
}
