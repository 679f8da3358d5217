// The Huffman decoder against a plain reference written from the stream's
// rules (merge by weight then index, codes walked bit by bit from the root),
// on hand-made streams with chosen weights and code bits; damaged streams
// that must fail; and the encoder's round trips.
#include "archive/huffman.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Most-significant-bit-first header bits, then least-significant-first code
// bits from the next byte boundary.
struct BitWriter {
  Bytes bytes;
  uint64_t bit = 0;
  void Header(uint64_t value, int n) {
    for (int i = n - 1; i >= 0; i--, bit++) {
      if (bit / 8 >= bytes.size()) bytes.push_back(0);
      if ((value >> i) & 1) bytes[bit / 8] |= (uint8_t)(0x80 >> (bit % 8));
    }
  }
  void Align() { bit = bytes.size() * 8; }
  void Code(int b) {
    if (bit / 8 >= bytes.size()) bytes.push_back(0);
    if (b) bytes[bit / 8] |= (uint8_t)(1 << (bit % 8));
    bit++;
  }
};

struct Record {
  int v, sign;
  uint32_t magnitude;
};

// A stream header with the given size fields and weight records.
BitWriter Header(uint64_t decodedSize, int a, const std::vector<Record>& records, uint64_t storedSize = 77,
                 int b = 6) {
  BitWriter w;
  w.Header((uint64_t)a, 6);
  w.Header(decodedSize, a + 1);
  w.Header((uint64_t)b, 6);
  w.Header(storedSize, b + 1);
  for (const Record& r : records) {
    w.Header((uint64_t)r.v, 3);
    w.Header((uint64_t)r.sign, 1);
    w.Header(r.magnitude, 2 * r.v + 2);
  }
  w.Align();
  return w;
}

std::vector<Record> RecordsFor(const std::vector<uint16_t>& weights) {
  std::vector<Record> records;
  for (int k = 0; k < 256; k++) {
    int diff = k == 0 ? weights[0] : (int)weights[k] - (int)weights[k - 1];
    uint32_t m = (uint32_t)std::abs(diff);
    int v = 7;
    while (v > 0 && (m >> (2 * (v - 1) + 2)) == 0) v--;
    records.push_back({v, diff < 0, m});
  }
  return records;
}

// The tree by the merge rule, the slow way: scan every parentless node.
struct Reference {
  uint64_t weight[511];
  int parent[511], child[511][2];
  explicit Reference(const std::vector<uint16_t>& w) {
    for (int i = 0; i < 511; i++) {
      weight[i] = i < 256 ? w[i] : 0;
      parent[i] = -1;
      child[i][0] = child[i][1] = -1;
    }
    for (int m = 0; m < 255; m++) {
      int n = 256 + m, picks[2];
      for (int k = 0; k < 2; k++) {
        int best = -1;
        for (int i = 0; i < n; i++) {
          if (parent[i] != -1 || (k == 1 && i == picks[0])) continue;
          if (best == -1 || weight[i] < weight[best]) best = i;
        }
        picks[k] = best;
      }
      weight[n] = weight[picks[0]] + weight[picks[1]];
      child[n][0] = picks[0];
      child[n][1] = picks[1];
      parent[picks[0]] = parent[picks[1]] = n;
    }
  }
  int Depth(int node) const {
    int d = 0;
    for (; parent[node] != -1; node = parent[node]) d++;
    return d;
  }
  // Decodes count symbols bit by bit from code bit 'bit' of src; false when
  // a bit past the end is needed.
  bool Decode(const Bytes& src, uint64_t bit, uint64_t count, Bytes* out) const {
    out->clear();
    for (uint64_t i = 0; i < count; i++) {
      int node = 510;
      while (node > 255) {
        if (bit / 8 >= src.size()) return false;
        node = child[node][(src[bit / 8] >> (bit % 8)) & 1];
        bit++;
      }
      out->push_back((uint8_t)node);
    }
    return true;
  }
};

std::vector<uint16_t> RandomWeights(std::mt19937& rng, int style) {
  std::vector<uint16_t> w(256);
  for (auto& x : w) {
    switch (style) {
      case 0:
        x = 0;
        break;  // all zero
      case 1:
        x = (uint16_t)(rng() % 4);
        break;  // many ties and zeros
      case 2:
        x = (uint16_t)(rng() % 65536);
        break;  // anything
      default:
        x = (uint16_t)(rng() % 3 == 0 ? rng() % 300 : 0);  // sparse
    }
  }
  return w;
}

TEST(HuffmanTree, CodeLengthsFollowTheMergeRule) {
  std::mt19937 rng(1);
  for (int trial = 0; trial < 40; trial++) {
    std::vector<uint16_t> w = RandomWeights(rng, trial % 4);
    Reference ref(w);
    int lengths[256];
    HuffmanCodeLengths(w.data(), lengths);
    for (int s = 0; s < 256; s++) ASSERT_EQ(lengths[s], ref.Depth(s)) << trial << " symbol " << s;
  }
}

// Hand-made streams: chosen weights, random code bits, decoded sizes around
// the 17/18-symbol mark and up to what the bits hold; the decoder must give
// the reference's bytes, or fail exactly when the reference runs out of bits.
TEST(HuffmanDecode, MatchesTheReferenceOnHandMadeStreams) {
  std::mt19937 rng(2);
  for (int trial = 0; trial < 200; trial++) {
    std::vector<uint16_t> w = RandomWeights(rng, trial % 4);
    Reference ref(w);
    const uint64_t sizes[] = {0, 1, 16, 17, 18, 19, 100, 1000};
    uint64_t count = trial < 160 ? sizes[trial % 8] : rng() % 3000;
    int a = trial % 5 == 0 ? 63 : (count == 0 ? 0 : 63 - __builtin_clzll(count));
    BitWriter s = Header(count, a, RecordsFor(w));
    uint64_t codeStart = s.bit;
    size_t codeBytes = rng() % 400;
    for (size_t i = 0; i < codeBytes * 8; i++) s.Code(rng() & 1);
    Bytes expected;
    bool fits = ref.Decode(s.bytes, codeStart, count, &expected);

    uint64_t size = 0;
    int query = HuffmanDecode(s.bytes.data(), s.bytes.size(), nullptr, 0, &size);
    EXPECT_EQ(size, count);
    if (count > codeBytes * 8) {
      EXPECT_EQ(query, -1) << "more symbols than bits";
      continue;
    }
    EXPECT_EQ(query, 0);
    Bytes out(count);
    int result = HuffmanDecode(s.bytes.data(), s.bytes.size(), out.data(), out.size(), &size);
    if (fits) {
      ASSERT_EQ(result, 0) << trial;
      EXPECT_EQ(out, expected) << trial;
    } else {
      EXPECT_EQ(result, -1) << trial;
    }
  }
}

TEST(HuffmanHeader, WeightsWrapAndSizesAreReadWhole) {
  std::vector<Record> records(256, {0, 0, 0});
  records[0] = {0, 0, 1};
  records[1] = {0, 1, 2};      // 1 - 2 wraps to 65535
  records[2] = {7, 0, 3};      // 16-bit magnitude field: 65535 + 3 wraps to 2
  records[3] = {7, 1, 65535};  // 2 - 65535 wraps to 3
  BitWriter s = Header(0xFEDCBA9876543210ull, 63, records, 0x123456789ull, 40);
  HuffmanHeader h;
  ASSERT_EQ(ReadHuffmanHeader(s.bytes.data(), s.bytes.size(), &h), 0);
  EXPECT_EQ(h.decodedSize, 0xFEDCBA9876543210ull);
  EXPECT_EQ(h.storedSize, 0x123456789ull);
  EXPECT_EQ(h.weights[0], 1);
  EXPECT_EQ(h.weights[1], 65535);
  EXPECT_EQ(h.weights[2], 2);
  EXPECT_EQ(h.weights[3], 3);
  EXPECT_EQ(h.weights[4], 3);
  EXPECT_EQ(h.headerBytes, s.bytes.size());
  // Every shorter source cuts the header.
  for (size_t n = 0; n < s.bytes.size(); n++) EXPECT_EQ(ReadHuffmanHeader(s.bytes.data(), n, &h), -1) << n;
}

TEST(HuffmanDecode, DamagedStreamsFail) {
  std::vector<uint16_t> zero(256, 0);  // all codes 8 bits long
  BitWriter s = Header(3, 1, RecordsFor(zero));
  for (int i = 0; i < 16; i++) s.Code(i & 1);
  Bytes out(3);
  uint64_t size;
  EXPECT_EQ(HuffmanDecode(s.bytes.data(), s.bytes.size(), nullptr, 0, &size), 0);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(HuffmanDecode(s.bytes.data(), s.bytes.size(), out.data(), 3, &size), -1) << "bits run out";
  EXPECT_EQ(HuffmanDecode(s.bytes.data(), s.bytes.size(), out.data(), 2, &size), -1) << "dst too small";
  // A declared size of 2^64 - 1 is refused by the size query itself.
  BitWriter huge = Header(~0ull, 63, RecordsFor(zero));
  for (int i = 0; i < 64; i++) huge.Code(1);
  EXPECT_EQ(HuffmanDecode(huge.bytes.data(), huge.bytes.size(), nullptr, 0, &size), -1);
  EXPECT_EQ(size, ~0ull);
}

Bytes Text(size_t n) {
  static const char* words[] = {"falling ", "pair ",  "puzzle ", "animal ",
                                "sweeper ", "chain ", "score ",  "\n"};
  std::mt19937 rng(5);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % 8];
    b.insert(b.end(), w, w + strlen(w));
  }
  b.resize(n);
  return b;
}

TEST(HuffmanEncode, RoundTrips) {
  std::mt19937 rng(3);
  std::vector<std::pair<std::string, Bytes>> inputs;
  inputs.push_back({"empty", {}});
  inputs.push_back({"one byte", {7}});
  inputs.push_back({"17 bytes", Bytes(Text(17))});
  inputs.push_back({"18 bytes", Bytes(Text(18))});
  inputs.push_back({"all one byte", Bytes(200000, 0xC3)});
  inputs.push_back({"text", Text(100000)});
  Bytes random(100000);
  for (auto& x : random) x = (uint8_t)rng();
  inputs.push_back({"random", random});
  // Counts far beyond 16 bits with a rare byte: weights are scaled and the
  // rare byte keeps a weight of its own.
  Bytes skewed(3000000, 'a');
  skewed[12345] = 'b';
  for (size_t i = 0; i < skewed.size(); i += 97) skewed[i] = 'c';
  inputs.push_back({"skewed", skewed});
  for (const auto& [name, input] : inputs) {
    Bytes stream(input.size() * 2 + 1024);
    int64_t n = HuffmanEncode(input.data(), input.size(), stream.data(), stream.size());
    ASSERT_GT(n, 0) << name;
    stream.resize(n);
    uint64_t size = 0;
    ASSERT_EQ(HuffmanDecode(stream.data(), stream.size(), nullptr, 0, &size), 0) << name;
    ASSERT_EQ(size, input.size()) << name;
    Bytes out(size);
    ASSERT_EQ(HuffmanDecode(stream.data(), stream.size(), out.data(), out.size(), &size), 0) << name;
    EXPECT_TRUE(out == input) << name;
    // Too small a destination is refused before anything is written.
    if (n > 1) {
      EXPECT_EQ(HuffmanEncode(input.data(), input.size(), stream.data(), n - 1), -1) << name;
    }
  }
  // Text codes to well under its size, random data to about its size.
  Bytes stream(300000);
  EXPECT_LT(HuffmanEncode(inputs[5].second.data(), 100000, stream.data(), stream.size()), 60000);
  EXPECT_LT(HuffmanEncode(random.data(), random.size(), stream.data(), stream.size()), 101000);
}

TEST(HuffmanDecodeHead, DecodesTheBeginningOfAStreamCutShort) {
  Bytes input = Text(4000);
  Bytes stream(10000);
  stream.resize(HuffmanEncode(input.data(), input.size(), stream.data(), stream.size()));
  HuffmanHeader header;
  ASSERT_EQ(ReadHuffmanHeader(stream.data(), stream.size(), &header), 0);
  Bytes head(9);
  for (uint64_t cut = header.headerBytes + 32; cut <= stream.size(); cut += 5) {
    std::fill(head.begin(), head.end(), 0);
    ASSERT_EQ(HuffmanDecodeHead(stream.data(), cut, head.data(), head.size()), 0) << cut;
    EXPECT_EQ(head, Bytes(input.begin(), input.begin() + 9)) << cut;
  }
  // A cut inside the header or the first code, or more symbols than the
  // stream holds, fails.
  EXPECT_EQ(HuffmanDecodeHead(stream.data(), header.headerBytes - 1, head.data(), 9), -1);
  EXPECT_EQ(HuffmanDecodeHead(stream.data(), header.headerBytes, head.data(), 9), -1);
  Bytes all(input.size() + 1);
  EXPECT_EQ(HuffmanDecodeHead(stream.data(), stream.size(), all.data(), input.size()), 0);
  EXPECT_TRUE(std::equal(input.begin(), input.end(), all.begin()));
  EXPECT_EQ(HuffmanDecodeHead(stream.data(), stream.size(), all.data(), input.size() + 1), -1);
}

TEST(HuffmanDecode, TruncatedAndFlippedStreamsDecodeAsTheRulesSay) {
  Bytes input = Text(4000);
  Bytes stream(10000);
  stream.resize(HuffmanEncode(input.data(), input.size(), stream.data(), stream.size()));
  Bytes out(input.size());
  uint64_t size;
  // Every cut loses code bits (the last byte holds at least one), so it
  // fails; were one to decode, it would have to give the whole input.
  for (size_t cut = 0; cut < stream.size(); cut += 3) {
    Bytes head(stream.begin(), stream.begin() + cut);
    std::fill(out.begin(), out.end(), 0);
    int result = HuffmanDecode(head.data(), head.size(), out.data(), out.size(), &size);
    EXPECT_EQ(result, -1) << cut;
    if (result == 0) {
      EXPECT_EQ(out, input) << cut;
    }
  }
  // A flipped bit in the header changes the sizes or the tree, one in the
  // codes the symbols: the decoder gives what the reference makes of the
  // damaged stream, success and bytes alike.
  std::mt19937 rng(4);
  int decoded = 0;
  for (int i = 0; i < 2000; i++) {
    Bytes damaged = stream;
    size_t at = rng() % damaged.size();
    damaged[at] ^= (uint8_t)(1u << (rng() % 8));
    std::fill(out.begin(), out.end(), 0xEE);
    int result = HuffmanDecode(damaged.data(), damaged.size(), out.data(), out.size(), &size);
    HuffmanHeader header;
    int expected = -1;
    Bytes reference;
    if (ReadHuffmanHeader(damaged.data(), damaged.size(), &header) == 0 && header.decodedSize <= out.size() &&
        header.decodedSize <= (damaged.size() - header.headerBytes) * 8) {
      std::vector<uint16_t> weights(header.weights, header.weights + 256);
      Reference ref(weights);
      if (ref.Decode(damaged, header.headerBytes * 8, header.decodedSize, &reference)) expected = 0;
    }
    ASSERT_EQ(result, expected) << "flip at " << at;
    if (result == 0) {
      decoded++;
      ASSERT_TRUE(std::equal(reference.begin(), reference.end(), out.begin())) << "flip at " << at;
    }
  }
  EXPECT_GT(decoded, 100);
}

}  // namespace
