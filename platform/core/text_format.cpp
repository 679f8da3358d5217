// The printf formatting both backends share for text drawing: a UTF-16
// format, numbers formatted by the C library one conversion at a time, and
// "%s" taking UTF-16 text. Each conversion is read whole first (flags,
// width, precision, length), then formatted from its argument; anything
// that is no conversion is kept as it stands. The result always ends with a
// terminator within the destination.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/platform.h"

namespace {

struct Output {
  char16_t* dst;
  int room;  // units available before the terminator
  int used;
  void Put(char16_t c) {
    if (used < room) dst[used++] = c;
  }
  void PutNarrow(const char* text) {
    for (; *text; text++) Put(char16_t(uint8_t(*text)));
  }
};

// One conversion as read from the format.
struct Conversion {
  char flags[64];  // "%" and the flags as written, for the C library
  bool leftAlign;  // a '-' flag, or a negative width from '*'
  int width;       // -1 when none
  int precision;   // -1 when none
  int longs;       // 1 l, 2 ll (z, j, t too), -1 h, -2 hh, 3 L (long double)
  char16_t type;   // the conversion character; 0 at the format's end
};

// Reads the conversion whose text starts at p, just past its '%', taking a
// width or precision given as '*' from the arguments. Answers where its
// conversion character stands.
const char16_t* ReadConversion(const char16_t* p, va_list* ap, Conversion* conversion) {
  Conversion& c = *conversion;
  c = Conversion{"%", false, -1, -1, 0, 0};
  size_t length = 1;
  while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
    if (*p == u'-') c.leftAlign = true;
    if (length < sizeof c.flags - 1) c.flags[length++] = char(*p), c.flags[length] = 0;
    p++;
  }
  if (*p == u'*') {
    c.width = va_arg(*ap, int);
    if (c.width < 0) c.leftAlign = true, c.width = -c.width;
    p++;
  } else {
    for (c.width = 0; *p >= u'0' && *p <= u'9'; p++) c.width = c.width * 10 + (*p - u'0');
    if (c.width == 0) c.width = -1;
  }
  if (c.width > 4096) c.width = 4096;
  if (*p == u'.') {
    p++;
    if (*p == u'*') {
      c.precision = va_arg(*ap, int);
      p++;
    } else {
      for (c.precision = 0; *p >= u'0' && *p <= u'9'; p++) c.precision = c.precision * 10 + (*p - u'0');
    }
    if (c.precision > 4096) c.precision = 4096;
  }
  for (;; p++) {
    if (*p == u'l')
      c.longs = c.longs == 1 ? 2 : 1;
    else if (*p == u'h')
      c.longs = c.longs == -1 ? -2 : -1;
    else if (*p == u'L')
      c.longs = 3;
    else if (*p == u'z' || *p == u'j' || *p == u't')
      c.longs = 2;
    else
      break;
  }
  c.type = *p;
  return p;
}

// A number formatted by the C library as the conversion asks, with the C
// library's conversion type (such as "lld") in place of its own.
template <typename Number>
void PutNumber(Output* out, const Conversion& c, const char* type, Number value) {
  char format[80];
  snprintf(format, sizeof format, "%s%s", c.flags, c.leftAlign && !strchr(c.flags, '-') ? "-" : "");
  size_t n = strlen(format);
  if (c.width >= 0) n += size_t(snprintf(format + n, sizeof format - n, "%d", c.width));
  if (c.precision >= 0) n += size_t(snprintf(format + n, sizeof format - n, ".%d", c.precision));
  snprintf(format + n, sizeof format - n, "%s", type);
  char number[4200];
  snprintf(number, sizeof number, format, value);
  out->PutNarrow(number);
}

long long SignedArgument(int longs, va_list* ap) {
  if (longs == 2) return va_arg(*ap, long long);
  if (longs == 1) return va_arg(*ap, long);
  if (longs == -1) return short(va_arg(*ap, int));
  if (longs == -2) return (signed char)(va_arg(*ap, int));
  return va_arg(*ap, int);
}

unsigned long long UnsignedArgument(int longs, va_list* ap) {
  if (longs == 2) return va_arg(*ap, unsigned long long);
  if (longs == 1) return va_arg(*ap, unsigned long);
  if (longs == -1) return (unsigned short)(va_arg(*ap, unsigned));
  if (longs == -2) return (unsigned char)(va_arg(*ap, unsigned));
  return va_arg(*ap, unsigned);
}

// UTF-16 text padded with spaces to the width, on the side the alignment
// leaves.
void PutPadded(Output* out, const char16_t* text, int units, const Conversion& c) {
  int pad = c.width > units ? c.width - units : 0;
  if (!c.leftAlign)
    for (int i = 0; i < pad; i++) out->Put(u' ');
  for (int i = 0; i < units; i++) out->Put(text[i]);
  if (c.leftAlign)
    for (int i = 0; i < pad; i++) out->Put(u' ');
}

// Formats one conversion from its argument; false when it is no conversion
// (nothing is taken then).
bool FormatConversion(const Conversion& c, va_list* ap, Output* out) {
  switch (c.type) {
    case u'd':
    case u'i':
      PutNumber(out, c, "lld", SignedArgument(c.longs, ap));
      return true;
    case u'u':
    case u'x':
    case u'X':
    case u'o':
      PutNumber(out, c,
                c.type == u'u'   ? "llu"
                : c.type == u'x' ? "llx"
                : c.type == u'X' ? "llX"
                                 : "llo",
                UnsignedArgument(c.longs, ap));
      return true;
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G': {
      char type[2] = {char(c.type), 0};
      PutNumber(out, c, type, c.longs == 3 ? double(va_arg(*ap, long double)) : va_arg(*ap, double));
      return true;
    }
    case u'c': {
      char16_t single = char16_t(va_arg(*ap, int));
      PutPadded(out, &single, 1, c);
      return true;
    }
    case u's': {
      const char16_t* text = va_arg(*ap, const char16_t*);
      if (!text) text = u"(null)";
      int units = 0;
      while (text[units] && (c.precision < 0 || units < c.precision)) units++;
      PutPadded(out, text, units, c);
      return true;
    }
    case u'p': {
      char pointer[32];
      snprintf(pointer, sizeof pointer, "%p", va_arg(*ap, void*));
      out->PutNarrow(pointer);
      return true;
    }
    case u'%':
      out->Put(u'%');
      return true;
    default:
      return false;
  }
}

}  // namespace

int FormatText(char16_t* dst, int dstUnits, const char16_t* format, va_list args) {
  if (!dst || dstUnits <= 0) return 0;
  Output out = {dst, dstUnits - 1, 0};
  va_list ap;
  va_copy(ap, args);
  for (const char16_t* p = format ? format : u""; *p; p++) {
    if (*p != u'%') {
      out.Put(*p);
      continue;
    }
    const char16_t* start = p;
    Conversion conversion;
    p = ReadConversion(p + 1, &ap, &conversion);
    if (FormatConversion(conversion, &ap, &out)) continue;
    // Not a conversion: the text is kept as it stands.
    for (const char16_t* q = start; q < p; q++) out.Put(*q);
    if (!*p) break;
    out.Put(*p);
  }
  va_end(ap);
  // A cut that falls inside a surrogate pair drops its first half.
  if (out.used == out.room && out.used > 0 && dst[out.used - 1] >= 0xD800 && dst[out.used - 1] <= 0xDBFF)
    out.used--;
  dst[out.used] = 0;
  return out.used;
}

int FormatTextInto(char16_t* dst, int dstUnits, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int units = FormatText(dst, dstUnits, format, args);
  va_end(args);
  return units;
}
