// Entry streams: one file inside an open archive, read as if it were a file.
// Entries coded with LZ, Huffman or both are deciphered and decoded whole at
// the open and then served from memory; entries stored plain are read from
// the archive piece by piece and deciphered by their position, so they are
// never loaded whole. Each stream on a file archive reads through a file of
// its own on the very file the archive holds open, so streams read
// independently of each other and of what the archive's path names now.
//
// A stored stream must declare exactly the output its destination holds and
// decode to it; anything else fails the open, as does a short read of the
// archive file. In the deferred mode the stored bytes of a coded entry are
// read at the open and decoded at the first completion (a damaged entry then
// reads as empty), and a plain read's deciphering waits for the next
// operation.
#pragma once

#include <stdint.h>

#include "archive/archive.h"

// What an open answers when the entry may be sound but memory ran short for
// its file record or for decoding it; every other failure answers -1.
constexpr int EntryStreamNoMemory = -2;

enum PendingWork : int32_t {
  PendingNone = 0,
  PendingDecode = 1,    // stored bytes read; deciphering and decoding to do
  PendingDecipher = 2,  // the last read's bytes are still to be XORed
};

struct EntryStream {
  Archive* archive;      // not owned
  const uint8_t* entry;  // the FileEntry in the archive's table block
  uint8_t* decoded;      // coded entries: the whole decoded entry
  uint8_t* stored;       // scratch for the stored bytes while they are decoded
  PlainFile* file;       // the stream's own file; null for memory archives
  uint8_t noKey;
  uint8_t fileKey[ArchiveKeySize];
  uint32_t atEnd;     // 1 after a read attempted at the end
  uint64_t position;  // 0 .. size
  uint32_t deferred;
  int32_t pending;  // PendingWork
  int64_t filePosition;
  uint8_t* pendingBuffer;  // the caller's, not owned
  int64_t pendingCount;
  // The entry's record, read at the open.
  uint64_t size;
  uint64_t lzSize;       // NotCoded when absent
  uint64_t huffmanSize;  // NotCoded when absent
  uint64_t dataStart;    // dataBase + dataOffset
};

// Opens the entry called name (the path inside the archive in
// Archive.codePage) into the caller's record; deferred 0 or 1. A file
// archive's entry reads through a file of its own, a duplicate of the
// archive's open file: a file put in place of the archive since it opened is
// never read, its entries are still served from the file it opened. 0, or -1
// (EntryStreamNoMemory when memory ran short) with nothing allocated or open
// (the record is then discarded, not closed).
int OpenEntryStream(EntryStream* stream, Archive* archive, const void* name, int deferred);

// The same for an entry found already: its FileEntry and the DirRecord that
// holds it, both in the archive's table block.
int OpenEntryStreamAt(EntryStream* stream, Archive* archive, const uint8_t* dir, const uint8_t* entry,
                      int deferred);

// Copies up to length bytes from the position and answers how many; 0 at
// the end (and sets atEnd). Any length is served whole, 2^31 bytes and more
// included.
int64_t ReadEntryStream(EntryStream* stream, void* destination, uint64_t length);

// Releases everything and zeroes the record; 0.
int CloseEntryStream(EntryStream* stream);

// 1 while the stream still needs its archive: a deferred decode not done
// yet reads the archive's tables. Every other stream, once open, serves from
// what it holds itself (its decoded bytes, or its own file).
int EntryStreamNeedsArchive(const EntryStream* stream);

// Releases everything without doing the deferred work first, for a stream
// whose archive is closed, and zeroes the record.
void DiscardEntryStream(EntryStream* stream);

// Does the deferred work: 1 when none remains, 0 when it cannot be done yet.
int CompleteEntryStream(EntryStream* stream);

// For the file-access table: each completes deferred work first.
// Origin 0 start, 1 position, 2 end; clamped to 0 .. size; clears atEnd.
// 0, or -1 for another origin.
int SeekEntryStream(EntryStream* stream, int64_t offset, int origin);
int64_t TellEntryStream(EntryStream* stream);
int EntryStreamAtEnd(EntryStream* stream);
