// Direct UTF-16 <-> UTF-8 conversion. Two kinds of text pass through here:
//
// - Text to show (captions, report texts, font text): unpaired surrogates
//   become U+FFFD (Utf16ToUtf8).
// - Paths, which are UTF-16 in the library's interface and bytes on disk.
//   Valid UTF-8 becomes its characters, and each byte that is not part of
//   valid UTF-8 becomes the lone surrogate U+DC80..U+DCFF (0xDC00 plus the
//   byte), which turns back into that byte. So a path's bytes come back from
//   UTF-16 exactly as they were, and a folder named with the byte 0xE9 is
//   found again under its name. UTF-16 with no lone surrogate, or any that
//   came from bytes, comes back from its bytes unchanged too. A run of
//   escapes written by hand that spells valid UTF-8 does not: u"\xDCC3\xDCA9"
//   gives the bytes of u"é" and comes back as u"é", so the two name one
//   file. This is the one place that converts paths; every file operation of
//   the platform, and any tool that needs it, goes through it. A converted
//   path goes into the caller's buffer whole or not at all (StoreBounded,
//   which the current directory and absolute paths use too).
#include "platform/core/private.h"

namespace {

constexpr char16_t EscapeBase = 0xDC00;

bool IsHigh(uint32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(uint32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    *out += char(c);
  } else if (c < 0x800) {
    *out += char(0xC0 | (c >> 6));
    *out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += char(0xE0 | (c >> 12));
    *out += char(0x80 | ((c >> 6) & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  } else {
    *out += char(0xF0 | (c >> 18));
    *out += char(0x80 | ((c >> 12) & 0x3F));
    *out += char(0x80 | ((c >> 6) & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  }
}

// The UTF-16 text as UTF-8. A lone surrogate is handed to lone, which
// appends what stands for it and answers false when nothing can.
template <typename Lone>
bool EncodeUtf8(const char16_t* text, int64_t units, std::string* out, Lone lone) {
  if (!text) return true;
  for (int64_t i = 0; units < 0 ? text[i] != 0 : i < units; i++) {
    uint32_t c = text[i];
    bool next = units < 0 || i + 1 < units;
    if (IsHigh(c) && next && IsLow(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    } else if (IsHigh(c) || IsLow(c)) {
      if (!lone(out, c)) return false;
      continue;
    }
    AppendUtf8(out, c);
  }
  return true;
}

// The length of the valid UTF-8 sequence at p (1..4) and its value, or 0
// when the bytes there are not one (overlong forms, surrogates, values above
// U+10FFFF and cut sequences included).
int DecodeUtf8(const uint8_t* p, uint32_t* value) {
  uint32_t c = p[0];
  if (c < 0x80) {
    *value = c;
    return 1;
  }
  int extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
  if (extra == 0) return 0;
  uint32_t decoded = c & (0x3F >> extra);
  for (int i = 1; i <= extra; i++) {
    if ((p[i] & 0xC0) != 0x80) return 0;  // the terminator stops here too
    decoded = decoded << 6 | (p[i] & 0x3F);
  }
  static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (decoded < least[extra] || decoded > 0x10FFFF || (decoded >= 0xD800 && decoded <= 0xDFFF)) return 0;
  *value = decoded;
  return 1 + extra;
}

}  // namespace

std::string Utf16ToUtf8(const char16_t* text, int64_t units) {
  std::string out;
  EncodeUtf8(text, units, &out, [](std::string* to, uint32_t) {
    AppendUtf8(to, 0xFFFD);
    return true;
  });
  return out;
}

bool PathToNarrow(const char16_t* path, std::string* out) {
  out->clear();
  // Only an escaped byte stands for itself; any other lone surrogate names
  // no file.
  bool named = EncodeUtf8(path, -1, out, [](std::string* to, uint32_t c) {
    if (c < EscapeBase + 0x80 || c > EscapeBase + 0xFF) return false;
    *to += char(c - EscapeBase);
    return true;
  });
  if (!named) out->clear();
  return named && !out->empty();
}

std::u16string PathToWide(const char* path) {
  std::u16string out;
  if (!path) return out;
  const auto* p = reinterpret_cast<const uint8_t*>(path);
  while (*p) {
    uint32_t value = 0;
    int taken = DecodeUtf8(p, &value);
    if (taken == 0) {
      out += char16_t(EscapeBase + *p);
      p++;
      continue;
    }
    if (value >= 0x10000) {
      out += char16_t(0xD800 + ((value - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      out += char16_t(value);
    }
    p += taken;
  }
  return out;
}

int StoreBounded(const std::u16string& text, char16_t* out, int64_t bytes) {
  if (!out) return -1;
  int64_t units = bytes / 2;
  if (int64_t(text.size()) + 1 > units) {
    if (units > 0) out[0] = 0;
    return -1;
  }
  MemCopy(out, text.data(), text.size() * 2);
  out[text.size()] = 0;
  return 0;
}

int64_t FilePathToBytes(const char16_t* path, char* out, int64_t outBytes) {
  std::string bytes;
  if (!out || !PathToNarrow(path, &bytes) || int64_t(bytes.size()) + 1 > outBytes) {
    if (out && outBytes > 0) out[0] = 0;
    return -1;
  }
  MemCopy(out, bytes.c_str(), bytes.size() + 1);
  return int64_t(bytes.size());
}

int64_t FilePathFromBytes(const char* bytes, char16_t* out, int64_t outBytes) {
  std::u16string wide = PathToWide(bytes);
  if (StoreBounded(wide, out, outBytes) != 0) return -1;
  return int64_t(wide.size());
}
