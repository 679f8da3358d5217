// The program's one random generator: MT19937 seeded the way its 1998
// reference implementation seeds it (a linear congruential fill of the first
// block), which differs from the later initialisation most libraries use.
// Every game of a mode replays the same sequence from its fixed seed.
#include "platform/platform.h"

namespace {

constexpr int N = 624;
constexpr int M = 397;
constexpr uint32_t MatrixA = 0x9908B0DFu;
constexpr uint32_t UpperMask = 0x80000000u;
constexpr uint32_t LowerMask = 0x7FFFFFFFu;

uint32_t words[N];
int next = N + 1;  // N + 1: never seeded

void Generate() {
  for (int k = 0; k < N; k++) {
    uint32_t y = (words[k] & UpperMask) | (words[(k + 1) % N] & LowerMask);
    words[k] = words[(k + M) % N] ^ (y >> 1) ^ ((y & 1) ? MatrixA : 0);
  }
  next = 0;
}

}  // namespace

void RandSeed(uint32_t seed) {
  uint32_t s = seed;
  for (int i = 0; i < N; i++) {
    uint32_t s1 = 69069u * s + 1u;
    words[i] = (s & 0xFFFF0000u) | (s1 >> 16);
    s = 69069u * s1 + 1u;
  }
  Generate();
}

uint32_t RandNext32(void) {
  if (next > N) RandSeed(4357);  // the reference default when never seeded
  if (next >= N) Generate();
  uint32_t y = words[next++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

int32_t RandUpTo(int32_t n) {
  uint64_t word = RandNext32();
  return int32_t((word * (uint64_t(uint32_t(n)) + 1)) >> 32);
}
