// The archive writer: lays out an archive from a list of entries (a path
// inside the archive, the bytes, the times) the way the reader expects it:
// the header, every file's stored data, then the table block with the name
// records, the file entries and the directory records, the table coded LZ
// then Huffman (or stored raw), everything enciphered with the archive key
// and each file's own key. Names are stored in code page 932 unless the
// options name another code page the reader accepts. A file is
// LZ-coded, and Huffman-coded over that, only where it gets smaller; empty
// files and entries marked plain are stored as they are. The packer
// (tools/archive) and tests that need archives use it.
//
// The files are coded on several threads at once and written one after
// another in the order of the file table, each as soon as it and every file
// before it are coded, so the archive's bytes are the same whatever the
// number of threads. Only the files being coded, or coded and waiting for
// their turn, are in memory: with a WriterSource the writer asks for each
// file's bytes when it codes it and lets them go once they are written.
#pragma once

#include <stdint.h>

#include <vector>

struct WriterEntry {
  // Inside the archive, UTF-16, components separated by '/' or '\'; empty
  // components are skipped. "." and ".." are not names.
  const char16_t* path;
  // size bytes; ignored for a directory. With a WriterSource, data is not
  // read and size is what the file is expected to hold (it plans what is
  // coded at once); the source gives the bytes.
  const uint8_t* data;
  uint64_t size;
  // 100-nanosecond ticks since 1601-01-01 UTC.
  uint64_t createTime;
  uint64_t accessTime;
  uint64_t writeTime;
  int32_t isDirectory;  // 1: a directory (it may stay empty)
  int32_t storePlain;   // 1: store as it is (data that is compressed already)
};

struct WriterOptions {
  // The key string, code page 932 bytes up to a terminator, of which the
  // first 63 count (as the reader keeps them); null: DefaultKeyString, the
  // reader's key when none is configured.
  const char* keyString;
  uint32_t flags;      // ArchiveFlagNoKey, ArchiveFlagRawTable
  uint8_t huffmanKiB;  // HuffmanWholeKiB, or K: Huffman-code only the first and last K KiB
  // The code page of every name: 0 for 932, else one of AcceptedCodePages
  // (archive/layout.h).
  uint32_t codePage;
  uint32_t workers;  // threads that code the files; 0 for one a processor
};

// Where the files' bytes come from when the entries do not hold them.
struct WriterSource {
  // Puts the bytes of the file entries[entry] into *bytes, which is empty;
  // 0, or -1 with errno at the reason. Called from the writer's threads,
  // for several entries at once, once for each file.
  int (*load)(void* context, uint64_t entry, std::vector<uint8_t>* bytes);
  void* context;
};

enum WriterResult {
  WriterOk = 0,
  WriterBadName = -1,    // the names' code page cannot hold it, it is "." or "..", or over 1023 bytes
  WriterDuplicate = -2,  // a second file (or directory) whose name differs from another's only in a-z case
  WriterTooLarge = -3,   // the table block would pass 4 GiB
  WriterNoMemory = -4,
  WriterWriteFailed = -5,
  WriterBadOption = -6,  // a code page the reader does not accept
  // Faults of the writer's own, which no input should reach: a file's key
  // string cannot be built from the tables it laid out, or the tables'
  // Huffman stream outgrows the room it is given.
  WriterKeyStringFailed = -7,
  WriterTableCodingFailed = -8,
  WriterNotRegular = -9,   // the archive's name holds a folder, FIFO, device or socket
  WriterReadFailed = -10,  // the source could not give a file's bytes
};

// A short English description of a result.
const char* WriterResultText(int result);

// What a failed build points at.
struct WriterFault {
  int64_t entry;  // the entry at fault (a bad name, a clash, a file not read), or -1
  // WriterDuplicate: the earlier entry whose path made the name it clashes
  // with (-1 for the root); else -1.
  int64_t otherEntry;
};

// Builds the archive in memory: *image (MemAlloc'd, free with MemFree) and
// *imageSize. Answers a WriterResult; *fault (when given) says which entry
// failed, or -1s. Memory that runs short answers WriterNoMemory. Where
// several entries fail, the one reported is the first in the archive's
// order that the writer reached.
int WriteArchiveMemory(const WriterEntry* entries, uint64_t count, const WriterOptions* options,
                       uint8_t** image, uint64_t* imageSize, WriterFault* fault);

// Builds the archive and writes it to path (a file-system path), the files'
// bytes from source (null: from the entries). It is written to a temporary
// file in the same folder, created with the mode 0666 less the process's
// umask as any new file is, flushed to disk and then renamed over path, so
// path never holds a half-written archive. A path that names what is not a
// regular file, nor a link to one, is never replaced: WriterNotRegular,
// before anything is written. A step of that which fails answers
// WriterWriteFailed with errno at the reason the system gave; a file the
// source cannot give answers WriterReadFailed with errno at the source's
// reason.
int WriteArchiveFile(const WriterEntry* entries, uint64_t count, const WriterOptions* options,
                     const WriterSource* source, const char* path, WriterFault* fault);
