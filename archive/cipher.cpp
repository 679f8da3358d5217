// The CRC-32, key derivation, file key strings and the positional cipher
// (see cipher.h).
#include "archive/cipher.h"

#include <string.h>

#include "archive/layout.h"

namespace {

// Filled at compile time, so no thread ever sees it half made.
struct CrcTable {
  uint32_t entries[256];
  constexpr CrcTable() : entries() {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      entries[i] = c;
    }
  }
};
constexpr CrcTable Crc32Table;

inline uint32_t CrcStep(uint32_t crc, uint8_t byte) {
  return Crc32Table.entries[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// Bytes per code unit of the archive's name code page.
int UnitBytes(uint32_t codePage) {
  if (codePage == 1200 || codePage == 1201) return 2;
  if (codePage == 32766 || codePage == 32767) return 4;
  return 1;
}

// Offset of p inside the table block when [p, p + size) lies inside it.
int OffsetInBlock(const FileKeySource* source, const uint8_t* p, uint64_t size, uint64_t* offset) {
  if (p < source->tableBlock) return -1;
  uint64_t at = (uint64_t)(p - source->tableBlock);
  if (at > source->tableSize || size > source->tableSize - at) return -1;
  *offset = at;
  return 0;
}

// Appends the upper-cased name of the name record at nameOffset: whole code
// units up to its terminator, as far as they fit before the bound with room
// for a terminator. Answers 0, or -1 when the record lies outside the block.
int AppendName(const FileKeySource* source, uint64_t nameOffset, int unit, uint8_t* out, uint64_t* length) {
  uint64_t size = source->tableSize;
  if (nameOffset > size || size - nameOffset < NameRecordHeaderSize) return -1;
  const uint8_t* record = source->tableBlock + nameOffset;
  uint64_t copyEnd = nameOffset + NameRecordHeaderSize + 4 * (uint64_t)LoadLe16(record);
  if (copyEnd > size) return -1;
  const uint8_t* name = record + NameRecordHeaderSize;
  uint64_t available = copyEnd - nameOffset - NameRecordHeaderSize;
  uint64_t at = *length;
  if (at + 2 * (uint64_t)unit > FileKeyStringBound) return 0;
  for (uint64_t i = 0; i + unit <= available; i += unit) {
    int zero = 1;
    for (int k = 0; k < unit; k++) zero &= name[i + k] == 0;
    if (zero) break;
    if (at + 2 * (uint64_t)unit > FileKeyStringBound) break;
    memcpy(out + at, name + i, unit);
    at += unit;
  }
  memset(out + at, 0, unit);
  *length = at;
  return 0;
}

}  // namespace

uint32_t Crc32(const void* data, uint64_t length) {
  const uint8_t* p = (const uint8_t*)data;
  uint32_t crc = 0xFFFFFFFFu;
  for (uint64_t i = 0; i < length; i++) crc = CrcStep(crc, p[i]);
  return ~crc;
}

void DeriveArchiveKey(const void* keyString, uint64_t length, ArchiveKey key) {
  const uint8_t* s = (const uint8_t*)keyString;
  if (length == 0) length = strlen((const char*)s);
  // The even-position and odd-position bytes feed two CRCs side by side, so
  // no gathered copy (and no scratch area) is needed at any length.
  uint32_t even = 0xFFFFFFFFu, odd = 0xFFFFFFFFu;
  uint64_t position = 0;
  auto feed = [&](const uint8_t* bytes, uint64_t n) {
    for (uint64_t i = 0; i < n; i++, position++) {
      if (position & 1) {
        odd = CrcStep(odd, bytes[i]);
      } else {
        even = CrcStep(even, bytes[i]);
      }
    }
  };
  feed(s, length);
  if (length <= 3) feed((const uint8_t*)DefaultKeyString, DefaultKeyStringLength);
  uint32_t a = ~even, b = ~odd;
  key[0] = (uint8_t)a;
  key[1] = (uint8_t)(a >> 8);
  key[2] = (uint8_t)(a >> 16);
  key[3] = (uint8_t)(a >> 24);
  key[4] = (uint8_t)b;
  key[5] = (uint8_t)(b >> 8);
  key[6] = (uint8_t)(b >> 16);
}

namespace {

// XORs whole blocks of seven vectors of Width bytes: 7 * Width bytes hold
// the key exactly Width times, so the pattern lines up again for the next
// block. Leaves in *n the bytes past the last whole block. Loads and stores
// go through memcpy, so any alignment is fine.
template <int Width>
__attribute__((always_inline)) inline uint8_t* XorBlocks(uint8_t* p, uint64_t* n, const uint8_t* pattern) {
  typedef uint8_t Vector __attribute__((vector_size(Width)));
  Vector w[7];
  for (int j = 0; j < 7; j++) memcpy(&w[j], pattern + Width * j, Width);
  while (*n >= 7 * Width) {
    for (int j = 0; j < 7; j++) {
      Vector v;
      memcpy(&v, p + Width * j, Width);
      v ^= w[j];
      memcpy(p + Width * j, &v, Width);
    }
    p += 7 * Width;
    *n -= 7 * Width;
  }
  return p;
}

void XorSixteen(uint8_t* p, uint64_t n, const uint8_t* pattern) {
  p = XorBlocks<16>(p, &n, pattern);
  for (uint64_t i = 0; i < n; i++) p[i] ^= pattern[i];
}

#if defined(__x86_64__)
// The same with 32-byte vectors, where the processor has them: a streamed
// entry is read into a cache-sized buffer and deciphered there, so the XOR
// runs at the vector width and is most of a stream's extra cost.
__attribute__((target("avx2"))) void XorThirtyTwo(uint8_t* p, uint64_t n, const uint8_t* pattern) {
  p = XorBlocks<32>(p, &n, pattern);
  p = XorBlocks<16>(p, &n, pattern);
  for (uint64_t i = 0; i < n; i++) p[i] ^= pattern[i];
}
#endif

}  // namespace

void XorWithKey(void* data, int64_t length, int64_t position, const ArchiveKey key) {
  if (length <= 0) return;
  int phase = (int)(((position % 7) + 7) % 7);
  // The key from the phase on, then doubled until the pattern is whole:
  // this runs for every read of a stream, so it must cost next to nothing.
  uint8_t pattern[7 * 32];
  for (int i = 0; i < 7; i++) pattern[i] = key[(phase + i) % 7];
  for (int filled = 7; filled < 7 * 32; filled *= 2)
    memcpy(pattern + filled, pattern, filled < 7 * 32 - filled ? size_t(filled) : size_t(7 * 32 - filled));
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    XorThirtyTwo((uint8_t*)data, (uint64_t)length, pattern);
    return;
  }
#endif
  XorSixteen((uint8_t*)data, (uint64_t)length, pattern);
}

int64_t BuildFileKeyString(const FileKeySource* source, const uint8_t* directory, const uint8_t* entry,
                           uint8_t out[FileKeyStringBufferSize]) {
  uint64_t length = source->keyStringLength;
  if (length > FileKeyStringBound - 1) length = FileKeyStringBound - 1;
  memcpy(out, source->keyString, length);
  out[length] = 0;
  memset(out + FileKeyStringBound, 0, FileKeyStringBufferSize - FileKeyStringBound);
  int unit = UnitBytes(source->codePage);

  uint64_t entryAt, dirAt;
  if (OffsetInBlock(source, entry, FileEntrySize, &entryAt) != 0) return -1;
  if (OffsetInBlock(source, directory, DirRecordSize, &dirAt) != 0) return -1;
  if (AppendName(source, LoadLe64(entry), unit, out, &length) != 0) return -1;

  uint64_t size = source->tableSize;
  uint64_t fileTable = source->fileTableOffset, dirTable = source->dirTableOffset;
  if (dirTable > size) return -1;
  // A sound chain visits each directory record at most once.
  uint64_t steps = (size - dirTable) / DirRecordSize;
  DirRecord d;
  ReadDirRecord(directory, &d);
  while (d.parentOffset != NoParent) {
    if (length + 2 * (uint64_t)unit > FileKeyStringBound) break;
    if (steps-- == 0) return -1;
    if (fileTable > size || d.entryOffset > size - fileTable ||
        size - fileTable - d.entryOffset < FileEntrySize)
      return -1;
    uint64_t nameOffset = LoadLe64(source->tableBlock + fileTable + d.entryOffset);
    if (AppendName(source, nameOffset, unit, out, &length) != 0) return -1;
    if (d.parentOffset > size - dirTable || size - dirTable - d.parentOffset < DirRecordSize) return -1;
    ReadDirRecord(source->tableBlock + dirTable + d.parentOffset, &d);
  }
  return (int64_t)length;
}
