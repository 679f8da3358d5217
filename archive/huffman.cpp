// The Huffman decoder (see huffman.h), and the code tree that it and the
// encoder (huffman_encode.cpp) build alike from the 256 weights. The decoder
// runs for every Huffman-coded asset at start-up: it decodes through 12-bit
// lookup tables (one lookup gives the one or two codes of up to 12 bits that
// the next 12 bits hold; a longer code costs a lookup and then one step per
// further bit) from a 64-bit bit buffer that is refilled a word at a time
// while eight bytes of the stream remain, and byte by byte, with every bit
// accounted for, near the end.
#include "archive/huffman.h"

#include <string.h>

#include <algorithm>

#include "archive/layout.h"

namespace {

constexpr int TableBits = 12;
constexpr uint32_t TableSize = 1u << TableBits;

// Each table entry: the node reached by following the entry's low bits from
// the root (bit 0 first) to a leaf, or the internal node at depth TableBits,
// with the number of bits that took: node | bits << 9.
void BuildTable(const HuffmanTree* tree, uint16_t table[TableSize]) {
  struct Item {
    int node;
    int depth;
    uint32_t code;
  };
  Item stack[2 * TableBits + 4];
  int top = 0;
  stack[top++] = {HuffmanRoot, 0, 0};
  while (top > 0) {
    Item item = stack[--top];
    if (item.node < HuffmanLeaves || item.depth == TableBits) {
      uint16_t entry = (uint16_t)(item.node | (item.depth << 9));
      for (uint32_t j = item.code; j < TableSize; j += 1u << item.depth) table[j] = entry;
      continue;
    }
    const int16_t* c = tree->child[item.node - HuffmanLeaves];
    stack[top++] = {c[1], item.depth + 1, item.code | (1u << item.depth)};
    stack[top++] = {c[0], item.depth + 1, item.code};
  }
}

// The pair table: for each TableBits bits, the one or two codes they hold
// whole: symbols in bits 0-7 and 8-15, the bits they take in bits 16-19,
// their number in bits 20-21; a number of 0 marks a code longer than the
// table (decoded through the single table).
void BuildPairTable(const uint16_t single[TableSize], uint32_t pairs[TableSize]) {
  for (uint32_t j = 0; j < TableSize; j++) {
    unsigned node = single[j] & 511, bits = single[j] >> 9;
    if (node >= HuffmanLeaves) {
      pairs[j] = 0;
      continue;
    }
    uint32_t second = single[j >> bits];
    unsigned node2 = second & 511, bits2 = second >> 9;
    if (node2 < HuffmanLeaves && bits + bits2 <= (unsigned)TableBits) {
      pairs[j] = node | (node2 << 8) | ((bits + bits2) << 16) | (2u << 20);
    } else {
      pairs[j] = node | (bits << 16) | (1u << 20);
    }
  }
}

// Most-significant-bit-first reader for the header.
struct HeaderReader {
  const uint8_t* src;
  uint64_t bitCount;
  uint64_t bit;
  int Read(int n, uint64_t* value) {
    if ((uint64_t)n > bitCount - bit) return -1;
    uint64_t v = 0;
    for (int i = 0; i < n; i++, bit++) v = (v << 1) | ((src[bit >> 3] >> (7 - (bit & 7))) & 1);
    *value = v;
    return 0;
  }
};

// Least-significant-bit-first reader for the code bits. Near the end of the
// stream it pads with zero bytes and counts them, so a decode that used a
// padding bit is caught.
struct CodeReader {
  const uint8_t* ip;
  const uint8_t* end;
  uint64_t buffer;
  unsigned count;    // bits in buffer
  unsigned padding;  // of them, the topmost padding bits

  // At least 56 bits in the buffer afterwards. Answers -1 once a padding
  // bit has been consumed.
  inline int Refill() {
    if (end - ip >= 8) {
      buffer |= Load64(ip) << count;
      ip += (63 - count) >> 3;
      count |= 56;
      return 0;
    }
    if (count < padding) return -1;
    while (count <= 56) {
      uint64_t byte = 0;
      if (ip < end) {
        byte = *ip++;
      } else {
        padding += 8;
      }
      buffer |= byte << count;
      count += 8;
    }
    return 0;
  }
};

}  // namespace

// The merge order: each merge takes the two lightest parentless nodes,
// the lower index first among equal weights. Leaves sorted by (weight,
// index) and the merged nodes in the order they are made (their weights
// never decrease) are the two queues from which the lightest is taken; a
// leaf wins a tie against a merged node, since its index is lower.
void BuildHuffmanTree(const uint16_t weights[HuffmanLeaves], HuffmanTree* tree) {
  uint32_t order[HuffmanLeaves];
  for (int i = 0; i < HuffmanLeaves; i++) order[i] = ((uint32_t)weights[i] << 9) | (uint32_t)i;
  std::sort(order, order + HuffmanLeaves);
  uint64_t merged[255];
  int leaf = 0, first = 0;
  for (int m = 0; m < 255; m++) {
    int picks[2];
    uint64_t sum = 0;
    for (int k = 0; k < 2; k++) {
      if (leaf < HuffmanLeaves && (first == m || (uint64_t)(order[leaf] >> 9) <= merged[first])) {
        picks[k] = (int)(order[leaf] & 511);
        sum += order[leaf] >> 9;
        leaf++;
      } else {
        picks[k] = HuffmanLeaves + first;
        sum += merged[first];
        first++;
      }
    }
    merged[m] = sum;
    tree->child[m][0] = (int16_t)picks[0];
    tree->child[m][1] = (int16_t)picks[1];
  }
}

int ReadHuffmanHeader(const uint8_t* src, uint64_t srcSize, HuffmanHeader* header) {
  if (src == nullptr && srcSize != 0) return -1;
  if (srcSize > UINT64_MAX / 8) srcSize = UINT64_MAX / 8;
  HeaderReader r = {src, srcSize * 8, 0};
  uint64_t a, b, v, sign, magnitude;
  if (r.Read(6, &a) || r.Read((int)a + 1, &header->decodedSize)) return -1;
  if (r.Read(6, &b) || r.Read((int)b + 1, &header->storedSize)) return -1;
  uint16_t previous = 0;
  for (int k = 0; k < HuffmanLeaves; k++) {
    if (r.Read(3, &v) || r.Read(1, &sign) || r.Read(2 * (int)v + 2, &magnitude)) return -1;
    uint16_t w;
    if (k == 0) {
      w = (uint16_t)magnitude;
    } else {
      w = sign ? (uint16_t)(previous - magnitude) : (uint16_t)(previous + magnitude);
    }
    header->weights[k] = w;
    previous = w;
  }
  header->headerBytes = (r.bit + 7) >> 3;
  return 0;
}

namespace {

// Decodes the first count symbols of a stream whose header was read into
// dst; 0, or -1 when the code bits run out first.
int DecodeSymbols(const HuffmanHeader& header, const uint8_t* src, uint64_t srcSize, uint8_t* dst,
                  uint64_t count) {
  HuffmanTree tree;
  BuildHuffmanTree(header.weights, &tree);
  uint16_t table[TableSize];
  BuildTable(&tree, table);
  uint32_t pairs[TableSize];
  BuildPairTable(table, pairs);

  CodeReader r = {src + header.headerBytes, src + srcSize, 0, 0, 0};
  uint8_t* op = dst;
  uint8_t* const oend = dst + count;
  while (op < oend) {
    // While eight stream bytes remain, refill a word at a time and make
    // four lookups per refill (56 bits hold four table lengths), each giving
    // one or two symbols, until a code is longer than the table.
    while (oend - op >= 8 && r.end - r.ip >= 8) {
      r.buffer |= Load64(r.ip) << r.count;
      r.ip += (63 - r.count) >> 3;
      r.count |= 56;
      int k = 0;
      for (; k < 4; k++) {
        uint32_t entry = pairs[r.buffer & (TableSize - 1)];
        unsigned symbols = entry >> 20;
        if (symbols == 0) break;
        op[0] = (uint8_t)entry;
        op[1] = (uint8_t)(entry >> 8);
        op += symbols;
        unsigned bits = (entry >> 16) & 15;
        r.buffer >>= bits;
        r.count -= bits;
      }
      if (k < 4) break;
    }
    if (op == oend) break;
    // One code the careful way: near the end of the stream, or longer than
    // the table (one step per further bit).
    if (r.Refill() != 0) return -1;
    uint32_t entry = table[r.buffer & (TableSize - 1)];
    unsigned bits = entry >> 9;
    unsigned node = entry & 511;
    r.buffer >>= bits;
    r.count -= bits;
    while (node >= HuffmanLeaves) {
      if (r.count == 0 && r.Refill() != 0) return -1;
      node = (unsigned)tree.child[node - HuffmanLeaves][r.buffer & 1];
      r.buffer >>= 1;
      r.count--;
    }
    *op++ = (uint8_t)node;
  }
  return r.count < r.padding ? -1 : 0;
}

}  // namespace

int HuffmanDecode(const uint8_t* src, uint64_t srcSize, uint8_t* dst, uint64_t dstSize,
                  uint64_t* decodedSize) {
  HuffmanHeader header;
  if (ReadHuffmanHeader(src, srcSize, &header) != 0) return -1;
  if (decodedSize != nullptr) *decodedSize = header.decodedSize;
  uint64_t codeBytes = srcSize - header.headerBytes;
  if (codeBytes < UINT64_MAX / 8 && header.decodedSize > codeBytes * 8) return -1;
  if (dst == nullptr) return 0;
  if (header.decodedSize > dstSize) return -1;
  if (header.decodedSize == 0) return 0;
  return DecodeSymbols(header, src, srcSize, dst, header.decodedSize);
}

int HuffmanDecodeHead(const uint8_t* src, uint64_t srcSize, uint8_t* dst, uint64_t count) {
  HuffmanHeader header;
  if (dst == nullptr || ReadHuffmanHeader(src, srcSize, &header) != 0) return -1;
  if (count > header.decodedSize) return -1;
  if (count == 0) return 0;
  return DecodeSymbols(header, src, srcSize, dst, count);
}
