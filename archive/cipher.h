// Archive keys and the positional cipher. Every stored byte of an archive is
// XORed with one byte of a 7-byte key chosen by the byte's stream position
// mod 7. The archive key comes from the archive's key string; each file's key
// comes from its file key string: the key string followed by the file's
// upper-cased name and the names of the directories above it. The archive
// reader deciphers with these, the writer enciphers with the same calls.
#pragma once

#include <stdint.h>

constexpr int ArchiveKeySize = 7;
// A 7-byte key: an archive's key, or a file's key (FileKey) derived from its
// file key string.
typedef uint8_t ArchiveKey[ArchiveKeySize];
// The key string in effect when none is configured; also appended to key
// strings of 3 bytes or fewer before derivation. No terminator counted.
constexpr char DefaultKeyString[] = "QMVTLKEZ";
constexpr uint64_t DefaultKeyStringLength = 8;
// A file key string lives in a buffer of this many bytes; it holds at most
// FileKeyStringBound - 1 bytes and a terminator, and the buffer's last 8
// bytes are zero.
constexpr int FileKeyStringBufferSize = 2048;
constexpr int FileKeyStringBound = 2040;

// The CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320, initial value
// and final XOR 0xFFFFFFFF); 0 for no bytes.
uint32_t Crc32(const void* data, uint64_t length);

// The 7-byte key of a key string of length bytes (0: count up to the
// terminator): CRC-32 of its even-position bytes gives key[0..3], of its
// odd-position bytes key[4..6]. Strings of 3 bytes or fewer are extended by
// DefaultKeyString first, so the empty string and DefaultKeyString give the
// same key.
void DeriveArchiveKey(const void* keyString, uint64_t length, ArchiveKey key);

// data[i] ^= key[(position + i) mod 7] for i in 0 .. length-1; enciphers and
// deciphers alike. Works over blocks of seven 16-byte vectors (32-byte ones
// where the processor has them), which hold the key a whole number of
// times; the result is that of the byte rule from any starting position.
void XorWithKey(void* data, int64_t length, int64_t position, const ArchiveKey key);

// What the file key builder needs of an open archive: its key string, the
// code page of its names, and its decoded table block with the offsets of
// the file-entry and directory tables inside it.
struct FileKeySource {
  const uint8_t* keyString;
  uint64_t keyStringLength;
  uint32_t codePage;
  const uint8_t* tableBlock;  // the name records start at its first byte
  uint64_t tableSize;
  uint64_t fileTableOffset;
  uint64_t dirTableOffset;
};

// Builds into out (FileKeyStringBufferSize bytes) the key string of the file
// whose FileEntry is entry, found in the directory whose DirRecord is
// directory (both pointing into the table block): the key string, the
// entry's upper-cased name, then the names of its directory and of every
// directory above it up to, not including, the root, each cut to keep the
// whole within FileKeyStringBound bytes with its terminator. Answers its
// length in bytes, terminator not counted.
//
// Answers -1 when the table cannot describe such a string: a record or name
// that lies outside the table block, or a parent chain that loops or runs
// deeper than the directory table has records. Once the bound is reached the
// walk stops, since further names add nothing.
int64_t BuildFileKeyString(const FileKeySource* source, const uint8_t* directory, const uint8_t* entry,
                           uint8_t out[FileKeyStringBufferSize]);
