// Fuzz target: writes the input to an archive file, once for each code page
// a file archive accepts (the header's code-page field set to it), opens it
// with the default key string and, when it opens, walks it (walk_archive.h:
// every file read, looked up and opened by its path in that code page,
// every directory listed). A damaged file must fail the open or read
// without touching memory outside its buffers, in every code page.
//
// The file lives in a folder of this process's own, made once.
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/layout.h"
#include "fuzz/walk_archive.h"
#include "platform/platform.h"

namespace {

struct Scratch {
  std::string folder;
  std::string path;
  std::u16string widePath;
  int fd = -1;
};

Scratch& File() {
  static Scratch* scratch = [] {
    auto* s = new Scratch();
    const char* base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/fuzz_open_file_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();
    s->folder = pattern;
    s->path = pattern + "/archive.bin";
    std::vector<char16_t> wide(s->path.size() + 2);
    if (FilePathFromBytes(s->path.c_str(), wide.data(), (int64_t)(wide.size() * 2)) < 0) abort();
    s->widePath = wide.data();
    s->fd = open(s->path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (s->fd < 0) abort();
    atexit([] {
      unlink(File().path.c_str());
      rmdir(File().folder.c_str());
    });
    return s;
  }();
  return *scratch;
}

void WriteAll(int fd, const uint8_t* data, size_t size, off_t at) {
  while (size > 0) {
    ssize_t n = pwrite(fd, data, size, at);
    if (n <= 0) abort();
    data += n;
    size -= (size_t)n;
    at += n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int ready = CharInitCodes();
  (void)ready;
  Scratch& file = File();
  if (ftruncate(file.fd, 0) != 0) abort();
  WriteAll(file.fd, data, size, 0);
  // The header's code page field: each accepted value in turn (an input too
  // short to hold it is opened once, as it is).
  size_t rounds = size >= 44 ? sizeof AcceptedCodePages / sizeof AcceptedCodePages[0] : 1;
  for (size_t i = 0; i < rounds; i++) {
    if (size >= 44) {
      uint8_t codePage[4];
      StoreLe32(codePage, AcceptedCodePages[i]);
      WriteAll(file.fd, codePage, sizeof codePage, 40);
    }
    Archive archive = {};
    if (OpenArchiveFile(&archive, file.widePath.c_str(), nullptr) != 0) continue;
    fuzzwalk::WalkArchive(&archive);
    CloseArchive(&archive);
  }
  return 0;
}
