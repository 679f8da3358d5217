// The byte layout of an archive: the 64-byte header, the name records, the
// 72-byte file entries and the 32-byte directory records of the table block,
// and how much stored data each file entry occupies. Records are read from
// and written to bytes little-endian, field by field, so they never depend on
// the alignment of the buffer they lie in. The archive reader, the key
// builder and the writer all go through these. The decoders' one word load
// in host order lives here too, beside the byte-by-byte ones.
#pragma once

#include <stdint.h>
#include <string.h>

#include <bit>

// The decoders' word load: 8 bytes at any alignment, in the host's byte
// order. The LZ decoder and encoder find the first escape byte or the first
// differing byte of a word from its lowest bits, and the Huffman decoder
// takes a word's first byte as the lowest bits of its bit buffer: all of
// them read the word as little-endian, so the host must be.
static_assert(std::endian::native == std::endian::little,
              "the decoders load words in host order and read them as little-endian");
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

// Little-endian loads and stores at any alignment.
inline uint16_t LoadLe16(const uint8_t* p) {
  return (uint16_t)(p[0] | (p[1] << 8));
}
inline uint32_t LoadLe32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline uint64_t LoadLe64(const uint8_t* p) {
  return (uint64_t)LoadLe32(p) | ((uint64_t)LoadLe32(p + 4) << 32);
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
inline void StoreLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; i++) p[i] = (uint8_t)(v >> (8 * i));
}

constexpr uint16_t ArchiveMagic = 0x5844;
constexpr uint16_t ArchiveVersion = 8;
// ArchiveHeader.flags
constexpr uint32_t ArchiveFlagNoKey = 1;     // nothing in the archive is enciphered
constexpr uint32_t ArchiveFlagRawTable = 2;  // the table block is stored without LZ and Huffman
// ArchiveHeader.huffmanKiB: Huffman streams are coded whole.
constexpr uint8_t HuffmanWholeKiB = 255;
// FileEntry.attributes: the bit that marks a directory, the only one read.
constexpr uint64_t DirectoryAttribute = 0x10;
// The attribute the writer gives a file.
constexpr uint64_t PlainFileAttribute = 0x20;
// FileEntry.lzSize / huffmanSize: not coded that way. DirRecord.parentOffset:
// the root has no parent.
constexpr uint64_t NotCoded = ~(uint64_t)0;
constexpr uint64_t NoParent = ~(uint64_t)0;

constexpr uint64_t ArchiveHeaderSize = 64;
constexpr uint64_t FileEntrySize = 72;
constexpr uint64_t DirRecordSize = 32;
constexpr uint64_t NameRecordHeaderSize = 4;
// Directory children are counted in 32 signed bits.
constexpr uint64_t MostDirectoryEntries = 0x7FFFFFFF;

struct ArchiveHeader {
  uint16_t magic;
  uint16_t version;
  uint32_t tableSize;  // decoded table block
  uint64_t dataBase;
  uint64_t tableOffset;  // read as signed and clamped to 0 .. file size
  uint64_t fileTableOffset;
  uint64_t dirTableOffset;
  uint32_t codePage;
  uint32_t flags;
  uint8_t huffmanKiB;
  uint8_t reserved[15];
};
static_assert(sizeof(ArchiveHeader) == ArchiveHeaderSize);

struct FileEntry {
  uint64_t nameOffset;  // from the table block's first byte
  uint64_t attributes;
  uint64_t createTime;  // 100-ns ticks since 1601-01-01 UTC
  uint64_t accessTime;
  uint64_t writeTime;
  uint64_t dataOffset;  // file: from dataBase; directory: its DirRecord in the directory table
  uint64_t size;
  uint64_t lzSize;       // NotCoded when not LZ-coded
  uint64_t huffmanSize;  // NotCoded when not Huffman-coded
};
static_assert(sizeof(FileEntry) == FileEntrySize);

struct DirRecord {
  uint64_t entryOffset;   // own FileEntry, from the file table; not read for the root
  uint64_t parentOffset;  // from the directory table; NoParent for the root
  uint64_t entryCount;
  uint64_t firstEntryOffset;  // first child's FileEntry, from the file table
};
static_assert(sizeof(DirRecord) == DirRecordSize);

// The fixed part of a name record; the two name copies follow it, unitCount
// x 4 bytes each: upperName first, then exactName.
struct NameRecord {
  uint16_t unitCount;  // (name bytes + 4) / 4
  uint16_t checksum;   // sum of the upper-cased name's bytes, mod 65536
};

void ReadArchiveHeader(const uint8_t bytes[ArchiveHeaderSize], ArchiveHeader* header);
void WriteArchiveHeader(const ArchiveHeader* header, uint8_t bytes[ArchiveHeaderSize]);
void ReadFileEntry(const uint8_t bytes[FileEntrySize], FileEntry* entry);
void WriteFileEntry(const FileEntry* entry, uint8_t bytes[FileEntrySize]);
void ReadDirRecord(const uint8_t bytes[DirRecordSize], DirRecord* record);
void WriteDirRecord(const DirRecord* record, uint8_t bytes[DirRecordSize]);
void ReadNameRecord(const uint8_t bytes[NameRecordHeaderSize], NameRecord* record);

// 1 when the header's magic and version mark an archive.
int IsArchiveHeader(const ArchiveHeader* header);

// The code pages an archive's names may be in; any other header value is
// read as 932.
extern const uint32_t AcceptedCodePages[11];
uint32_t ArchiveCodePage(uint32_t headerCodePage);

// Name record sizes for a name of n bytes.
inline uint64_t NameUnitCount(uint64_t n) {
  return (n + 4) / 4;
}
inline uint64_t NameRecordSize(uint64_t n) {
  return NameRecordHeaderSize + 8 * NameUnitCount(n);
}

// Whether the Huffman stage over a target of t bytes codes only its first
// and last K KiB (K = huffmanKiB).
inline int HuffmanIsPartial(uint64_t t, uint8_t huffmanKiB) {
  return huffmanKiB != HuffmanWholeKiB && t > (uint64_t)huffmanKiB * 2048;
}
// The length of the Huffman stage's target: the LZ stream when the file is
// LZ-coded, else the file itself.
inline uint64_t HuffmanTarget(const FileEntry* entry) {
  return entry->lzSize != NotCoded ? entry->lzSize : entry->size;
}
// The number of stored bytes of a file entry: S, L, H, or H plus the stored
// middle of a partly Huffman-coded target. Answers -1 when the sum does not
// fit in 63 bits (no such file can lie inside an archive).
int64_t EntryStoredSize(const FileEntry* entry, uint8_t huffmanKiB);
