// Direct UTF-16 <-> UTF-8 conversion for paths, which are UTF-16 in the
// library's interface and UTF-8 on disk. Unpaired surrogates and invalid
// UTF-8 become U+FFFD.
#include "platform/core/private.h"

std::string Utf16ToUtf8(const char16_t* text, int64_t units) {
  std::string out;
  if (!text) return out;
  for (int64_t i = 0; units < 0 ? text[i] != 0 : i < units; i++) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && (units < 0 || i + 1 < units) && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string PathToNarrow(const char16_t* path) { return Utf16ToUtf8(path, -1); }

std::u16string PathToWide(const char* path) {
  std::u16string out;
  if (!path) return out;
  const auto* p = reinterpret_cast<const uint8_t*>(path);
  while (*p) {
    uint32_t c = *p;
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    uint32_t value = extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    if (extra == 0) value = c;
    int taken = 1;
    bool good = extra >= 0;
    for (int i = 1; good && i <= extra; i++) {
      if ((p[i] & 0xC0) != 0x80) {
        good = false;
        break;
      }
      value = value << 6 | (p[i] & 0x3F);
      taken++;
    }
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (good && (value < least[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
      good = false;
    if (!good) {
      value = 0xFFFD;
      taken = extra > 0 ? taken : 1;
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
