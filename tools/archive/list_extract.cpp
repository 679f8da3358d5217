// zumbelo-archive list and extract, through the archive reader:
//
//   zumbelo-archive list <archive> [--key <text>]
//   zumbelo-archive extract <archive> <folder> [--key <text>]
//
// list prints one entry a line, tab-separated: its path inside the archive
// (directories end in '/'), its size, its stored size and its coding
// (plain, lz, huffman, lz+huffman, or directory). In a path a tab is written
// \t, a newline \n, every other byte below 0x20 and 0x7f as \xHH (two
// lower-case hex digits) and a backslash as \\, so no name can break or
// forge a line. A listing that cannot be written whole ends with status 1.
//
// extract writes every file and directory under the folder, which it
// creates (one already there may be reached through links). Inside it no
// link is followed and only regular files are written, so nothing already
// in the folder can lead a write elsewhere or stall it on a FIFO.
//
// The key string is the game's own unless --key gives another (UTF-8 text
// that code page 932 can hold). A file that cannot be read (with the
// system's reason), is not an archive, was packed with another key or is
// damaged is reported as such and ends the program with status 1, as does a
// key that is refused, a name that could leave the folder, an entry that
// memory is too short to decode, a link or anything but a folder or a
// regular file in the way of what extract writes, or a file that cannot be
// written.
#include "tools/archive/list_extract.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/settings.h"
#include "archive/stream.h"
#include "archive/tree_walk.h"
#include "platform/platform.h"
#include "tools/archive/command_line.h"

namespace {

// Opens the archive at path (bytes) with the key, saying why it does not
// open when it does not.
int OpenWithKey(const std::string& path, const char* keyText, Archive* archive) {
  if (TakeKeyText(keyText) != 0) return -1;
  *archive = {};
  std::u16string wide = PathArgument(path);
  errno = 0;
  int result = OpenArchiveFile(archive, wide.c_str(), ArchiveKeyString.text);
  int error = errno;
  const char* p = path.c_str();
  switch (result) {
    case ArchiveOpened:
      return 0;
    case ArchiveNotAnArchive:
      fprintf(stderr, "zumbelo-archive: '%s' is not an archive\n", p);
      break;
    case ArchiveWrongKey:
      fprintf(stderr,
              "zumbelo-archive: cannot open '%s': wrong key (it was packed with another, or the start of its "
              "tables is damaged)\n",
              p);
      break;
    case ArchiveDamaged:
      fprintf(stderr, "zumbelo-archive: cannot open '%s': it is damaged (its tables do not hold together)\n",
              p);
      break;
    case ArchiveNoMemory:
      fprintf(stderr, "zumbelo-archive: cannot open '%s': out of memory\n", p);
      break;
    default: {
      // The reason the file cannot be read: a path longer than the archive
      // holds (or one the conversion could not hold) is refused before the
      // file is looked at; else the reason as the system gives it, for the
      // open or a read of the reader's.
      struct stat st;
      const char* why = wide.size() >= (size_t)ArchivePathUnits || (wide.empty() && !path.empty())
                            ? "path too long"
                        : stat(p, &st) != 0    ? strerror(errno)
                        : !S_ISREG(st.st_mode) ? "not a file"
                        : error != 0           ? strerror(error)
                                               : "read error";
      fprintf(stderr, "zumbelo-archive: cannot read '%s': %s\n", p, why);
      break;
    }
  }
  return -1;
}

// The text with a tab written \t, a newline \n, every other byte below 0x20
// and 0x7f as \xHH, and a backslash doubled: one line, which reads back to
// one text only.
std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += (char)c;
    }
  }
  return out;
}

// A name as UTF-8 text, or -1 when it could leave the folder it is written
// into.
int NameText(const Archive* archive, const uint8_t* entry, std::string* out) {
  const uint8_t* record = archive->nameTable + LoadLe64(entry);
  const uint8_t* exact = record + NameRecordHeaderSize + 4 * (uint64_t)LoadLe16(record);
  std::vector<char> text(4 * 4096 + 8);
  StrConvert(exact, -1, archive->codePage, text.data(), (int64_t)text.size(), EncodingUtf8);
  *out = text.data();
  if (out->empty() || *out == "." || *out == ".." || out->find('/') != std::string::npos) return -1;
  return 0;
}

// Calls visit(step, path) for every entry of the tree, depth first in table
// order, with its path inside the archive (UTF-8, '/' separators), so that
// memory stays in proportion to the deepest path (TreePath). 0, or -1
// (reported) at a name that is not one or when visit answers -1.
template <typename Visit>
int ForEachEntry(const Archive* archive, Visit visit) {
  TreeWalk walk;
  if (StartArchiveTreeWalk(&walk, archive, archive->dirTable) != 0) return -1;
  TreePath path;
  TreeEntry step;
  int more;
  while ((more = NextTreeEntry(&walk, &step)) == 1) {
    std::string name;
    if (NameText(archive, step.entry, &name) != 0) {
      fprintf(stderr,
              "zumbelo-archive: the archive holds an entry named '%s' under '%s', which is not a name\n",
              name.c_str(), SetTreePath(&path, step.depth, "").c_str());
      return -1;
    }
    if (visit(step, SetTreePath(&path, step.depth, name)) != 0) return -1;
    if (step.isDirectory) EnterTreePath(&path, "/");
  }
  return more == 0 ? 0 : -1;
}

const char* CodingName(const FileEntry* e) {
  if (e->lzSize == NotCoded) return e->huffmanSize == NotCoded ? "plain" : "huffman";
  return e->huffmanSize == NotCoded ? "lz" : "lz+huffman";
}

// Makes the folder at path, or takes the one there. The output folder the
// user named may be reached through links (followLinks); a folder inside
// it must be a real one, so that no link planted there leads the writes
// elsewhere.
int MakeFolder(const std::string& path, int followLinks) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  if (errno == EEXIST) {
    struct stat st;
    int found = followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
    if (found == 0 && S_ISDIR(st.st_mode)) return 0;
    if (found == 0 && S_ISLNK(st.st_mode)) {
      fprintf(stderr,
              "zumbelo-archive: cannot make folder '%s': it is a symbolic link, which is not followed\n",
              path.c_str());
      return -1;
    }
    errno = ENOTDIR;
  }
  fprintf(stderr, "zumbelo-archive: cannot make folder '%s': %s\n", path.c_str(), strerror(errno));
  return -1;
}

// Opens target for writing as a new or emptied regular file, not following
// a link put in its place and not waiting on a FIFO; reported when it
// cannot.
FILE* OpenTarget(const std::string& target) {
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  int error = errno;
  struct stat st;
  const char* why = nullptr;
  if (fd >= 0) {
    if (fstat(fd, &st) != 0) {
      error = errno;
    } else if (!S_ISREG(st.st_mode)) {
      why = "it is not a regular file";
    } else {
      int flags = fcntl(fd, F_GETFL);
      if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        if (FILE* out = fdopen(fd, "wb")) return out;
      }
      error = errno;
    }
    close(fd);
  } else if (lstat(target.c_str(), &st) == 0) {
    // What is there says more than the system's reason: a link refused by
    // O_NOFOLLOW, or a FIFO without a reader refused by O_NONBLOCK.
    if (S_ISLNK(st.st_mode)) {
      why = "it is a symbolic link, which is not followed";
    } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      why = "it is not a regular file";
    }
  }
  fprintf(stderr, "zumbelo-archive: cannot write '%s': %s\n", target.c_str(),
          why != nullptr ? why : strerror(error));
  return nullptr;
}

int ExtractFile(Archive* archive, const TreeEntry& step, const std::string& path, const std::string& target) {
  EntryStream stream;
  int opened = OpenEntryStreamAt(&stream, archive, step.dir, step.entry, 0);
  if (opened != 0) {
    fprintf(stderr, "zumbelo-archive: cannot read '%s' from the archive: %s\n", path.c_str(),
            opened == EntryStreamNoMemory ? "out of memory" : "its data is damaged");
    return -1;
  }
  FILE* out = OpenTarget(target);
  if (out == nullptr) {
    CloseEntryStream(&stream);
    return -1;
  }
  std::vector<uint8_t> buffer(1 << 20);
  uint64_t total = 0;
  int64_t n;
  int failed = 0;
  while ((n = ReadEntryStream(&stream, buffer.data(), buffer.size())) > 0) {
    total += (uint64_t)n;
    if (fwrite(buffer.data(), 1, (size_t)n, out) != (size_t)n) failed = 1;
  }
  if (fclose(out) != 0) failed = 1;
  uint64_t size = stream.size;
  CloseEntryStream(&stream);
  if (failed) {
    fprintf(stderr, "zumbelo-archive: cannot write '%s': %s\n", target.c_str(), strerror(errno));
    return -1;
  }
  if (total != size) {
    fprintf(stderr, "zumbelo-archive: '%s' is cut short in the archive\n", path.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

int ListArchiveCommand(int argc, char** argv) {
  std::vector<std::string> positional;
  const char* keyText = GameKeyString;
  if (ParseArguments(argc, argv, &positional, &keyText) != 0 || positional.size() != 1) {
    fprintf(stderr, "usage: zumbelo-archive list <archive> [--key <text>]\n");
    return 2;
  }
  Archive archive;
  if (OpenWithKey(positional[0], keyText, &archive) != 0) return 1;
  int writeError = 0;
  int result = ForEachEntry(&archive, [&](const TreeEntry& step, const std::string& path) {
    FileEntry e;
    ReadFileEntry(step.entry, &e);
    std::string shown = Escaped(path);
    if (step.isDirectory) {
      printf("%s/\t0\t0\tdirectory\n", shown.c_str());
    } else {
      printf("%s\t%llu\t%lld\t%s\n", shown.c_str(), (unsigned long long)e.size,
             (long long)EntryStoredSize(&e, archive.header.huffmanKiB), CodingName(&e));
    }
    // A write that failed (a full disk) ends the listing at once.
    if (ferror(stdout)) writeError = errno != 0 ? errno : EIO;
    return writeError != 0 ? -1 : 0;
  });
  CloseArchive(&archive);
  // What is still buffered, and the close, may fail too.
  if (writeError == 0 && (fflush(stdout) != 0 || ferror(stdout))) writeError = errno != 0 ? errno : EIO;
  if (fclose(stdout) != 0 && writeError == 0) writeError = errno != 0 ? errno : EIO;
  if (writeError != 0) {
    fprintf(stderr, "zumbelo-archive: cannot write the listing: %s\n", strerror(writeError));
    return 1;
  }
  return result == 0 ? 0 : 1;
}

int ExtractArchiveCommand(int argc, char** argv) {
  std::vector<std::string> positional;
  const char* keyText = GameKeyString;
  if (ParseArguments(argc, argv, &positional, &keyText) != 0 || positional.size() != 2) {
    fprintf(stderr, "usage: zumbelo-archive extract <archive> <folder> [--key <text>]\n");
    return 2;
  }
  Archive archive;
  if (OpenWithKey(positional[0], keyText, &archive) != 0) return 1;
  const std::string& folder = positional[1];
  // Every name is checked before anything is written.
  int result = ForEachEntry(&archive, [](const TreeEntry&, const std::string&) { return 0; });
  if (result == 0) result = MakeFolder(folder, 1);
  size_t files = 0;
  if (result == 0) {
    result = ForEachEntry(&archive, [&](const TreeEntry& step, const std::string& path) {
      std::string target = folder + "/" + path;
      if (step.isDirectory) return MakeFolder(target, 0);
      files++;
      return ExtractFile(&archive, step, path, target);
    });
  }
  CloseArchive(&archive);
  if (result != 0) return 1;
  printf("zumbelo-archive: extracted %zu files into %s\n", files, folder.c_str());
  return 0;
}
