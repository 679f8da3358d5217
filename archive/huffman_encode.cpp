// The Huffman encoder (see huffman.h): the packer's way of making Huffman
// streams. The weights come from the byte counts of the data, scaled down
// to fit 16 bits; the tree is the one the decoder rebuilds from them
// (BuildHuffmanTree), and the header's sizes and weight differences are
// written in the fewest bits that hold them.
#include <string.h>

#include <algorithm>

#include "archive/huffman.h"

namespace {

// Depth of every node, from the root down (children have lower indices).
void NodeDepths(const HuffmanTree* tree, int depth[511]) {
  depth[HuffmanRoot] = 0;
  for (int node = HuffmanRoot; node >= HuffmanLeaves; node--) {
    for (int k = 0; k < 2; k++) depth[tree->child[node - HuffmanLeaves][k]] = depth[node] + 1;
  }
}

int BitsFor(uint64_t v) {
  return v == 0 ? 1 : 64 - __builtin_clzll(v);
}

struct HeaderWriter {
  uint8_t* dst;
  uint64_t bit;
  void Write(uint64_t value, int n) {
    for (int i = n - 1; i >= 0; i--, bit++) {
      if (((value >> i) & 1) != 0) dst[bit >> 3] |= (uint8_t)(0x80 >> (bit & 7));
    }
  }
};

struct WeightRecord {
  int width;  // v: the magnitude has 2v + 2 bits
  int sign;
  uint32_t magnitude;
};

WeightRecord MakeRecord(int k, const uint16_t weights[256]) {
  int32_t diff = k == 0 ? weights[0] : (int32_t)weights[k] - (int32_t)weights[k - 1];
  WeightRecord r = {0, diff < 0, (uint32_t)(diff < 0 ? -diff : diff)};
  int bits = r.magnitude == 0 ? 0 : 32 - __builtin_clz(r.magnitude);
  while (2 * r.width + 2 < bits) r.width++;
  return r;
}

}  // namespace

void HuffmanWeightsFromCounts(const uint64_t counts[256], uint16_t weights[256]) {
  uint64_t most = 0;
  for (int i = 0; i < HuffmanLeaves; i++) most = std::max(most, counts[i]);
  for (int i = 0; i < HuffmanLeaves; i++) {
    if (most <= 0xFFFF) {
      weights[i] = (uint16_t)counts[i];
    } else if (counts[i] == 0) {
      weights[i] = 0;
    } else {
      uint64_t scaled = (uint64_t)(((unsigned __int128)counts[i] * 0xFFFF) / most);
      weights[i] = (uint16_t)std::max<uint64_t>(scaled, 1);
    }
  }
}

void HuffmanCodeLengths(const uint16_t weights[256], int lengths[256]) {
  HuffmanTree tree;
  BuildHuffmanTree(weights, &tree);
  int depth[511];
  NodeDepths(&tree, depth);
  for (int i = 0; i < HuffmanLeaves; i++) lengths[i] = depth[i];
}

int64_t HuffmanEncode(const uint8_t* src, uint64_t size, uint8_t* dst, uint64_t dstCapacity) {
  uint64_t counts[256] = {};
  for (uint64_t i = 0; i < size; i++) counts[src[i]]++;
  uint16_t weights[256];
  HuffmanWeightsFromCounts(counts, weights);
  HuffmanTree tree;
  BuildHuffmanTree(weights, &tree);

  // Each leaf's code, root first, the first bit in bit 0 of code[0].
  int parent[511], bitOf[511];
  for (int m = 0; m < 255; m++) {
    for (int k = 0; k < 2; k++) {
      parent[tree.child[m][k]] = HuffmanLeaves + m;
      bitOf[tree.child[m][k]] = k;
    }
  }
  uint64_t codes[256][4];
  int lengths[256];
  unsigned __int128 codeBits = 0;
  for (int s = 0; s < HuffmanLeaves; s++) {
    int path[256], depth = 0;
    for (int node = s; node != HuffmanRoot; node = parent[node]) path[depth++] = bitOf[node];
    memset(codes[s], 0, sizeof(codes[s]));
    for (int i = 0; i < depth; i++) codes[s][i >> 6] |= (uint64_t)path[depth - 1 - i] << (i & 63);
    lengths[s] = depth;
    codeBits += (unsigned __int128)counts[s] * (unsigned)depth;
  }
  uint64_t codeBytes = (uint64_t)((codeBits + 7) / 8);

  uint64_t headerBits = 6 + BitsFor(size) + 6 + BitsFor(codeBytes);
  for (int k = 0; k < HuffmanLeaves; k++) headerBits += 4 + 2 * MakeRecord(k, weights).width + 2;
  uint64_t headerBytes = (headerBits + 7) / 8;
  if (headerBytes > dstCapacity || codeBytes > dstCapacity - headerBytes) return -1;

  memset(dst, 0, headerBytes);
  HeaderWriter h = {dst, 0};
  h.Write(BitsFor(size) - 1, 6);
  h.Write(size, BitsFor(size));
  h.Write(BitsFor(codeBytes) - 1, 6);
  h.Write(codeBytes, BitsFor(codeBytes));
  for (int k = 0; k < HuffmanLeaves; k++) {
    WeightRecord r = MakeRecord(k, weights);
    h.Write((uint64_t)r.width, 3);
    h.Write((uint64_t)r.sign, 1);
    h.Write(r.magnitude, 2 * r.width + 2);
  }

  uint8_t* op = dst + headerBytes;
  uint64_t buffer = 0;
  unsigned count = 0;
  for (uint64_t i = 0; i < size; i++) {
    int s = src[i];
    int length = lengths[s];
    if (length <= 32) {
      buffer |= codes[s][0] << count;
      count += (unsigned)length;
    } else {
      // Long codes go out 32 bits at a time.
      for (int at = 0; at < length; at += 32) {
        int n = std::min(32, length - at);
        uint64_t piece = (codes[s][at >> 6] >> (at & 63)) & ((1ull << n) - 1);
        buffer |= piece << count;
        count += (unsigned)n;
        while (count >= 8) {
          *op++ = (uint8_t)buffer;
          buffer >>= 8;
          count -= 8;
        }
      }
    }
    while (count >= 8) {
      *op++ = (uint8_t)buffer;
      buffer >>= 8;
      count -= 8;
    }
  }
  if (count > 0) *op++ = (uint8_t)buffer;
  return (int64_t)(op - dst);
}
