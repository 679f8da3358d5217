// zumbelo-archive: packs a folder tree into an archive.
//
//   zumbelo-archive pack <folder> <archive> [--key <text>]
//   zumbelo-archive list | extract ...  (list_extract.cpp)
//
// The folder's contents become the archive's root. The key string is the
// game's own unless --key gives another; it is turned into code page 932
// and cut to 63 bytes exactly as the game does with its setting (a key that
// is not UTF-8 or holds a character code page 932 lacks is refused). Files
// ending in .png or .mp3 are stored as they are (they are compressed
// already); every other file is coded where that makes it smaller. The
// files are coded on every processor, each read only when its turn comes,
// and written in a fixed order: the same folder makes the same archive
// whatever the number of processors.
// Symbolic links inside the folder are not followed: one is refused, so no
// link can pull in files from elsewhere or lead the walk round a loop. Any
// error (a folder or file that cannot be read, a link, a name that is not
// UTF-8, holds a backslash, clashes with another or cannot be held by code
// page 932, memory that runs short, a failed write, with the system's
// reason) is reported and ends the program with status 1, and the archive
// path is never left holding a half-written archive. An archive path that
// names a folder, FIFO, device or socket (or a link to one) is refused
// before anything is written. Messages write the paths they name as the
// listing writes names, so no control character of a name reaches the
// terminal. The archive is created as any new file is, with the mode 0666
// less the umask.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "archive/layout.h"
#include "archive/settings.h"
#include "archive/writer.h"
#include "platform/platform.h"
#include "tools/archive/command_line.h"
#include "tools/archive/list_extract.h"

namespace {

// A file or folder found in the tree. Its bytes are read only when the
// writer codes it, so the tree's files are never all in memory at once.
struct Item {
  std::string diskPath;  // for messages and reading
  std::u16string inner;  // path inside the archive
  WriterEntry entry;
};

// 100-nanosecond ticks since 1601-01-01 UTC.
uint64_t FileTime(const struct timespec& t) {
  return ((uint64_t)t.tv_sec + 11644473600ull) * 10000000ull + (uint64_t)t.tv_nsec / 100;
}

int EndsWithNoCase(const std::string& name, const char* suffix) {
  size_t n = strlen(suffix);
  if (name.size() < n) return 0;
  for (size_t i = 0; i < n; i++) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != suffix[i]) return 0;
  }
  return 1;
}

// Reads the regular file at path, not following a link. 0, or -1 with errno
// set (ELOOP for a link, EINVAL for what is not a regular file: either may
// have been put there since the folder was listed).
int ReadFile(const std::string& path, std::vector<uint8_t>* data) {
  DiskFile file;
  if (FileOpenRegular(&file, PathArgument(path).c_str(), FileReading | FileNotThroughLinks) != FileOpened) {
    return -1;
  }
  // The size known, the buffer is taken at once: a file too large for
  // memory fails here, before any of it is read.
  data->reserve((size_t)file.size);
  uint8_t buffer[65536];
  for (;;) {
    int64_t n = FileReadAt(&file, buffer, sizeof buffer, (int64_t)data->size());
    if (n <= 0) {
      int error = errno;
      FileCloseRegular(&file);
      errno = error;
      return n == 0 ? 0 : -1;
    }
    data->insert(data->end(), buffer, buffer + n);
  }
}

struct Walker {
  std::vector<Item> items;
  dev_t skipDevice = 0;
  ino_t skipInode = 0;
  int skip = 0;

  int Fail(const std::string& what, const std::string& path) {
    fprintf(stderr, "zumbelo-archive: %s '%s': %s\n", what.c_str(), Escaped(path, 0).c_str(),
            strerror(errno));
    return -1;
  }

  // Lists a folder's names, sorted. The folder named on the command line
  // may be a link; no folder inside it is entered through one.
  int ListFolder(const std::string& folder, int top, std::vector<std::string>* names) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (dir == nullptr) {
      int error = errno;
      if (fd >= 0) close(fd);
      errno = error;
      return Fail("cannot read folder", folder);
    }
    errno = 0;
    while (struct dirent* d = readdir(dir)) {
      if (strcmp(d->d_name, ".") != 0 && strcmp(d->d_name, "..") != 0) names->push_back(d->d_name);
    }
    int readError = errno;
    closedir(dir);
    if (readError != 0) {
      errno = readError;
      return Fail("cannot read folder", folder);
    }
    std::sort(names->begin(), names->end());
    return 0;
  }

  int Walk(const std::string& folder, const std::u16string& prefix, int top) {
    std::vector<std::string> names;
    if (ListFolder(folder, top, &names) != 0) return -1;
    for (const std::string& name : names) {
      std::string path = folder + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) return Fail("cannot read", path);
      if (skip && st.st_dev == skipDevice && st.st_ino == skipInode) continue;
      if (S_ISLNK(st.st_mode)) {
        // Its target may lie anywhere, the folder itself included.
        fprintf(stderr, "zumbelo-archive: '%s' is a symbolic link; links are not packed\n",
                Escaped(path, 0).c_str());
        return -1;
      }
      std::u16string wide;
      if (Utf8ToWide(name, &wide) != 0) {
        fprintf(stderr, "zumbelo-archive: the name of '%s' is not UTF-8 text\n", Escaped(path, 0).c_str());
        return -1;
      }
      if (name.find('\\') != std::string::npos) {
        fprintf(stderr,
                "zumbelo-archive: the name of '%s' holds a backslash, which the archive takes for a folder "
                "separator\n",
                Escaped(path, 0).c_str());
        return -1;
      }
      Item item;
      item.diskPath = path;
      std::u16string inner = prefix + wide;
      item.inner = inner;
      item.entry = {};
      item.entry.createTime = FileTime(st.st_mtim);
      item.entry.accessTime = FileTime(st.st_atim);
      item.entry.writeTime = FileTime(st.st_mtim);
      if (S_ISDIR(st.st_mode)) {
        item.entry.isDirectory = 1;
        items.push_back(std::move(item));
        if (Walk(path, inner + u"/", 0) != 0) return -1;
      } else if (S_ISREG(st.st_mode)) {
        item.entry.size = (uint64_t)st.st_size;
        item.entry.storePlain = EndsWithNoCase(name, ".png") || EndsWithNoCase(name, ".mp3");
        items.push_back(std::move(item));
      } else {
        fprintf(stderr, "zumbelo-archive: '%s' is neither a file nor a folder\n", Escaped(path, 0).c_str());
        return -1;
      }
    }
    return 0;
  }
};

// The writer's source of the files' bytes: each read from the tree when it
// is coded.
int LoadItem(void* context, uint64_t entry, std::vector<uint8_t>* bytes) {
  const Walker* walker = (const Walker*)context;
  return ReadFile(walker->items[entry].diskPath, bytes);
}

int Usage() {
  fprintf(stderr,
          "usage: zumbelo-archive pack <folder> <archive> [--key <text>]\n"
          "       zumbelo-archive list <archive> [--key <text>]\n"
          "       zumbelo-archive extract <archive> <folder> [--key <text>]\n"
          "list prints an entry a line: path, size, stored size, coding, tab-separated; in a path\n"
          "a tab is written \\t, a newline \\n, another control character \\xHH, a backslash \\\\,\n"
          "and a byte of a name the archive's code page cannot decode \\xHH.\n");
  return 2;
}

int Pack(int argc, char** argv) {
  std::vector<std::string> positional;
  const char* keyText = GameKeyString;
  if (ParseArguments(argc, argv, &positional, &keyText) != 0 || positional.size() != 2) return Usage();
  const std::string& folder = positional[0];
  const std::string& archive = positional[1];
  if (TakeKeyText(keyText) != 0) return 1;

  Walker walker;
  struct stat target;
  if (stat(archive.c_str(), &target) == 0) {
    // An older archive inside the folder is not packed into the new one.
    walker.skip = 1;
    walker.skipDevice = target.st_dev;
    walker.skipInode = target.st_ino;
  }
  if (walker.Walk(folder, u"", 1) != 0) return 1;

  std::vector<WriterEntry> entries;
  for (Item& item : walker.items) {
    item.entry.path = item.inner.c_str();
    entries.push_back(item.entry);
  }
  // Coded on every processor.
  WriterOptions options = {ArchiveKeyString.text, 0, HuffmanWholeKiB, 0, 0};
  WriterSource source = {LoadItem, &walker};
  WriterFault fault;
  int result = WriteArchiveFile(entries.data(), entries.size(), &options, &source, archive.c_str(), &fault);
  if (result == WriterReadFailed && fault.entry >= 0) {
    walker.Fail("cannot read file", walker.items[fault.entry].diskPath);
    return 1;
  }
  if (result == WriterWriteFailed) {
    fprintf(stderr, "zumbelo-archive: cannot write '%s': %s\n", Escaped(archive, 0).c_str(), strerror(errno));
    return 1;
  }
  if (result == WriterDuplicate && fault.entry >= 0 && fault.otherEntry >= 0) {
    fprintf(
        stderr,
        "zumbelo-archive: cannot pack '%s': its name differs from '%s' only in the case of a-z, which the "
        "archive does not tell apart\n",
        Escaped(walker.items[fault.entry].diskPath, 0).c_str(),
        Escaped(walker.items[fault.otherEntry].diskPath, 0).c_str());
    return 1;
  }
  if (result != WriterOk) {
    if (fault.entry >= 0) {
      fprintf(stderr, "zumbelo-archive: cannot pack '%s': %s\n",
              Escaped(walker.items[fault.entry].diskPath, 0).c_str(), WriterResultText(result));
    } else {
      fprintf(stderr, "zumbelo-archive: cannot write '%s': %s\n", Escaped(archive, 0).c_str(),
              WriterResultText(result));
    }
    return 1;
  }
  size_t files = 0;
  for (const Item& item : walker.items) files += !item.entry.isDirectory;
  printf("zumbelo-archive: packed %zu files into %s\n", files, Escaped(archive, 0).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Memory that runs short ends a command with a message, not an abort.
  try {
    if (argc >= 2 && strcmp(argv[1], "list") == 0) return ListArchiveCommand(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "extract") == 0) return ExtractArchiveCommand(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "pack") == 0) return Pack(argc - 2, argv + 2);
    return Usage();
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "zumbelo-archive: out of memory\n");
    return 1;
  }
}
