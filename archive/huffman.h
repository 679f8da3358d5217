// The Huffman stream: a static Huffman code over byte values. A bit-packed
// header (read most significant bit first) holds the decoded size, a second
// size the decoder skips, and the 256 symbol weights as sign-and-magnitude
// differences; the code bits follow from the next byte boundary, read least
// significant bit first. The decoder rebuilds the encoder's tree from the
// weights by always merging the two lightest parentless nodes (lowest index
// first among equal weights), so both sides agree on every code. In an
// archive it is the outer coding of the table block and of Huffman-coded
// entries.
#pragma once

#include <stdint.h>

constexpr int HuffmanLeaves = 256;  // nodes 0..255: the byte values
constexpr int HuffmanRoot = 510;    // the last of the 255 internal nodes

// The code tree: node 256 + i (i in 0..254) is internal, with children
// child[i][0] (code bit 0) and child[i][1] (code bit 1).
struct HuffmanTree {
  int16_t child[255][2];
};

// The tree of the 256 weights, built alike by the decoder and the encoder
// (huffman_encode.cpp): always merging the two lightest parentless nodes,
// the lower index first among equal weights.
void BuildHuffmanTree(const uint16_t weights[HuffmanLeaves], HuffmanTree* tree);

struct HuffmanHeader {
  uint64_t decodedSize;
  uint64_t storedSize;  // written by the encoder (the code bytes); not used to decode
  uint16_t weights[256];
  uint64_t headerBytes;  // the header with its fill: the code bits start here
};

// Reads the header from the srcSize bytes at src; 0, or -1 when it runs past
// them.
int ReadHuffmanHeader(const uint8_t* src, uint64_t srcSize, HuffmanHeader* header);

// Decodes the stream at src (srcSize bytes: the stream's stored length) into
// dst, which holds dstSize bytes. *decodedSize receives the header's decoded
// size whenever the header can be read. A null dst is a size query: only the
// header is read and no tree is built.
//
// Answers 0 when decodedSize bytes were decoded from bits inside the stream.
// Answers -1, having read and written only inside both buffers, when the
// header runs past the stream, when it declares more symbols than the code
// bits could hold (every code has at least one bit; this holds for size
// queries too, so a caller may allocate what a successful query answers), when
// decodedSize exceeds dstSize, or when the code bits run out before
// decodedSize symbols are decoded.
int HuffmanDecode(const uint8_t* src, uint64_t srcSize, uint8_t* dst, uint64_t dstSize,
                  uint64_t* decodedSize);

// Decodes only the first count symbols of the stream (count at most its
// decodedSize) into dst, within the same bounds: for a caller that needs the
// beginning of a stream whose later bits may be damaged or cut off. 0, or
// -1 when the header cannot be read, count passes decodedSize, or the code
// bits run out before count symbols.
int HuffmanDecodeHead(const uint8_t* src, uint64_t srcSize, uint8_t* dst, uint64_t count);

// The weights the encoder gives the byte counts of some data: the counts
// themselves when they fit in 16 bits, else scaled down to fit, keeping every
// used byte value at 1 or more.
void HuffmanWeightsFromCounts(const uint64_t counts[256], uint16_t weights[256]);

// The code length of each byte value in the tree the weights make.
void HuffmanCodeLengths(const uint16_t weights[256], int lengths[256]);

// Encodes size bytes into dst (dstCapacity bytes). Answers the stream's
// length, or -1 when it would not fit in dstCapacity; the exact length is
// worked out before anything is written, so a caller can pass the most it
// is willing to store.
int64_t HuffmanEncode(const uint8_t* src, uint64_t size, uint8_t* dst, uint64_t dstCapacity);
