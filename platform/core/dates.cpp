// Local dates: the clock's date and time, and file time stamps (100 ns ticks
// since 1601-01-01 UTC) turned into local time.
#include <time.h>

#include "platform/platform.h"

namespace {

void FromTime(time_t seconds, LocalDateTime* out) {
  struct tm local = {};
  if (!localtime_r(&seconds, &local)) {
    *out = {1970, 1, 1, 0, 0, 0};
    return;
  }
  *out = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace

void TimeLocalDate(LocalDateTime* out) {
  if (out) FromTime(time(nullptr), out);
}

void TimeFileStampToLocal(uint64_t stamp, LocalDateTime* out) {
  if (!out) return;
  constexpr int64_t SecondsFrom1601To1970 = 11644473600;
  FromTime(time_t(int64_t(stamp / 10000000u) - SecondsFrom1601To1970), out);
}
