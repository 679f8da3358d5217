// Encode then decode gives the input back: LZ, Huffman, and Huffman over LZ
// as the archive's table block is coded; and the streams stay within the
// encoders' stated bounds.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "archive/huffman.h"
#include "archive/lz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> lz(LzEncodeBound(size));
  int64_t lzBytes = LzEncode(data, size, lz.data(), lz.size());
  // Even an empty input must give at least nine bytes. No input may give more than LzEncodeBound.
  if (lzBytes < 9 || (uint64_t)lzBytes > LzEncodeBound(size)) __builtin_trap();
  lz.resize((size_t)lzBytes);
  // One spare byte gives a non-null buffer when size is 0. The decoder is still limited to size
  // bytes.
  std::vector<uint8_t> out(size + 1);
  uint32_t outputSize;
  if (LzDecode(lz.data(), lz.size(), out.data(), size, &outputSize) != 0 || outputSize != size)
    __builtin_trap();
  if (size > 0 && memcmp(out.data(), data, size) != 0) __builtin_trap();

  // The LZ stream is Huffman-coded a second time, the way the table block is coded.
  std::vector<uint8_t> huffman(2 * lz.size() + 4096);
  int64_t h = HuffmanEncode(lz.data(), lz.size(), huffman.data(), huffman.size());
  if (h <= 0) __builtin_trap();
  huffman.resize((size_t)h);
  uint64_t decoded;
  // With no output buffer the call must still succeed and report the decoded length, which has to
  // equal the LZ stream's length.
  if (HuffmanDecode(huffman.data(), huffman.size(), nullptr, 0, &decoded) != 0 || decoded != lz.size())
    __builtin_trap();
  std::vector<uint8_t> back(lz.size());
  if (HuffmanDecode(huffman.data(), huffman.size(), back.data(), back.size(), &decoded) != 0 || back != lz)
    __builtin_trap();

  // Huffman coding of the raw input directly, with no LZ stage in between.
  std::vector<uint8_t> direct(2 * size + 4096);
  h = HuffmanEncode(data, size, direct.data(), direct.size());
  if (h <= 0) __builtin_trap();
  // The buffer out is reused to hold this second result.
  if (HuffmanDecode(direct.data(), (uint64_t)h, out.data(), size, &decoded) != 0 || decoded != size)
    __builtin_trap();
  if (size > 0 && memcmp(out.data(), data, size) != 0) __builtin_trap();
  return 0;
}
