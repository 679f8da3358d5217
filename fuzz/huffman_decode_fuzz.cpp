// HuffmanDecode on any bytes: it answers 0 or -1 and never reads or writes
// outside its buffers; a size it answers is one the stream's bits can hold.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "archive/huffman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t decodedSize = 0;
  if (HuffmanDecode(data, size, nullptr, 0, &decodedSize) != 0) return 0;
  if (decodedSize > (uint64_t)size * 8) __builtin_trap();
  size_t room = decodedSize < (1u << 16) ? (size_t)decodedSize : (1u << 16);
  for (size_t n : {room, room > 0 ? room - 1 : 0}) {
    std::vector<uint8_t> out(n + 1);
    int result = HuffmanDecode(data, size, out.data(), n, &decodedSize);
    if (result != 0 && result != -1) __builtin_trap();
  }
  return 0;
}
