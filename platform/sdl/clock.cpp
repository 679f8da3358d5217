// The SDL backend's clocks and sleeping: the millisecond clock and the
// high-resolution count, both from the system's monotonic clock, and a
// sleep that an interrupting signal does not cut short.
#include <errno.h>
#include <time.h>

#include "platform/platform.h"

void SysSleep(int ms) {
  if (ms < 0) ms = 0;
  struct timespec span = {ms / 1000, long(ms % 1000) * 1000000L};
  while (nanosleep(&span, &span) != 0 && errno == EINTR) {
  }
}

int32_t TimeNowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
  return int32_t(ms & 0x7fffffffu);
}

uint64_t TimeNowTicks(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint64_t TimeMsToTicks(int64_t ms) {
  return ms <= 0 ? 0 : uint64_t(ms) * 1000000u;
}
