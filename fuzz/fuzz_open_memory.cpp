// Fuzz target: opens the input as an in-memory archive and, when it opens,
// looks up and reads every file through entry streams (whole, then from a
// few offsets), lists every directory, closes it and checks that the image
// is byte for byte as it was. A damaged image must fail the open or read
// without touching memory outside its buffers.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/find.h"
#include "archive/memory.h"
#include "archive/stream.h"
#include "platform/platform.h"

namespace {

void ReadEntry(Archive* archive, const uint8_t* dir, const uint8_t* entry) {
  EntryStream stream;
  if (OpenEntryStreamAt(&stream, archive, dir, entry, 0) != 0) return;
  static uint8_t buffer[65536];
  uint64_t total = 0;
  int64_t n;
  while ((n = ReadEntryStream(&stream, buffer, sizeof buffer)) > 0) total += (uint64_t)n;
  if (total != stream.size) abort();
  for (int64_t at : {(int64_t)1, (int64_t)(stream.size / 2), (int64_t)stream.size - 3}) {
    SeekEntryStream(&stream, at, 0);
    ReadEntryStream(&stream, buffer, 7);
  }
  CloseEntryStream(&stream);
}

// The path of an entry from the root, names joined by '\'.
void Walk(Archive* archive) {
  struct Pending {
    const uint8_t* dir;
    std::string prefix;
    uint64_t index;
  };
  std::vector<Pending> stack = {{archive->dirTable, "", 0}};
  while (!stack.empty()) {
    Pending& top = stack.back();
    DirRecord d;
    ReadDirRecord(top.dir, &d);
    if (top.index >= d.entryCount) {
      stack.pop_back();
      continue;
    }
    const uint8_t* entry = archive->fileTable + d.firstEntryOffset + top.index * FileEntrySize;
    top.index++;
    const uint8_t* record = archive->nameTable + LoadLe64(entry);
    std::string path = top.prefix + (const char*)(record + NameRecordHeaderSize);
    if (LoadLe64(entry + 8) & DirectoryAttribute) {
      std::string pattern = path + "\\*";
      FindInfo info;
      ArchiveFind* find = ArchiveFindFirst(archive, pattern.c_str(), &info);
      if (find != nullptr) {
        while (ArchiveFindNext(find, &info) == 0) find->position++;
        ArchiveFindClose(find);
      }
      if (stack.size() < 64) stack.push_back({archive->dirTable + LoadLe64(entry + 40), path + "\\", 0});
      continue;
    }
    ReadEntry(archive, top.dir, entry);
    FindFileEntry(archive, path.c_str(), nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int ready = CharInitCodes();
  (void)ready;
  std::vector<uint8_t> image(data, data + size);
  Archive archive = {};
  if (OpenArchiveMemory(&archive, image.data(), (int64_t)image.size(), nullptr, nullptr) != 0) {
    if (size > 0 && memcmp(image.data(), data, size) != 0) abort();
    return 0;
  }
  Walk(&archive);
  CloseArchive(&archive);
  if (size > 0 && memcmp(image.data(), data, size) != 0) abort();
  return 0;
}
