// The printf formatting both backends share for text drawing: a UTF-16
// format, numbers formatted by the C library one conversion at a time, and
// "%s" taking UTF-16 text. The result always ends with a terminator within
// the destination.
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
    const char16_t* start = p++;
    // The conversion spec rewritten in narrow characters for snprintf.
    char spec[64] = "%";
    size_t length = 1;
    auto add = [&](char c) {
      if (length < sizeof spec - 1) spec[length++] = c, spec[length] = 0;
    };
    bool leftAlign = false;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
      if (*p == u'-') leftAlign = true;
      add(char(*p++));
    }
    int width = -1, precision = -1;
    if (*p == u'*') {
      width = va_arg(ap, int);
      if (width < 0) leftAlign = true, width = -width;
      p++;
    } else {
      for (width = 0; *p >= u'0' && *p <= u'9'; p++) width = width * 10 + (*p - u'0');
      if (width == 0) width = -1;
    }
    if (width > 4096) width = 4096;
    if (*p == u'.') {
      p++;
      if (*p == u'*') {
        precision = va_arg(ap, int);
        p++;
      } else {
        for (precision = 0; *p >= u'0' && *p <= u'9'; p++) precision = precision * 10 + (*p - u'0');
      }
      if (precision > 4096) precision = 4096;
    }
    int longs = 0;  // 1 l, 2 ll, -1 h, -2 hh, 3 L (long double)
    for (;; p++) {
      if (*p == u'l')
        longs = longs == 1 ? 2 : 1;
      else if (*p == u'h')
        longs = longs == -1 ? -2 : -1;
      else if (*p == u'L')
        longs = 3;
      else if (*p == u'z' || *p == u'j' || *p == u't')
        longs = 2;
      else
        break;
    }
    char numberSpec[80];
    char number[4200];
    auto finish = [&](const char* conversion) {
      snprintf(numberSpec, sizeof numberSpec, "%s%s%s", spec, leftAlign && !strchr(spec, '-') ? "-" : "", "");
      size_t n = strlen(numberSpec);
      if (width >= 0) n += size_t(snprintf(numberSpec + n, sizeof numberSpec - n, "%d", width));
      if (precision >= 0) n += size_t(snprintf(numberSpec + n, sizeof numberSpec - n, ".%d", precision));
      snprintf(numberSpec + n, sizeof numberSpec - n, "%s", conversion);
    };
    char16_t conversion = *p;
    switch (conversion) {
      case u'd':
      case u'i':
        finish("lld");
        if (longs == 2)
          snprintf(number, sizeof number, numberSpec, va_arg(ap, long long));
        else if (longs == 1)
          snprintf(number, sizeof number, numberSpec, (long long)va_arg(ap, long));
        else if (longs == -1)
          snprintf(number, sizeof number, numberSpec, (long long)(short)va_arg(ap, int));
        else if (longs == -2)
          snprintf(number, sizeof number, numberSpec, (long long)(signed char)va_arg(ap, int));
        else
          snprintf(number, sizeof number, numberSpec, (long long)va_arg(ap, int));
        out.PutNarrow(number);
        break;
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        const char* c = conversion == u'u'   ? "llu"
                        : conversion == u'x' ? "llx"
                        : conversion == u'X' ? "llX"
                                             : "llo";
        finish(c);
        unsigned long long value;
        if (longs == 2)
          value = va_arg(ap, unsigned long long);
        else if (longs == 1)
          value = va_arg(ap, unsigned long);
        else if (longs == -1)
          value = (unsigned short)va_arg(ap, unsigned);
        else if (longs == -2)
          value = (unsigned char)va_arg(ap, unsigned);
        else
          value = va_arg(ap, unsigned);
        snprintf(number, sizeof number, numberSpec, value);
        out.PutNarrow(number);
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G': {
        char c[2] = {char(conversion), 0};
        finish(c);
        double value = longs == 3 ? double(va_arg(ap, long double)) : va_arg(ap, double);
        snprintf(number, sizeof number, numberSpec, value);
        out.PutNarrow(number);
        break;
      }
      case u'c':
      case u's': {
        char16_t single[2] = {char16_t(0), 0};
        const char16_t* text;
        if (conversion == u'c') {
          single[0] = char16_t(va_arg(ap, int));
          text = single;
        } else {
          text = va_arg(ap, const char16_t*);
          if (!text) text = u"(null)";
        }
        int units = 0;
        if (conversion == u'c')
          units = 1;
        else
          while (text[units] && (precision < 0 || units < precision)) units++;
        int pad = width > units ? width - units : 0;
        if (!leftAlign)
          for (int i = 0; i < pad; i++) out.Put(u' ');
        for (int i = 0; i < units; i++) out.Put(text[i]);
        if (leftAlign)
          for (int i = 0; i < pad; i++) out.Put(u' ');
        break;
      }
      case u'p':
        snprintf(number, sizeof number, "%p", va_arg(ap, void*));
        out.PutNarrow(number);
        break;
      case u'%':
        out.Put(u'%');
        break;
      default:
        // Not a conversion: the text is kept as it stands.
        for (const char16_t* q = start; q < p; q++) out.Put(*q);
        if (!*p)
          p--;
        else
          out.Put(*p);
        break;
    }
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
