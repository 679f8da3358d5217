// The LZ decoder (see lz.h). It runs for every LZ-coded asset at start-up,
// so it is written for speed: literal runs are found eight bytes at a time,
// each token is bounds-checked once, long matches are copied sixteen bytes
// at a time, and a match that overlaps its own output grows its pattern by
// doubling chunks. The bytes it writes are those of the plain byte-by-byte
// rule.
#include "archive/lz.h"

#include <string.h>

#include "archive/layout.h"

namespace {

inline void Store64(uint8_t* p, uint64_t v) {
  memcpy(p, &v, 8);
}
inline void Copy16(uint8_t* dst, const uint8_t* src) {
  memcpy(dst, src, 16);
}
inline void Copy8(uint8_t* dst, const uint8_t* src) {
  memcpy(dst, src, 8);
}

constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr uint64_t Highs = 0x8080808080808080ull;

// Copies length bytes from distance back (distance <= bytes made so far,
// op + length <= oend): the result of copying byte by byte in increasing
// order.
inline void CopyMatch(uint8_t* op, uint64_t distance, uint64_t length, uint8_t* oend) {
  uint8_t* mend = op + length;
  if (distance < 16) {
    // Overlapping: copy the pattern once, then from twice as far back (the
    // output is periodic with the distance), until chunks are 16 bytes.
    while (distance < 16 && (uint64_t)(mend - op) > distance) {
      memcpy(op, op - distance, distance);
      op += distance;
      distance <<= 1;
    }
    if ((uint64_t)(mend - op) <= distance) {
      memcpy(op, op - distance, mend - op);
      return;
    }
  }
  if (oend - mend >= 16) {
    // Room past the match: whole 16-byte chunks, the last may spill over
    // bytes that later tokens write.
    do {
      Copy16(op, op - distance);
      op += 16;
    } while (op < mend);
    return;
  }
  while (mend - op >= 16) {
    Copy16(op, op - distance);
    op += 16;
  }
  memcpy(op, op - distance, mend - op);
}

// The same copy where the output has at least length + 16 bytes of room:
// whole chunks, the last one spilling past the match into bytes that later
// tokens write. A distance under 8 is first written byte by byte up to the
// smallest multiple of the distance that is at least 8, from which 8-byte
// chunks read only bytes already written.
inline void WildCopyMatch(uint8_t* op, uint64_t distance, uint64_t length) {
  static const uint8_t ChunkDistance[8] = {0, 8, 8, 9, 8, 10, 12, 14};
  uint8_t* const mend = op + length;
  const uint8_t* from = op - distance;
  if (distance >= 8) {
    // Most matches are short: two words, each reading only bytes written.
    Copy8(op, from);
    Copy8(op + 8, from + 8);
    if (length <= 16) return;
    op += 16;
    from += 16;
    if (distance >= 16) {
      do {
        Copy16(op, from);
        op += 16;
        from += 16;
      } while (op < mend);
      return;
    }
  } else {
    unsigned step = ChunkDistance[distance];
    for (unsigned i = 0; i < step; i++) op[i] = from[i];
    from = op;
    op += step;
    if (op >= mend) return;
  }
  do {
    Copy8(op, from);
    op += 8;
    from += 8;
  } while (op < mend);
}

constexpr uint64_t WidthMasks[3] = {0xFF, 0xFFFF, 0xFFFFFF};

}  // namespace

int ReadLzHeader(const uint8_t* src, uint64_t srcSize, LzHeader* header) {
  if (src == nullptr || srcSize < LzHeaderSize) return -1;
  header->outputSize = LoadLe32(src);
  header->streamSize = LoadLe32(src + 4);
  header->escapeByte = src[8];
  return 0;
}

int LzDeclares(const uint8_t* src, uint64_t srcSize, uint64_t expected) {
  LzHeader header;
  if (ReadLzHeader(src, srcSize, &header) != 0) return 0;
  if (header.outputSize != expected) return 0;
  uint64_t stream = header.streamSize < srcSize ? header.streamSize : srcSize;
  if (stream < LzHeaderSize) return 0;
  return expected <= (stream - LzHeaderSize) * LzMaxMatch;
}

int LzDecode(const uint8_t* src, uint64_t srcSize, uint8_t* dst, uint64_t dstSize, uint32_t* outputSize) {
  LzHeader header;
  if (ReadLzHeader(src, srcSize, &header) != 0) return -1;
  if (outputSize != nullptr) *outputSize = header.outputSize;
  if (dst == nullptr) return 0;
  if (header.streamSize < LzHeaderSize || header.streamSize > srcSize) return -1;
  if (header.outputSize > dstSize) return -1;

  const uint8_t* ip = src + LzHeaderSize;
  const uint8_t* const iend = src + header.streamSize;
  uint8_t* op = dst;
  uint8_t* const oend = dst + header.outputSize;
  const uint8_t escape = header.escapeByte;
  const uint64_t escapes = Ones * escape;

  // While 16 source bytes and 32 bytes of output room remain, a token's bytes
  // can be loaded as one word and literals and matches can be stored in
  // whole words; each token is checked once against both ends.
  if (header.streamSize >= LzHeaderSize + 16 && header.outputSize >= 32) {
    const uint8_t* const ifast = iend - 16;
    uint8_t* const ofast = oend - 32;
    while (ip <= ifast && op <= ofast) {
      uint64_t v = Load64(ip);
      uint64_t x = v ^ escapes;
      uint64_t found = (x - Ones) & ~x & Highs;
      Store64(op, v);
      if (found == 0) {
        ip += 8;
        op += 8;
        continue;
      }
      unsigned n = (unsigned)__builtin_ctzll(found) >> 3;
      ip += n;
      op += n;
      uint64_t token = Load64(ip);
      unsigned c = (unsigned)(token >> 8) & 0xFF;
      if (c == escape) {
        *op++ = escape;
        ip += 2;
        continue;
      }
      unsigned m = c - (c > escape);
      unsigned widthCode = m & 3;
      if (widthCode == 3) return -1;
      unsigned extended = (m >> 2) & 1;
      uint64_t length = (m >> 3) + LzMinMatch;
      uint64_t rest = token >> 16;
      if (extended) {
        length += (rest & 0xFF) << 5;
        rest >>= 8;
      }
      uint64_t distance = (rest & WidthMasks[widthCode]) + 1;
      ip += 3 + extended + widthCode;
      uint64_t room = (uint64_t)(oend - op);
      if (distance > (uint64_t)(op - dst) || length > room) return -1;
      if (room - length >= 16) {
        WildCopyMatch(op, distance, length);
      } else {
        CopyMatch(op, distance, length, oend);
      }
      op += length;
    }
  }

  // The rest, byte by byte where the buffers are close to their ends.
  while (ip < iend) {
    if (iend - ip >= 8 && oend - op >= 8) {
      // Up to eight literals at once: store the word, keep the bytes before
      // the first escape.
      uint64_t v = Load64(ip);
      uint64_t x = v ^ escapes;
      uint64_t found = (x - Ones) & ~x & Highs;
      Store64(op, v);
      if (found == 0) {
        ip += 8;
        op += 8;
        continue;
      }
      unsigned n = (unsigned)__builtin_ctzll(found) >> 3;
      ip += n;
      op += n;
    } else if (*ip != escape) {
      if (op == oend) return -1;
      *op++ = *ip++;
      continue;
    }

    // ip is at an escape byte.
    if (iend - ip < 2) return -1;
    unsigned c = ip[1];
    if (c == escape) {
      if (op == oend) return -1;
      *op++ = escape;
      ip += 2;
      continue;
    }
    unsigned m = c > escape ? c - 1 : c;
    unsigned width = (m & 3) + 1;
    if (width == 4) return -1;
    unsigned extended = (m >> 2) & 1;
    if ((uint64_t)(iend - ip) < 2 + extended + width) return -1;
    uint64_t length = (m >> 3) + LzMinMatch;
    const uint8_t* q = ip + 2;
    if (extended) length += (uint64_t)(*q++) << 5;
    uint64_t distance = q[0];
    if (width > 1) distance |= (uint64_t)q[1] << 8;
    if (width > 2) distance |= (uint64_t)q[2] << 16;
    distance += 1;
    ip = q + width;
    if (distance > (uint64_t)(op - dst) || length > (uint64_t)(oend - op)) return -1;
    CopyMatch(op, distance, length, oend);
    op += length;
  }
  return op == oend ? 0 : -1;
}
