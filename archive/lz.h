// The LZ stream: a byte-oriented LZ77 coding with one escape byte E. A
// 9-byte header (output size u32, stream size u32 with the header, E) is
// followed by tokens: a byte other than E stands for itself; E, E stands for
// E; E, c, [x], d... is a match of 4..8195 bytes from 1..16 MiB back in the
// output. The table block and LZ-coded entries of an archive are such
// streams, and the game library's font code decodes data of its own with
// LzDecode.
#pragma once

#include <stdint.h>

constexpr uint64_t LzHeaderSize = 9;
constexpr uint32_t LzMinMatch = 4;
constexpr uint32_t LzMaxMatch = 8195;
constexpr uint32_t LzMaxDistance = 1u << 24;

struct LzHeader {
  uint32_t outputSize;
  uint32_t streamSize;  // the whole stream, header included
  uint8_t escapeByte;
};

// Reads the header of the srcSize bytes at src; 0, or -1 when fewer than 9.
int ReadLzHeader(const uint8_t* src, uint64_t srcSize, LzHeader* header);

// 1 when the LZ stream at src (srcSize bytes) has a readable header that
// declares exactly expected output bytes, no more than its body could make
// (every token takes at least one byte and makes at most LzMaxMatch), so a
// destination of that size may be allocated before the stream is decoded.
int LzDeclares(const uint8_t* src, uint64_t srcSize, uint64_t expected);

// Decodes the stream at src (srcSize bytes available; bytes past its own
// streamSize are not read) into dst, which holds dstSize bytes. *outputSize
// receives the header's outputSize whenever the header can be read. A null
// dst is a size query: only the header is read.
//
// Answers 0 when the body decodes to exactly outputSize bytes. Answers -1,
// having read and written only inside both buffers, for a damaged stream: a
// header that cannot be read or claims more bytes than src holds, an
// outputSize larger than dstSize, a token cut off by the end of the body, a
// match code whose distance-width bits are 3, a match reaching before the
// start of the output or past outputSize, or a body that ends before
// outputSize bytes are made. What a damaged stream leaves in dst is
// unspecified beyond the bytes made before the fault.
int LzDecode(const uint8_t* src, uint64_t srcSize, uint8_t* dst, uint64_t dstSize, uint32_t* outputSize);

// The largest stream LzEncode makes from size bytes: every byte a literal,
// the escape byte (the least frequent byte value, so at most size / 256 of
// them) doubled.
uint64_t LzEncodeBound(uint64_t size);

// Encodes size bytes into dst (dstCapacity bytes, at least LzEncodeBound).
// Matches come from a hash-chain search over the last 16 MiB; a match is
// taken only where it is shorter than the literals it replaces. Answers the
// stream's length, or -1 when the input is over 4 GiB (the header cannot
// hold it), dst is too small, or memory for the search is short.
int64_t LzEncode(const uint8_t* src, uint64_t size, uint8_t* dst, uint64_t dstCapacity);
