// The LZ encoder (see lz.h): the packer's way of making LZ streams. The
// escape byte is the least frequent byte value, so escaped literals are
// rare. Matches are found through hash chains over 4-byte prefixes within
// the last 16 MiB, with a one-step lazy look-ahead; a match is emitted only
// where its token is shorter than the literals it replaces, so the stream
// never exceeds LzEncodeBound.
#include <string.h>

#include "archive/layout.h"
#include "archive/lz.h"
#include "platform/platform.h"

namespace {

constexpr int MaxHashBits = 20;
constexpr int ChainDepth = 16;
// After this many positions in a row without a match, the search skips
// ahead, more the longer the stretch (incompressible data passes quickly).
constexpr uint32_t MissesBeforeSkipping = 128;
constexpr uint32_t MostSkipped = 8;
// A match this long is taken at once, without searching further.
constexpr uint32_t GoodEnough = 256;

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline uint32_t Hash4(const uint8_t* p, int shift) {
  return (Load32(p) * 2654435761u) >> shift;
}

// The number of equal bytes at a and b, at most limit.
inline uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t n = 0;
  while (n + 8 <= limit) {
    uint64_t diff = Load64(a + n) ^ Load64(b + n);
    if (diff != 0) return n + ((unsigned)__builtin_ctzll(diff) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) n++;
  return n;
}

inline uint32_t DistanceWidth(uint32_t distance) {
  uint32_t d = distance - 1;
  return d < 0x100 ? 1 : d < 0x10000 ? 2 : 3;
}
// Bytes of a match token.
inline uint32_t MatchCost(uint32_t length, uint32_t distance) {
  return 2 + (length - LzMinMatch >= 32 ? 1 : 0) + DistanceWidth(distance);
}

struct Finder {
  const uint8_t* src;
  uint32_t size;
  uint32_t* head;  // last position + 1 of each hash, 0 = none
  uint32_t* prev;  // previous position + 1 with the same hash, per window slot
  uint32_t mask;
  int shift;  // 32 - hash bits
};

inline void Insert(Finder* f, uint32_t pos) {
  uint32_t h = Hash4(f->src + pos, f->shift);
  f->prev[pos & f->mask] = f->head[h];
  f->head[h] = pos + 1;
}

// The best match at pos by bytes saved (length - token bytes); 0 when none
// saves anything. Positions before pos must have been inserted, pos not.
inline int32_t FindMatch(const Finder* f, uint32_t pos, uint32_t* bestLength, uint32_t* bestDistance) {
  uint32_t limit = f->size - pos;
  if (limit > LzMaxMatch) limit = LzMaxMatch;
  int32_t bestGain = 0;
  uint32_t length = 0;
  const uint8_t* here = f->src + pos;
  uint32_t candidate = f->head[Hash4(here, f->shift)];
  uint32_t prefix = Load32(here);
  for (int depth = 0; depth < ChainDepth && candidate != 0; depth++) {
    uint32_t at = candidate - 1;
    uint32_t distance = pos - at;
    if (distance > LzMaxDistance || distance > f->mask + 1) break;
    const uint8_t* there = f->src + at;
    if (Load32(there) == prefix && there[length] == here[length]) {
      uint32_t n = MatchLength(here, there, limit);
      if (n >= LzMinMatch) {
        int32_t gain = (int32_t)n - (int32_t)MatchCost(n, distance);
        if (gain > bestGain) {
          bestGain = gain;
          length = n;
          *bestLength = n;
          *bestDistance = distance;
          if (n >= GoodEnough || n == limit) break;
        }
      }
    }
    uint32_t next = f->prev[at & f->mask];
    if (next >= candidate) break;  // the slot was reused by a newer position
    candidate = next;
  }
  return bestGain;
}

struct Writer {
  uint8_t* op;
  uint8_t escape;
};

inline void PutLiteral(Writer* w, uint8_t b) {
  *w->op++ = b;
  if (b == w->escape) *w->op++ = b;
}

inline void PutMatch(Writer* w, uint32_t length, uint32_t distance) {
  uint32_t extra = length - LzMinMatch;
  uint32_t width = DistanceWidth(distance);
  uint32_t m = (width - 1);
  uint32_t x = 0;
  int extended = extra >= 32;
  if (extended) {
    m |= 4;
    x = extra >> 5;
    extra &= 31;
  }
  m |= extra << 3;
  *w->op++ = w->escape;
  *w->op++ = (uint8_t)(m < w->escape ? m : m + 1);
  if (extended) *w->op++ = (uint8_t)x;
  uint32_t d = distance - 1;
  for (uint32_t i = 0; i < width; i++) *w->op++ = (uint8_t)(d >> (8 * i));
}

}  // namespace

uint64_t LzEncodeBound(uint64_t size) {
  return LzHeaderSize + size + size / 256;
}

int64_t LzEncode(const uint8_t* src, uint64_t size, uint8_t* dst, uint64_t dstCapacity) {
  if (LzEncodeBound(size) > UINT32_MAX || dstCapacity < LzEncodeBound(size)) return -1;

  uint64_t counts[256] = {};
  for (uint64_t i = 0; i < size; i++) counts[src[i]]++;
  int escape = 0;
  for (int b = 1; b < 256; b++) {
    if (counts[b] < counts[escape]) escape = b;
  }

  Writer w = {dst + LzHeaderSize, (uint8_t)escape};
  uint32_t n = (uint32_t)size;
  if (n >= LzMinMatch + 1) {
    uint32_t window = 1;
    while (window < n && window < LzMaxDistance) window <<= 1;
    int hashBits = 10;
    while (hashBits < MaxHashBits && (1u << hashBits) < n) hashBits++;
    uint64_t headBytes = sizeof(uint32_t) << hashBits;
    Finder f = {src,
                n,
                (uint32_t*)MemAlloc(headBytes),
                (uint32_t*)MemAlloc(sizeof(uint32_t) * (uint64_t)window),
                window - 1,
                32 - hashBits};
    if (f.head == nullptr || f.prev == nullptr) {
      MemFree(f.head);
      MemFree(f.prev);
      return -1;
    }
    memset(f.head, 0, headBytes);
    // The last positions that can start a 4-byte hash.
    uint32_t lastHashed = n - LzMinMatch;
    uint32_t pos = 0;
    uint32_t length = 0, distance = 0;
    int32_t gain = 0;
    int known = 0;  // the match at pos was found by the look-ahead
    uint32_t misses = 0;
    while (pos <= lastHashed) {
      if (!known) gain = FindMatch(&f, pos, &length, &distance);
      known = 0;
      Insert(&f, pos);
      if (gain <= 0) {
        PutLiteral(&w, src[pos]);
        pos++;
        if (++misses > MissesBeforeSkipping) {
          uint32_t skip = (misses - MissesBeforeSkipping) >> 4;
          if (skip > MostSkipped) skip = MostSkipped;
          for (; skip > 0 && pos <= lastHashed; skip--) PutLiteral(&w, src[pos++]);
        }
        continue;
      }
      misses = 0;
      if (length < GoodEnough && pos + 1 <= lastHashed) {
        // One step of look-ahead: a literal now and a better match next.
        uint32_t nextLength = 0, nextDistance = 0;
        int32_t nextGain = FindMatch(&f, pos + 1, &nextLength, &nextDistance);
        if (nextGain > gain + 1) {
          PutLiteral(&w, src[pos]);
          pos++;
          length = nextLength;
          distance = nextDistance;
          gain = nextGain;
          known = 1;
          continue;
        }
      }
      PutMatch(&w, length, distance);
      uint32_t end = pos + length;
      for (uint32_t p = pos + 1; p < end && p <= lastHashed; p++) Insert(&f, p);
      pos = end;
    }
    MemFree(f.head);
    MemFree(f.prev);
    while (pos < n) PutLiteral(&w, src[pos++]);
  } else {
    for (uint32_t pos = 0; pos < n; pos++) PutLiteral(&w, src[pos]);
  }

  uint64_t streamSize = (uint64_t)(w.op - dst);
  StoreLe32(dst, n);
  StoreLe32(dst + 4, (uint32_t)streamSize);
  dst[8] = (uint8_t)escape;
  return (int64_t)streamSize;
}
