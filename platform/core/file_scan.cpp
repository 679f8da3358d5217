// FileScan: the formatted read of UTF-16 text the animal-set list uses. It
// reads the file one unit at a time through the file reader: a leading byte
// order mark is skipped at position 0, "%s" reads one run of units without
// CR, LF or space, and any other character of the pattern drops one unit.
#include <stdarg.h>

#include "platform/platform.h"

namespace {

constexpr int NameUnits = 256;

bool ReadUnit(int handle, char16_t* unit) {
  uint8_t bytes[2];
  if (FileReadBytes(bytes, 2, handle) != 2) return false;
  *unit = char16_t(bytes[0] | bytes[1] << 8);
  return true;
}

void Unread(int handle) {
  FileSeek(handle, FileTell(handle) - 2);
}

bool IsBreak(char16_t unit) {
  return unit == u'\r' || unit == u'\n' || unit == u' ';
}
bool IsHigh(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

int FileScan(int handle, const char16_t* pattern, ...) {
  if (!pattern || FileTell(handle) < 0) return 0;
  if (FileTell(handle) == 0) {
    char16_t mark = 0;
    if (ReadUnit(handle, &mark) && mark != 0xFEFF) Unread(handle);
  }
  va_list args;
  va_start(args, pattern);
  int stored = 0;
  for (const char16_t* p = pattern; *p; p++) {
    if (p[0] == u'%' && p[1] == u's') {
      p++;
      char16_t unit = 0;
      bool more;
      while ((more = ReadUnit(handle, &unit)) && IsBreak(unit)) {
      }
      if (!more) break;  // the end came while skipping: nothing more is stored
      char16_t* out = va_arg(args, char16_t*);
      int length = 0;
      for (;;) {
        char16_t pair[2] = {unit, 0};
        int units = 1;
        if (IsHigh(unit) && ReadUnit(handle, &pair[1])) units = 2;
        if (length + units <= NameUnits - 1) {
          for (int i = 0; i < units; i++) out[length++] = pair[i];
        }
        if (!ReadUnit(handle, &unit)) break;
        if (IsBreak(unit)) {
          Unread(handle);
          break;
        }
      }
      out[length] = 0;
      stored++;
      continue;
    }
    if (p[0] == u'%' && p[1] == u'%') p++;
    // A literal: one unit is read and dropped, whether or not it matches.
    char16_t unit;
    ReadUnit(handle, &unit);
  }
  va_end(args);
  return stored;
}
