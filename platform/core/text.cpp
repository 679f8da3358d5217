// Text in every encoding the library names: characters (CharRead,
// CharWrite), strings of code units (Str*), and conversion between encodings
// through iconv with one conversion state per thread. Double-byte code pages
// know their lead bytes, so a two-byte character is one value (lead * 256 +
// trail) and never mistaken for a letter or a separator. Raw bytes are one
// character per byte, converted unchanged.
#include <errno.h>
#include <iconv.h>
#include <string.h>

#include "platform/core/private.h"

namespace {

bool Known(uint32_t encoding) {
  switch (encoding) {
    case EncodingCp932:
    case EncodingCp936:
    case EncodingCp949:
    case EncodingCp950:
    case EncodingCp1252:
    case EncodingUtf16Le:
    case EncodingUtf16Be:
    case EncodingIso8859_15:
    case RawBytesEncoding:
    case EncodingUtf32Le:
    case EncodingUtf32Be:
    case EncodingUtf8:
      return true;
    default:
      return false;
  }
}

const char* IconvName(uint32_t encoding) {
  switch (encoding) {
    case EncodingCp932:
      return "CP932";  // not SHIFT_JIS, which lacks characters such as ～ and ①
    case EncodingCp936:
      return "CP936";
    case EncodingCp949:
      return "CP949";
    case EncodingCp950:
      return "CP950";
    case EncodingCp1252:
      return "CP1252";
    case EncodingUtf16Le:
      return "UTF-16LE";  // named with its byte order, so no mark is written
    case EncodingUtf16Be:
      return "UTF-16BE";
    case EncodingIso8859_15:
      return "ISO-8859-15";
    case EncodingUtf32Le:
      return "UTF-32LE";
    case EncodingUtf32Be:
      return "UTF-32BE";
    case EncodingUtf8:
      return "UTF-8";
    default:
      return nullptr;
  }
}

bool IsDoubleByte(uint32_t encoding) {
  return encoding == EncodingCp932 || encoding == EncodingCp936 || encoding == EncodingCp949 ||
         encoding == EncodingCp950;
}

bool IsLeadByte(uint32_t encoding, uint8_t byte) {
  if (encoding == EncodingCp932) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return byte >= 0x81 && byte <= 0xFE;
}

int UnitBytes(uint32_t encoding) {
  switch (encoding) {
    case EncodingUtf16Le:
    case EncodingUtf16Be:
      return 2;
    case EncodingUtf32Le:
    case EncodingUtf32Be:
      return 4;
    default:
      return 1;
  }
}

uint32_t Unit(const uint8_t* p, uint32_t encoding) {
  switch (encoding) {
    case EncodingUtf16Le:
      return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    case EncodingUtf16Be:
      return uint32_t(p[1]) | uint32_t(p[0]) << 8;
    case EncodingUtf32Le:
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    case EncodingUtf32Be:
      return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
    default:
      return p[0];
  }
}

void PutUnit(uint8_t* p, uint32_t value, uint32_t encoding) {
  switch (encoding) {
    case EncodingUtf16Le:
      p[0] = uint8_t(value), p[1] = uint8_t(value >> 8);
      break;
    case EncodingUtf16Be:
      p[1] = uint8_t(value), p[0] = uint8_t(value >> 8);
      break;
    case EncodingUtf32Le:
      for (int i = 0; i < 4; i++) p[i] = uint8_t(value >> (8 * i));
      break;
    case EncodingUtf32Be:
      for (int i = 0; i < 4; i++) p[3 - i] = uint8_t(value >> (8 * i));
      break;
    default:
      p[0] = uint8_t(value);
      break;
  }
}

// Code units of a terminated string, terminator not counted.
int64_t Units(uint32_t encoding, const void* text) {
  if (!text) return 0;
  int unit = UnitBytes(encoding);
  const auto* p = static_cast<const uint8_t*>(text);
  int64_t n = 0;
  while (Unit(p + n * unit, encoding) != 0) n++;
  return n;
}

// One conversion descriptor per pair of encodings and thread, opened on first
// use and closed when the thread ends.
struct ConverterCache {
  struct Entry {
    uint32_t from, to;
    iconv_t cd;
  };
  Entry entries[8] = {};
  int count = 0;
  ~ConverterCache() {
    for (int i = 0; i < count; i++) iconv_close(entries[i].cd);
  }
  // whole: a descriptor that stops at a character the target lacks, instead
  // of dropping it.
  iconv_t Get(uint32_t from, uint32_t to, bool whole) {
    uint32_t key = whole ? to | 0x80000000u : to;
    for (int i = 0; i < count; i++) {
      if (entries[i].from == from && entries[i].to == key) return entries[i].cd;
    }
    char target[64];
    snprintf(target, sizeof target, whole ? "%s" : "%s//IGNORE", IconvName(to));
    iconv_t cd = iconv_open(target, IconvName(from));
    if (cd == iconv_t(-1)) return cd;
    if (count == 8) {
      iconv_close(entries[0].cd);
      memmove(entries, entries + 1, sizeof(Entry) * 7);
      count = 7;
    }
    entries[count++] = {from, key, cd};
    return cd;
  }
};

thread_local ConverterCache converters;

// Whether the bytes decode whole in their encoding: read as a conversion
// into another encoding reads them, into a scratch buffer. A sequence the
// encoding does not define (in UTF-8 a stray byte, an overlong form, an
// encoded surrogate or one cut short; in UTF-16 a lone surrogate) answers
// false.
bool DecodesWhole(const uint8_t* text, int64_t bytes, uint32_t encoding) {
  uint32_t probe = encoding == EncodingUtf32Le ? EncodingUtf16Le : EncodingUtf32Le;
  iconv_t cd = converters.Get(encoding, probe, true);
  if (cd == iconv_t(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(text));
  size_t inLeft = size_t(bytes);
  bool whole = true;
  while (inLeft > 0) {
    char scratch[256];
    char* out = scratch;
    size_t outLeft = sizeof scratch;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1)) break;
    if (errno != E2BIG) {
      whole = false;
      break;
    }
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return whole && inLeft == 0;
}

}  // namespace

uint32_t NarrowEncoding(void) {
  return EncodingCp932;
}

int CharInitCodes(void) {
  return 0;
}

int CharUnitBytes(uint32_t encoding) {
  return UnitBytes(encoding);
}

uint32_t CharRead(const void* text, uint32_t encoding, int* bytes) {
  int size = 0;
  uint32_t value = 0;
  const auto* p = static_cast<const uint8_t*>(text);
  if (p) {
    switch (encoding) {
      case EncodingUtf16Le:
      case EncodingUtf16Be: {
        value = Unit(p, encoding);
        size = value ? 2 : 0;
        uint32_t low = value >= 0xD800 && value <= 0xDBFF ? Unit(p + 2, encoding) : 0;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
          size = 4;
        }
        break;
      }
      case EncodingUtf32Le:
      case EncodingUtf32Be:
        value = Unit(p, encoding);
        size = value ? 4 : 0;
        break;
      case EncodingUtf8: {
        value = p[0];
        size = value ? 1 : 0;
        int extra = value >= 0xF0 && value <= 0xF4  ? 3
                    : value >= 0xE0                 ? 2
                    : value >= 0xC2 && value < 0xE0 ? 1
                                                    : 0;
        if (value >= 0xF5) extra = 0;
        uint32_t decoded = extra == 1 ? value & 0x1F : extra == 2 ? value & 0x0F : value & 0x07;
        bool good = extra > 0;
        for (int i = 1; good && i <= extra; i++) {
          if ((p[i] & 0xC0) != 0x80)
            good = false;
          else
            decoded = decoded << 6 | (p[i] & 0x3F);
        }
        static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (good && decoded >= least[extra] && decoded <= 0x10FFFF &&
            !(decoded >= 0xD800 && decoded <= 0xDFFF)) {
          value = decoded;
          size = 1 + extra;
        }
        break;
      }
      default:
        value = p[0];
        size = value ? 1 : 0;
        if (IsDoubleByte(encoding) && IsLeadByte(encoding, p[0]) && p[1] != 0) {
          value = uint32_t(p[0]) << 8 | p[1];
          size = 2;
        }
        break;
    }
  }
  if (bytes) *bytes = size;
  return value;
}

int CharWrite(uint32_t value, uint32_t encoding, void* buffer, int64_t room) {
  uint8_t out[4];
  int size;
  switch (encoding) {
    case EncodingUtf16Le:
    case EncodingUtf16Be:
      if (value >= 0x10000 && value <= 0x10FFFF) {
        PutUnit(out, 0xD800 + ((value - 0x10000) >> 10), encoding);
        PutUnit(out + 2, 0xDC00 + ((value - 0x10000) & 0x3FF), encoding);
        size = 4;
      } else {
        PutUnit(out, value, encoding);
        size = 2;
      }
      break;
    case EncodingUtf32Le:
    case EncodingUtf32Be:
      PutUnit(out, value, encoding);
      size = 4;
      break;
    case EncodingUtf8:
      if (value < 0x80) {
        out[0] = uint8_t(value), size = 1;
      } else if (value < 0x800) {
        out[0] = uint8_t(0xC0 | value >> 6), out[1] = uint8_t(0x80 | (value & 0x3F)), size = 2;
      } else if (value < 0x10000) {
        out[0] = uint8_t(0xE0 | value >> 12), out[1] = uint8_t(0x80 | ((value >> 6) & 0x3F));
        out[2] = uint8_t(0x80 | (value & 0x3F)), size = 3;
      } else {
        out[0] = uint8_t(0xF0 | (value >> 18 & 0x07)), out[1] = uint8_t(0x80 | ((value >> 12) & 0x3F));
        out[2] = uint8_t(0x80 | ((value >> 6) & 0x3F)), out[3] = uint8_t(0x80 | (value & 0x3F)), size = 4;
      }
      break;
    default:
      if (IsDoubleByte(encoding) && value > 0xFF) {
        out[0] = uint8_t(value >> 8), out[1] = uint8_t(value), size = 2;
      } else {
        out[0] = uint8_t(value), size = 1;
      }
      break;
  }
  if (!buffer || room < size) return 0;
  MemCopy(buffer, out, uint64_t(size));
  return size;
}

int64_t StrLength(uint32_t encoding, const void* text) {
  return Units(encoding, text) * UnitBytes(encoding);
}

int64_t StrCopy(uint32_t encoding, void* dst, const void* src) {
  if (!dst || !src) return 0;
  int64_t bytes = StrLength(encoding, src);
  MemMove(dst, src, uint64_t(bytes + UnitBytes(encoding)));
  return bytes;
}

int64_t StrCopyCount(uint32_t encoding, void* dst, int64_t dstBytes, const void* src, int64_t count) {
  int unit = UnitBytes(encoding);
  if (!dst || dstBytes < unit) return 0;
  int64_t units = src ? Units(encoding, src) : 0;
  if (count >= 0 && units > count) units = count;
  if (units > dstBytes / unit - 1) units = dstBytes / unit - 1;
  if (units > 0) MemMove(dst, src, uint64_t(units * unit));
  MemFill(static_cast<uint8_t*>(dst) + units * unit, 0, uint64_t(unit));
  return units * unit;
}

int64_t StrCopyBounded(uint32_t encoding, void* dst, int64_t dstBytes, const void* src) {
  return StrCopyCount(encoding, dst, dstBytes, src, -1);
}

int64_t StrAppend(uint32_t encoding, void* dst, int64_t bound, const void* src) {
  int unit = UnitBytes(encoding);
  if (!dst || !src) return 0;
  auto* out = static_cast<uint8_t*>(dst);
  // The current length, looked for only within the bound.
  int64_t have = 0;
  int64_t limit = bound / unit;
  while (have < limit && Unit(out + have * unit, encoding) != 0) have++;
  if (have >= limit - 1) return 0;
  int64_t room = limit - 1 - have;
  int64_t units = Units(encoding, src);
  if (units > room) units = room;
  MemMove(out + have * unit, src, uint64_t(units * unit));
  MemFill(out + (have + units) * unit, 0, uint64_t(unit));
  return units;
}

const void* StrFindChar(uint32_t encoding, const void* text, uint32_t character) {
  if (!text) return nullptr;
  const auto* p = static_cast<const uint8_t*>(text);
  for (;;) {
    int bytes = 0;
    uint32_t value = CharRead(p, encoding, &bytes);
    if (bytes == 0) return nullptr;
    if (value == character) return p;
    p += bytes;
  }
}

int StrCompareAscii(uint32_t encoding, const void* text, const char* literal) {
  if (!text || !literal) return 1;
  const auto* p = static_cast<const uint8_t*>(text);
  const auto* l = reinterpret_cast<const uint8_t*>(literal);
  for (;;) {
    int bytes = 0;
    uint32_t value = CharRead(p, encoding, &bytes);
    if (value != *l) return value < *l ? -1 : 1;
    if (bytes == 0) return 0;
    p += bytes;
    l++;
  }
}

int StrCompare(uint32_t encoding, const void* a, const void* b) {
  if (!a || !b) return a == b ? 0 : 1;
  int unit = UnitBytes(encoding);
  const auto* p = static_cast<const uint8_t*>(a);
  const auto* q = static_cast<const uint8_t*>(b);
  for (int64_t i = 0;; i += unit) {
    uint32_t x = Unit(p + i, encoding), y = Unit(q + i, encoding);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

int StrCompareNoCase(uint32_t encoding, const void* a, const void* b) {
  if (!a || !b) return a == b ? 0 : 1;
  const auto* p = static_cast<const uint8_t*>(a);
  const auto* q = static_cast<const uint8_t*>(b);
  for (;;) {
    int m = 0, n = 0;
    uint32_t x = CharRead(p, encoding, &m), y = CharRead(q, encoding, &n);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
    if (m == 0) return 0;
    p += m;
    q += n;
  }
}

void StrUpperAscii(uint32_t encoding, void* text) {
  if (!text) return;
  auto* p = static_cast<uint8_t*>(text);
  for (;;) {
    int bytes = 0;
    uint32_t value = CharRead(p, encoding, &bytes);
    if (bytes == 0) return;
    if (value >= 'a' && value <= 'z') CharWrite(value - 32, encoding, p, bytes);
    p += bytes;
  }
}

namespace {

// StrConvert, and with whole set StrConvertWhole: then a character the
// target lacks, one that does not fit, or a sequence the source's encoding
// cannot decode fails the conversion (-1) and leaves an empty result. The
// same encoding on both sides copies the bytes as they are; whole, it first
// checks that they decode, as a conversion into another encoding would.
int64_t Convert(const void* src, int64_t srcBytes, uint32_t from, void* dst, int64_t dstBytes, uint32_t to,
                bool whole) {
  if (!Known(from) || !Known(to)) return -1;
  int inUnit = UnitBytes(from), outUnit = UnitBytes(to);
  if (!dst || dstBytes < outUnit) return whole ? -1 : 0;
  auto* out = static_cast<uint8_t*>(dst);
  int64_t outRoom = (dstBytes / outUnit - 1) * outUnit;
  // The source, up to its terminator or srcBytes, in whole units.
  int64_t inUnits = 0;
  if (src) {
    const auto* in = static_cast<const uint8_t*>(src);
    int64_t most = srcBytes < 0 ? INT64_MAX : srcBytes / inUnit;
    while (inUnits < most && Unit(in + inUnits * inUnit, from) != 0) inUnits++;
  }
  const auto* in = static_cast<const uint8_t*>(src);
  int64_t written = 0;
  bool lost = false;
  if (whole && from == to && from != RawBytesEncoding && !DecodesWhole(in, inUnits * inUnit, from)) {
    MemFill(out, 0, uint64_t(outUnit));
    return -1;
  }
  if (from == RawBytesEncoding || to == RawBytesEncoding || from == to) {
    // Unit for unit: raw bytes carry their values unchanged; the same
    // encoding on both sides copies whole characters.
    int64_t i = 0;
    while (i < inUnits) {
      int bytes = inUnit;
      uint32_t value = Unit(in + i * inUnit, from);
      if (from == to && from != RawBytesEncoding) {
        value = CharRead(in + i * inUnit, from, &bytes);
        if (i * inUnit + bytes > inUnits * inUnit || written + bytes > outRoom) {
          lost = true;
          break;
        }
        MemCopy(out + written, in + i * inUnit, uint64_t(bytes));
        written += bytes;
        i += bytes / inUnit;
        continue;
      }
      i++;
      if (to == RawBytesEncoding && value > 0xFF) {  // not one byte: dropped
        lost = true;
        continue;
      }
      if (written + outUnit > outRoom) {
        lost = true;
        break;
      }
      PutUnit(out + written, value, to);
      written += outUnit;
    }
  } else {
    iconv_t cd = converters.Get(from, to, whole);
    if (cd == iconv_t(-1)) return -1;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
    size_t inLeft = size_t(inUnits * inUnit);
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = size_t(outRoom);
    while (inLeft > 0) {
      size_t inBefore = inLeft, outBefore = outLeft;
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1)) break;
      if (whole) {
        lost = true;  // a character the target lacks, or no room for it
        break;
      }
      // With //IGNORE iconv reports an error even when it converted all it
      // could, and may stop early after skipping: judge by the input used
      // up, and call again while it makes progress.
      if (inLeft == 0 || errno == E2BIG || errno == EINVAL) break;
      if (errno != EILSEQ) break;
      if (inLeft != inBefore || outLeft != outBefore) continue;
      // A sequence it cannot read and did not skip: skip one unit.
      size_t skip = size_t(inUnit) < inLeft ? size_t(inUnit) : inLeft;
      inPtr += skip;
      inLeft -= skip;
    }
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1)) lost = true;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    written = outPtr - reinterpret_cast<char*>(out);
  }
  if (whole && lost) {
    MemFill(out, 0, uint64_t(outUnit));
    return -1;
  }
  MemFill(out + written, 0, uint64_t(outUnit));
  return written;
}

}  // namespace

int64_t StrConvert(const void* src, int64_t srcBytes, uint32_t from, void* dst, int64_t dstBytes,
                   uint32_t to) {
  return Convert(src, srcBytes, from, dst, dstBytes, to, false);
}

int64_t StrConvertWhole(const void* src, int64_t srcBytes, uint32_t from, void* dst, int64_t dstBytes,
                        uint32_t to) {
  return Convert(src, srcBytes, from, dst, dstBytes, to, true);
}
