// Entry streams (see stream.h). A coded entry's stored run (its Huffman or
// LZ stream, and for a target Huffman-coded in part the raw middle after it)
// is decoded by one routine, whether it lies deciphered in a memory image,
// was read whole for the deferred mode, or is being read from the archive
// file: there the middle of a part-coded target is read straight into its
// final place. Every declared size is compared with the entry's record
// before the destination is allocated.
#include "archive/stream.h"

#include <string.h>

#include "archive/huffman.h"
#include "archive/lz.h"
#include "archive/memory.h"
#include "archive/tables.h"

namespace {

// Stored bytes lie deciphered in the image and are read in place.
int InPlace(const EntryStream* stream) {
  return stream->file == nullptr && !stream->archive->imageEnciphered;
}

void Decipher(const EntryStream* stream, uint8_t* data, uint64_t length, uint64_t keyPosition) {
  if (!stream->noKey) XorWithKey(data, (int64_t)length, (int64_t)keyPosition, stream->fileKey);
}

// Reads n stored bytes from offset at of the entry's stored run into dst, as
// stored (enciphered). 0, or -1 on a short read.
int ReadRun(EntryStream* stream, uint64_t at, uint8_t* dst, uint64_t n) {
  if (n == 0) return 0;
  int64_t want = (int64_t)(stream->dataStart + at);
  if (stream->file == nullptr) {
    memcpy(dst, stream->archive->image + want, n);
    return 0;
  }
  if (stream->file->position != want) FilePlainSeek(stream->file, want, 0);
  stream->filePosition = want;
  return FilePlainRead(dst, n, 1, stream->file) == 1 ? 0 : -1;
}

// Decodes the Huffman stream at src (h bytes) into dst, which receives
// exactly expected bytes.
int HuffmanExactly(const uint8_t* src, uint64_t h, uint8_t* dst, uint64_t expected) {
  uint64_t declared = 0;
  if (HuffmanDecode(src, h, nullptr, 0, &declared) != 0 || declared != expected) return -1;
  if (expected == 0) return 0;
  uint64_t got = 0;
  return HuffmanDecode(src, h, dst, expected, &got) == 0 && got == expected ? 0 : -1;
}

// Decodes the LZ stream at src (l bytes) into a new buffer *out of exactly
// size bytes: 0, or -1 when it declares another size or fails, or
// EntryStreamNoMemory (*out null either way).
int LzExactly(const uint8_t* src, uint64_t l, uint64_t size, uint8_t** out) {
  *out = nullptr;
  if (!LzDeclares(src, l, size)) return -1;
  uint8_t* buffer = (uint8_t*)MemAlloc(size);
  if (buffer == nullptr) return EntryStreamNoMemory;
  uint32_t made = 0;
  if (LzDecode(src, l, buffer, size, &made) != 0 || made != size) {
    MemFree(buffer);
    return -1;
  }
  *out = buffer;
  return 0;
}

// Decodes a coded entry from its stored run at run, deciphered. With
// middleInRun 0 the run holds only the Huffman stream and a part-coded
// target's middle is read from the archive file into place. Sets decoded;
// 0, or -1 or EntryStreamNoMemory (nothing kept).
int DecodeRun(EntryStream* stream, const uint8_t* run, int middleInRun) {
  uint64_t size = stream->size, lz = stream->lzSize, huffman = stream->huffmanSize;
  if (huffman == NotCoded) return LzExactly(run, lz, size, &stream->decoded);
  uint8_t kib = stream->archive->header.huffmanKiB;
  uint64_t piece = (uint64_t)kib * 1024;
  uint64_t target = lz != NotCoded ? lz : size;
  int partial = HuffmanIsPartial(target, kib);
  uint64_t declared = 0;
  if (HuffmanDecode(run, huffman, nullptr, 0, &declared) != 0 || declared != (partial ? 2 * piece : target))
    return -1;
  // The Huffman stage's output: the entry itself, or its LZ stream.
  uint8_t* region = (uint8_t*)MemAlloc(target);
  if (region == nullptr) return EntryStreamNoMemory;
  if (HuffmanExactly(run, huffman, region, declared) != 0) {
    MemFree(region);
    return -1;
  }
  if (partial) {
    // Head at [0, piece), tail at [piece, 2 piece): the tail goes to the end
    // (the two overlap when the target is under 3 pieces), the raw middle
    // between them.
    if (piece > 0) memmove(region + target - piece, region + piece, piece);
    uint64_t middle = target - 2 * piece;
    if (middleInRun) {
      memcpy(region + piece, run + huffman, middle);
    } else if (ReadRun(stream, huffman, region + piece, middle) != 0) {
      MemFree(region);
      return -1;
    } else {
      Decipher(stream, region + piece, middle, size + huffman);
    }
  }
  if (lz == NotCoded) {
    stream->decoded = region;
    return 0;
  }
  int result = LzExactly(region, lz, size, &stream->decoded);
  MemFree(region);
  return result;
}

// The deferred decode: the whole stored run is in stored, enciphered.
int CompleteDecode(EntryStream* stream) {
  FileEntry entry;
  ReadFileEntry(stream->entry, &entry);
  int64_t run = EntryStoredSize(&entry, stream->archive->header.huffmanKiB);
  Decipher(stream, stream->stored, (uint64_t)run, stream->size);
  int result = DecodeRun(stream, stream->stored, 1);
  MemFree(stream->stored);
  stream->stored = nullptr;
  if (result != 0) {
    // Damaged: nothing can be served, so the entry reads as empty.
    stream->size = 0;
    stream->position = 0;
  }
  return result;
}

void WaitStream(EntryStream* stream) {
  if (!stream->deferred) return;
  while (stream->pending != PendingNone && !CompleteEntryStream(stream)) SysSleep(1);
}

}  // namespace

int OpenEntryStream(EntryStream* stream, Archive* archive, const void* name, int deferred) {
  WaitArchiveLoad(archive);
  const uint8_t* dir = nullptr;
  const uint8_t* entry = FindFileEntry(archive, name, &dir);
  if (entry == nullptr) {
    memset(stream, 0, sizeof *stream);
    return -1;
  }
  return OpenEntryStreamAt(stream, archive, dir, entry, deferred);
}

int OpenEntryStreamAt(EntryStream* stream, Archive* archive, const uint8_t* dir, const uint8_t* entryBytes,
                      int deferred) {
  WaitArchiveLoad(archive);
  memset(stream, 0, sizeof *stream);
  stream->archive = archive;
  stream->deferred = deferred ? 1 : 0;
  stream->pending = PendingNone;
  int result = -1;  // what a failure answers
  if (archive->file != nullptr) {
    PlainFile* file = (PlainFile*)MemAlloc(sizeof(PlainFile));
    if (file == nullptr) return EntryStreamNoMemory;
    memset(file, 0, sizeof *file);
    // The archive's tables describe the file it holds open, so the stream
    // reads that very file: one put in its place since (an update) is never
    // read with them, and the stream costs no open by path.
    if (FilePlainDuplicate(archive->file, file) != 0) {
      MemFree(file);
      return -1;
    }
    stream->file = file;
  }
  FileEntry entry;
  ReadFileEntry(entryBytes, &entry);
  stream->entry = entryBytes;
  stream->size = entry.size;
  stream->lzSize = entry.lzSize;
  stream->huffmanSize = entry.huffmanSize;
  stream->dataStart = archive->header.dataBase + entry.dataOffset;
  stream->noKey = archive->noKey;
  if (!stream->noKey) {
    uint8_t text[FileKeyStringBufferSize];
    FileKeySource source;
    ArchiveKeySource(archive, &source);
    int64_t length = BuildFileKeyString(&source, dir, entryBytes, text);
    if (length < 0) goto fail;
    DeriveArchiveKey(text, (uint64_t)length, stream->fileKey);
  }
  if (entry.lzSize == NotCoded && entry.huffmanSize == NotCoded) return 0;

  if (InPlace(stream)) {
    result = DecodeRun(stream, archive->image + stream->dataStart, 1);
    if (result != 0) goto fail;
    return 0;
  }
  if (stream->deferred) {
    // The whole stored run now; deciphering and decoding at completion.
    int64_t run = EntryStoredSize(&entry, archive->header.huffmanKiB);
    stream->stored = (uint8_t*)MemAlloc((uint64_t)run);
    if (stream->stored == nullptr) result = EntryStreamNoMemory;
    if (stream->stored == nullptr || ReadRun(stream, 0, stream->stored, (uint64_t)run) != 0) goto fail;
    stream->pending = PendingDecode;
    return 0;
  }
  {
    // The coded stream only; a part-coded target's middle follows later.
    uint64_t coded = entry.huffmanSize != NotCoded ? entry.huffmanSize : entry.lzSize;
    stream->stored = (uint8_t*)MemAlloc(coded);
    if (stream->stored == nullptr) result = EntryStreamNoMemory;
    if (stream->stored == nullptr || ReadRun(stream, 0, stream->stored, coded) != 0) goto fail;
    Decipher(stream, stream->stored, coded, entry.size);
    result = DecodeRun(stream, stream->stored, 0);
    if (result != 0) goto fail;
    MemFree(stream->stored);
    stream->stored = nullptr;
  }
  return 0;

fail:
  DiscardEntryStream(stream);
  return result;
}

int CompleteEntryStream(EntryStream* stream) {
  if (!stream->deferred || stream->pending == PendingNone) return 1;
  if (stream->pending == PendingDecipher) {
    Decipher(stream, stream->pendingBuffer, (uint64_t)stream->pendingCount,
             stream->size + (uint64_t)stream->filePosition - stream->dataStart);
    stream->pendingBuffer = nullptr;
    stream->pendingCount = 0;
  } else {
    CompleteDecode(stream);
  }
  stream->pending = PendingNone;
  return 1;
}

int64_t ReadEntryStream(EntryStream* stream, void* destination, uint64_t length) {
  WaitStream(stream);
  if (stream->atEnd) return 0;
  if (stream->position >= stream->size) {
    stream->atEnd = 1;
    return 0;
  }
  uint64_t n = stream->size - stream->position;
  if (length < n) n = length;
  uint8_t* out = (uint8_t*)destination;
  if (n == 0) {
    stream->atEnd = 0;
    return 0;
  }
  if (stream->decoded != nullptr) {
    memcpy(out, stream->decoded + stream->position, n);
  } else if (InPlace(stream)) {
    memcpy(out, stream->archive->image + stream->dataStart + stream->position, n);
  } else {
    int64_t want = (int64_t)(stream->dataStart + stream->position);
    if (stream->file == nullptr) {
      memcpy(out, stream->archive->image + want, n);
    } else {
      if (stream->file->position != want) FilePlainSeek(stream->file, want, 0);
      // Whole bytes: an archive file cut short since the open shortens the
      // read instead of handing out bytes never read.
      n = FilePlainRead(out, 1, n, stream->file);
    }
    stream->filePosition = want;
    if (stream->deferred && !stream->noKey) {
      stream->pendingBuffer = out;
      stream->pendingCount = (int64_t)n;
      stream->pending = PendingDecipher;
    } else {
      Decipher(stream, out, n, stream->size + stream->position);
    }
  }
  stream->position += n;
  stream->atEnd = 0;
  return (int64_t)n;
}

int CloseEntryStream(EntryStream* stream) {
  WaitStream(stream);
  DiscardEntryStream(stream);
  return 0;
}

int EntryStreamNeedsArchive(const EntryStream* stream) {
  return stream->deferred && stream->pending == PendingDecode;
}

void DiscardEntryStream(EntryStream* stream) {
  MemFree(stream->decoded);
  MemFree(stream->stored);
  if (stream->file != nullptr) FilePlainClose(stream->file);
  memset(stream, 0, sizeof *stream);
}

int SeekEntryStream(EntryStream* stream, int64_t offset, int origin) {
  WaitStream(stream);
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = (int64_t)stream->position;
      break;
    case 2:
      base = (int64_t)stream->size;
      break;
    default:
      return -1;
  }
  int64_t position;
  if (__builtin_add_overflow(base, offset, &position)) position = offset < 0 ? 0 : (int64_t)stream->size;
  if (position < 0) position = 0;
  if ((uint64_t)position > stream->size) position = (int64_t)stream->size;
  stream->position = (uint64_t)position;
  stream->atEnd = 0;
  return 0;
}

int64_t TellEntryStream(EntryStream* stream) {
  WaitStream(stream);
  return (int64_t)stream->position;
}

int EntryStreamAtEnd(EntryStream* stream) {
  WaitStream(stream);
  return (int)stream->atEnd;
}
