// The LZ decoder on hand-made streams that show the format's corners, on
// damaged streams that must fail inside their buffers, and the encoder's
// round trips over inputs at the format's length and distance limits.
#include "archive/lz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Stream(uint32_t outputSize, uint8_t escape, const Bytes& body) {
  Bytes s(9);
  uint32_t streamSize = (uint32_t)(9 + body.size());
  for (int i = 0; i < 4; i++) {
    s[i] = (uint8_t)(outputSize >> (8 * i));
    s[4 + i] = (uint8_t)(streamSize >> (8 * i));
  }
  s[8] = escape;
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

Bytes Repeat(const std::string& text, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; i++) out.insert(out.end(), text.begin(), text.end());
  return out;
}

int Decode(const Bytes& stream, Bytes* out) {
  uint32_t size = 0;
  if (LzDecode(stream.data(), stream.size(), nullptr, 0, &size) != 0) return -2;
  out->assign(size, 0xEE);
  return LzDecode(stream.data(), stream.size(), out->data(), out->size(), &size);
}

struct Case {
  const char* name;
  uint8_t escape;
  Bytes body;
  Bytes expected;
};

TEST(LzDecode, HandMadeStreams) {
  const Case cases[] = {
      {"header only", 0x10, {}, {}},
      {"E=0x10: 0x10,0x11,0x05 is length 6 distance 6",
       0x10,
       {'A', 'B', 'C', 'D', 'E', 'F', 0x10, 0x11, 0x05},
       Repeat("ABCDEF", 2)},
      {"E,E is one E", 0x10, {'a', 0x10, 0x10, 'b'}, {'a', 0x10, 'b'}},
      {"E=0: c=1 is m=0", 0x00, {'a', 0x00, 0x01, 0x00}, Repeat("a", 5)},
      {"E=255: c=0 is m=0", 0xFF, {'a', 0xFF, 0x00, 0x00}, Repeat("a", 5)},
      {"distance 1 length 10", 0x10, {'x', 0x10, 49, 0x00}, Repeat("x", 11)},
      {"longest match 8195", 0x10, {'z', 0x10, 253, 255, 0x00}, Repeat("z", 8196)},
      {"two-byte distance", 0x10, {'p', 'q', 0x10, 0x01, 0x01, 0x00}, {'p', 'q', 'p', 'q', 'p', 'q'}},
      {"overlapping copy of a 3-byte pattern",
       0x80,
       {'1', '2', '3', 0x80, (29 << 3) + 1, 2},
       Repeat("123", 12)},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(Decode(Stream((uint32_t)c.expected.size(), c.escape, c.body), &out), 0) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(LzDecode, ThreeByteDistanceReachesSixteenMiBBack) {
  Bytes body(1u << 24);
  for (size_t i = 0; i < body.size(); i++) body[i] = (uint8_t)(i % 251);
  Bytes expected = body;
  expected.insert(expected.end(), body.begin(), body.begin() + 4);
  body.insert(body.end(), {0xFF, 0x02, 0xFF, 0xFF, 0xFF});  // m=2: length 4, 3 distance bytes
  Bytes out;
  ASSERT_EQ(Decode(Stream((uint32_t)expected.size(), 0xFF, body), &out), 0);
  EXPECT_TRUE(out == expected);
}

TEST(LzDecode, NullDestinationOnlyQueriesTheSize) {
  Bytes stream = Stream(1234, 7, {1, 2, 3});
  uint32_t size = 0;
  EXPECT_EQ(LzDecode(stream.data(), 9, nullptr, 0, &size), 0);  // the header alone is enough
  EXPECT_EQ(size, 1234u);
  EXPECT_EQ(LzDecode(stream.data(), 8, nullptr, 0, &size), -1);
}

TEST(LzDecode, DamagedStreamsFailInsideTheirBuffers) {
  struct Damaged {
    const char* name;
    Bytes stream;
    uint64_t dstSize;
  };
  Bytes streamSizeTooSmall = Stream(0, 0x10, {});
  streamSizeTooSmall[4] = 8;
  Bytes streamSizeTooLarge = Stream(1, 0x10, {'a'});
  streamSizeTooLarge[4] = 11;
  const Damaged cases[] = {
      {"lone escape at the end", Stream(2, 0x10, {'a', 0x10}), 2},
      {"match cut off before its distance", Stream(5, 0x10, {'a', 0x10, 0x00}), 5},
      {"extension byte cut off", Stream(40, 0x10, {'a', 0x10, 0x04}), 40},
      {"width code 3", Stream(5, 0x10, {'a', 0x10, 0x03, 0, 0, 0, 0}), 5},
      {"match before the start", Stream(5, 0x10, {'a', 0x10, 0x00, 0x01}), 5},
      {"match past the output size", Stream(4, 0x10, {'a', 0x10, 0x00, 0x00}), 4},
      {"literal past the output size", Stream(2, 0x10, {'a', 'b', 'c'}), 2},
      {"escaped escape past the output size", Stream(1, 0x10, {'a', 0x10, 0x10}), 1},
      {"body ends before the output size", Stream(5, 0x10, {'a', 'b', 'c'}), 5},
      {"output size over the destination", Stream(3, 0x10, {'a', 'b', 'c'}), 2},
      {"stream size below the header", streamSizeTooSmall, 1},
      {"stream size past the source", streamSizeTooLarge, 1},
  };
  for (const Damaged& c : cases) {
    Bytes out(c.dstSize);
    uint32_t size;
    EXPECT_EQ(LzDecode(c.stream.data(), c.stream.size(), out.data(), out.size(), &size), -1) << c.name;
  }
}

// Damage deep inside long streams, where the decoder takes its fast path
// (many source bytes and much output room left): 64 literals, the damaged
// token, more literals. The output size is what the stream would make if
// the damage went unnoticed, and the destination has room past it, which
// must stay untouched.
TEST(LzDecode, DamageOnTheFastPathFailsInsideTheOutput) {
  Bytes before;
  for (int i = 0; i < 64; i++) before.push_back((uint8_t)('A' + i % 26));
  Bytes after(64, 0);  // zero bytes: whatever a wider read takes of them adds nothing
  struct Damaged {
    const char* name;
    Bytes token;
    uint32_t outputSize;
  } cases[] = {
      // m = 3: width code 3, zero distance bytes, length 4.
      {"width code 3", {0x10, 0x03, 0, 0, 0, 0}, 64 + 4 + 64},
      // m = 0: one distance byte, 64 + 1 back, one before the start.
      {"match before the start", {0x10, 0x00, 64}, 64 + 4 + 64},
      // m = 252 (c = 253): length 31 + 32 + 4 = 67 with only 40 bytes left.
      {"match past the output size", {0x10, 253, 1, 0}, 64 + 40},
  };
  for (const Damaged& c : cases) {
    Bytes body = before;
    body.insert(body.end(), c.token.begin(), c.token.end());
    body.insert(body.end(), after.begin(), after.end());
    Bytes stream = Stream(c.outputSize, 0x10, body);
    Bytes out(c.outputSize + 128, 0xEE);
    uint32_t size;
    EXPECT_EQ(LzDecode(stream.data(), stream.size(), out.data(), out.size(), &size), -1) << c.name;
    EXPECT_TRUE(std::all_of(out.begin() + c.outputSize, out.end(), [](uint8_t b) { return b == 0xEE; }))
        << c.name;
  }
}

Bytes RandomBytes(size_t n, uint32_t seed, int range = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = (uint8_t)(rng() % range);
  return b;
}

Bytes Text(size_t n) {
  static const char* words[] = {"falling ", "pair ",  "puzzle ", "animal ", "sweeper ", "chain ", "score ",
                                "well ",    "spout ", "row ",    "\n",      "the ",     "of ",    "and "};
  std::mt19937 rng(5);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % 14];
    b.insert(b.end(), w, w + strlen(w));
  }
  b.resize(n);
  return b;
}

struct Input {
  std::string name;
  Bytes bytes;
  uint64_t mostStreamBytes;  // 0: no expectation beyond the bound
};

std::vector<Input> RoundTripInputs() {
  std::vector<Input> inputs;
  inputs.push_back({"empty", {}, 9});
  inputs.push_back({"one byte", {0x42}, 10});
  inputs.push_back({"five bytes", {1, 2, 1, 2, 1}, 0});
  inputs.push_back({"all one byte", Bytes(1000000, 0x10), 1000});
  inputs.push_back({"random", RandomBytes(200000, 1), 0});
  inputs.push_back({"every byte value", RandomBytes(50000, 2), 0});
  inputs.push_back({"few byte values", RandomBytes(50000, 3, 3), 0});
  inputs.push_back({"text", Text(300000), 120000});
  for (size_t n : {8194u, 8195u, 8196u, 8199u, 16390u}) {
    Bytes b = RandomBytes(300, 4);
    Bytes run(n, 0xAB);
    b.insert(b.end(), run.begin(), run.end());
    inputs.push_back({"run of " + std::to_string(n), b, 330});
  }
  // Repeats at the one-, two- and three-byte distance limits, which the
  // encoder finds, and just past the window, which it cannot.
  for (size_t distance : {256u, 257u, 65536u, 65537u, 1u << 24, (1u << 24) + 1}) {
    Bytes b = RandomBytes(distance + 1000, 6);
    for (size_t i = distance; i < b.size(); i++) b[i] = b[i - distance];
    uint64_t most = distance <= (1u << 24) ? LzEncodeBound(distance) + 10 : 0;
    inputs.push_back({"repeat at distance " + std::to_string(distance), b, most});
  }
  return inputs;
}

TEST(LzEncode, RoundTripsWithinTheBound) {
  for (const Input& input : RoundTripInputs()) {
    const std::string& name = input.name;
    Bytes stream(LzEncodeBound(input.bytes.size()));
    int64_t n = LzEncode(input.bytes.data(), input.bytes.size(), stream.data(), stream.size());
    ASSERT_GE(n, 9) << name;
    if (input.mostStreamBytes != 0) {
      EXPECT_LE((uint64_t)n, input.mostStreamBytes) << name;
    }
    stream.resize(n);
    Bytes out;
    ASSERT_EQ(Decode(stream, &out), 0) << name;
    EXPECT_TRUE(out == input.bytes) << name;
    // The escape byte is the least frequent byte value.
    size_t counts[256] = {};
    for (uint8_t b : input.bytes) counts[b]++;
    for (int b = 0; b < 256; b++) EXPECT_LE(counts[stream[8]], counts[b]) << name;
  }
}

TEST(LzEncode, RefusesATooSmallDestination) {
  Bytes input = Text(1000);
  Bytes stream(LzEncodeBound(input.size()) - 1);
  EXPECT_EQ(LzEncode(input.data(), input.size(), stream.data(), stream.size()), -1);
}

// The decoder's rules the plain way, byte by byte: the output, or -1 for
// damage (a stream size outside 9 .. the source, an output size over the
// destination, a token cut off, width code 3, a match before the start or
// past the output size, or a body that ends early).
int ReferenceDecode(const Bytes& src, uint64_t dstSize, Bytes* out) {
  out->clear();
  if (src.size() < 9) return -1;
  uint32_t outputSize = (uint32_t)(src[0] | src[1] << 8 | src[2] << 16 | (uint32_t)src[3] << 24);
  uint32_t streamSize = (uint32_t)(src[4] | src[5] << 8 | src[6] << 16 | (uint32_t)src[7] << 24);
  uint8_t e = src[8];
  if (streamSize < 9 || streamSize > src.size() || outputSize > dstSize) return -1;
  for (size_t i = 9; i < streamSize;) {
    if (src[i] != e) {
      if (out->size() == outputSize) return -1;
      out->push_back(src[i++]);
      continue;
    }
    if (i + 1 >= streamSize) return -1;
    uint8_t c = src[i + 1];
    if (c == e) {
      if (out->size() == outputSize) return -1;
      out->push_back(e);
      i += 2;
      continue;
    }
    unsigned m = c > e ? c - 1 : c;
    unsigned width = (m & 3) + 1, extended = (m >> 2) & 1;
    if (width == 4 || i + 2 + extended + width > streamSize) return -1;
    uint64_t length = (m >> 3) + 4, distance = 0;
    size_t q = i + 2;
    if (extended) length += (uint64_t)src[q++] * 32;
    for (unsigned k = 0; k < width; k++) distance |= (uint64_t)src[q + k] << (8 * k);
    distance += 1;
    i = q + width;
    if (distance > out->size() || length > outputSize - out->size()) return -1;
    for (uint64_t k = 0; k < length; k++) out->push_back((*out)[out->size() - distance]);
  }
  return out->size() == outputSize ? 0 : -1;
}

TEST(LzDecode, TruncatedAndFlippedStreamsDecodeAsTheRulesSay) {
  Bytes input = Text(5000);
  input.insert(input.end(), 3000, 'q');
  Bytes stream(LzEncodeBound(input.size()));
  stream.resize(LzEncode(input.data(), input.size(), stream.data(), stream.size()));
  Bytes out(input.size());
  uint32_t size;
  // Every shorter source fails: the stream claims more bytes than it has.
  for (size_t cut = 0; cut < stream.size(); cut += 7) {
    Bytes head(stream.begin(), stream.begin() + cut);
    EXPECT_EQ(LzDecode(head.data(), head.size(), out.data(), out.size(), &size), -1) << cut;
  }
  // A flipped bit is damage or decodes to other bytes: both as the rules
  // say, and a success gives exactly the rules' output (the sanitizer build
  // also checks that no read or write leaves the buffers).
  std::mt19937 rng(9);
  int decoded = 0;
  for (int i = 0; i < 2000; i++) {
    Bytes damaged = stream;
    size_t at = 9 + rng() % (damaged.size() - 9);
    damaged[at] ^= (uint8_t)(1u << (rng() % 8));
    std::fill(out.begin(), out.end(), 0xEE);
    int result = LzDecode(damaged.data(), damaged.size(), out.data(), out.size(), &size);
    Bytes expected;
    ASSERT_EQ(result, ReferenceDecode(damaged, out.size(), &expected)) << "flip at " << at;
    if (result == 0) {
      decoded++;
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << "flip at " << at;
    }
  }
  EXPECT_GT(decoded, 100) << "flips in literals decode";
  Bytes expected;
  ASSERT_EQ(ReferenceDecode(stream, input.size(), &expected), 0);
  EXPECT_TRUE(expected == input);
}

}  // namespace
