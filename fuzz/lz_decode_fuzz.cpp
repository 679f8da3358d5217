// LzDecode on any bytes: it answers 0 or -1 and never reads or writes
// outside its buffers (the sanitizers check that), whatever destination
// size it is given.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "archive/lz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t outputSize = 0;
  if (LzDecode(data, size, nullptr, 0, &outputSize) != 0) return 0;
  // Exactly the declared size (capped), and one byte less.
  size_t room = outputSize < (1u << 16) ? outputSize : (1u << 16);
  for (size_t n : {room, room > 0 ? room - 1 : 0}) {
    std::vector<uint8_t> out(n);
    uint8_t* dst = n > 0 ? out.data() : reinterpret_cast<uint8_t*>(&outputSize);
    int result = LzDecode(data, size, dst, n, &outputSize);
    if (result != 0 && result != -1) __builtin_trap();
  }
  return 0;
}
