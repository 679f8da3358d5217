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
// forge a line. A name the archive's code page cannot decode whole is
// listed by its stored bytes, each from 0x80 as \xHH too. Every message
// writes the entry names and the paths it holds in the same way. A listing
// that cannot be written whole ends with status 1.
//
// extract writes every file and directory under the folder, which it
// creates (one already there may be reached through links). Inside it each
// step is taken from the folder above, held open, and no link is followed,
// so neither what is already in the folder nor a folder swapped for a link
// while extract runs can lead a write elsewhere. Every file is made anew: a
// file already in its place is removed first, so a hard link to a file
// elsewhere is never written through. Only regular files are replaced;
// a link, a FIFO or anything else in the way is not touched.
//
// The key string is the game's own unless --key gives another (UTF-8 text
// that code page 932 can hold). A file that cannot be read (with the
// system's reason), is not an archive, was packed with another key or is
// damaged is reported as such and ends the program with status 1, as does a
// key that is refused, a name that could leave the folder or (in extract)
// that the archive's code page cannot decode whole, two entries that reach
// the same file or folder (named both; where the two show alike, each with
// its line of the listing and, where they differ, its name's stored
// bytes), an entry that memory is too short to decode, a link or anything
// but a folder or a regular file in the way of what extract writes, or a
// file that cannot be written.
#include "tools/archive/list_extract.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive.h"
#include "archive/settings.h"
#include "archive/stream.h"
#include "archive/tree_walk.h"
#include "platform/file_access.h"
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
  std::string shown = Escaped(path, 0);
  const char* p = shown.c_str();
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
                        : stat(path.c_str(), &st) != 0 ? strerror(errno)
                        : !S_ISREG(st.st_mode)         ? "not a file"
                        : error != 0                   ? strerror(error)
                                                       : "read error";
      fprintf(stderr, "zumbelo-archive: cannot read '%s': %s\n", p, why);
      break;
    }
  }
  return -1;
}

// The name of an entry with its case as written, in the archive's code
// page, zero bytes after it: its first byte, and its 4-byte units in *units.
const uint8_t* ExactName(const Archive* archive, const uint8_t* entry, uint64_t* units) {
  const uint8_t* record = archive->nameTable + LoadLe64(entry);
  *units = LoadLe16(record);
  return record + NameRecordHeaderSize + 4 * *units;
}

// The bytes of an entry's name as the archive stores them, in its code page
// and with its case as written.
std::string StoredName(const Archive* archive, const uint8_t* entry) {
  uint64_t units;
  const uint8_t* exact = ExactName(archive, entry, &units);
  uint64_t bytes = 4 * units;
  while (bytes > 0 && exact[bytes - 1] == 0) bytes--;
  return std::string((const char*)exact, bytes);
}

enum NameFault { NameOk = 0, NotAName = -1, NameNotDecoded = -2 };

// An entry's name as UTF-8 text in *text and as the listing shows it in
// *shown (escaped). NameNotDecoded when the archive's code page cannot
// decode it whole (dropping what it cannot read could make it another
// entry's name): *shown then holds its stored bytes, escaped, and *text
// nothing. NotAName when it could leave the folder it is written into, or
// would show as more than one name or none.
int NameText(const Archive* archive, const uint8_t* entry, std::string* text, std::string* shown) {
  uint64_t units;
  const uint8_t* exact = ExactName(archive, entry, &units);
  // A byte of the name takes at most three in UTF-8.
  std::vector<char> converted(3 * 4 * units + 8);
  int fault = NameOk;
  if (StrConvertWhole(exact, -1, archive->codePage, converted.data(), (int64_t)converted.size(),
                      EncodingUtf8) < 0) {
    text->clear();
    *shown = Escaped(StoredName(archive, entry), 1);
    fault = NameNotDecoded;
  } else {
    *text = converted.data();
    *shown = Escaped(*text, 0);
  }
  // The escaping keeps every '.' and '/', and an empty name empty.
  if (shown->empty() || *shown == "." || *shown == ".." || shown->find('/') != std::string::npos)
    return NotAName;
  return fault;
}

// Calls visit(step, path) for every entry of the tree, depth first in table
// order, with its path inside the archive ('/' separators), so that memory
// stays in proportion to the deepest path (TreePath). The path is UTF-8
// text, and a name the archive's code page cannot decode whole is refused;
// with listing, the path is as the listing shows it and such a name is
// given by its bytes. 0, or -1 (reported) at a name that is refused, and -1
// when visit answers -1.
template <typename Visit>
int ForEachEntry(const Archive* archive, int listing, Visit visit) {
  TreeWalk walk;
  if (StartArchiveTreeWalk(&walk, archive, archive->dirTable) != 0) return -1;
  TreePath path;
  TreeEntry step;
  int more;
  while ((more = NextTreeEntry(&walk, &step)) == 1) {
    std::string text, shown;
    int fault = NameText(archive, step.entry, &text, &shown);
    if (fault == NotAName || (fault == NameNotDecoded && !listing)) {
      const std::string& above = SetTreePath(&path, step.depth, "");
      fprintf(stderr, "zumbelo-archive: the archive holds an entry named '%s' under '%s', which %s\n",
              shown.c_str(), (listing ? above : Escaped(above, 0)).c_str(),
              fault == NotAName
                  ? "is not a name"
                  : ("code page " + std::to_string(archive->codePage) + " cannot decode whole").c_str());
      return -1;
    }
    if (visit(step, SetTreePath(&path, step.depth, listing ? shown : text)) != 0) return -1;
    if (step.isDirectory) EnterTreePath(&path, "/");
  }
  return more == 0 ? 0 : -1;
}

// An entry as a message names it: its path as the listing shows it (a
// directory's ending in '/'), the line of the listing that shows it (from
// 1), and its name's bytes as stored.
struct ShownEntry {
  std::string path;
  uint64_t line;
  std::string stored;
};

ShownEntry ShowEntry(const Archive* archive, const TreeEntry& step, const std::string& path, uint64_t line) {
  return {Escaped(path, 0) + (step.isDirectory ? "/" : ""), line, StoredName(archive, step.entry)};
}

// The entry at entryOffset in the file table, as a message names it.
ShownEntry FindShownEntry(const Archive* archive, uint64_t entryOffset) {
  ShownEntry found = {};
  uint64_t line = 0;
  ForEachEntry(archive, 0, [&](const TreeEntry& step, const std::string& path) {
    line++;
    if (step.entryOffset != entryOffset) return 0;
    found = ShowEntry(archive, step, path, line);
    return -1;  // found: the walk ends
  });
  return found;
}

// The two entries of a clash, each in quotes. Where both paths show alike
// (the same name twice, or two byte forms the code page reads as one
// text), each is followed by its line of the listing and, where the stored
// bytes differ, by those bytes.
std::string ClashingPair(const ShownEntry& a, const ShownEntry& b) {
  auto quoted = [&](const ShownEntry& e) {
    std::string text = "'" + e.path + "'";
    if (a.path != b.path) return text;
    text += " (line " + std::to_string(e.line) + " of the listing";
    if (a.stored != b.stored) text += ", stored as " + Escaped(e.stored, 1);
    return text + ")";
  };
  return quoted(a) + " and " + quoted(b);
}

const char* CodingName(const FileEntry* e) {
  if (e->lzSize == NotCoded) return e->huffmanSize == NotCoded ? "plain" : "huffman";
  return e->huffmanSize == NotCoded ? "lz" : "lz+huffman";
}

// What extract is writing: the folders it holds open, one for each depth
// of the entry at hand, and what each entry has reached so far.
struct Extraction {
  const Archive* archive;
  std::string folder;  // as the user named it
  // folders[0] is the named folder, folders[d + 1] the folder of the
  // directory entered at depth d.
  std::vector<int> folders;
  uint64_t line = 0;  // of the entry at hand in the listing, from 1
  // Every file and folder the entries reached, by device and inode, with the
  // entry that reached it: a second entry that reaches one is a clash, however
  // the two names came to meet (the same name twice, two byte forms of one
  // character, a file system that folds case).
  std::map<std::pair<dev_t, ino_t>, uint64_t> reached;

  ~Extraction() {
    for (int fd : folders) close(fd);
  }

  // Keeps the folders of depths up to depth, the parents of an entry there.
  void LeaveFoldersBelow(uint64_t depth) {
    while (folders.size() > depth + 1) {
      close(folders.back());
      folders.pop_back();
    }
  }

  int Fail(const char* what, const std::string& target, const char* why) {
    fprintf(stderr, "zumbelo-archive: %s '%s': %s\n", what, Escaped(target, 0).c_str(), why);
    return -1;
  }

  // Makes the named folder, or takes the one there; it may be reached
  // through links.
  int OpenTop() {
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
      return Fail("cannot make folder", folder, strerror(errno));
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot make folder", folder, strerror(errno));
    folders.push_back(fd);
    return 0;
  }

  // 1 (reported) when what is at the target, st, is a file or folder an
  // earlier entry reached.
  int Clashes(const struct stat& st, const TreeEntry& step, const std::string& path,
              const std::string& target) {
    auto found = reached.find({st.st_dev, st.st_ino});
    if (found == reached.end()) return 0;
    std::string pair =
        ClashingPair(FindShownEntry(archive, found->second), ShowEntry(archive, step, path, line));
    fprintf(stderr, "zumbelo-archive: the entries %s of the archive both reach '%s'\n", pair.c_str(),
            Escaped(target, 0).c_str());
    return 1;
  }

  void Reached(int fd, const TreeEntry& step) {
    struct stat st;
    if (fstat(fd, &st) == 0) reached[{st.st_dev, st.st_ino}] = step.entryOffset;
  }

  // Makes the directory entry's folder in the folder above, or takes one
  // there that is a real folder, and holds it open for its entries.
  int EnterFolder(const TreeEntry& step, const std::string& name, const std::string& path,
                  const std::string& target) {
    int parent = folders[step.depth];
    struct stat st;
    if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && Clashes(st, step, path, target))
      return -1;
    if (mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST)
      return Fail("cannot make folder", target, strerror(errno));
    int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      int error = errno;
      if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
          return Fail("cannot make folder", target, "it is a symbolic link, which is not followed");
        if (!S_ISDIR(st.st_mode)) error = ENOTDIR;
      }
      return Fail("cannot make folder", target, strerror(error));
    }
    Reached(fd, step);
    folders.push_back(fd);
    return 0;
  }

  // Creates the file entry's file anew in the folder above, for writing: a
  // regular file in its place is removed first, anything else there is
  // refused. The descriptor, or -1 (reported).
  int CreateFile(const TreeEntry& step, const std::string& name, const std::string& path,
                 const std::string& target) {
    int parent = folders[step.depth];
    struct stat st;
    if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (Clashes(st, step, path, target)) return -1;
      if (S_ISLNK(st.st_mode))
        return Fail("cannot write", target, "it is a symbolic link, which is not followed");
      if (S_ISDIR(st.st_mode)) return Fail("cannot write", target, strerror(EISDIR));
      if (!S_ISREG(st.st_mode)) return Fail("cannot write", target, "it is not a regular file");
      if (unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT)
        return Fail("cannot write", target, strerror(errno));
    }
    // Exclusive: whatever is put in its place since is not opened.
    int fd = FileCreateNewAt(parent, name.c_str());
    if (fd < 0) return Fail("cannot write", target, strerror(errno));
    Reached(fd, step);
    return fd;
  }

  int ExtractFile(Archive* reader, const TreeEntry& step, const std::string& name, const std::string& path,
                  const std::string& target) {
    EntryStream stream;
    int opened = OpenEntryStreamAt(&stream, reader, step.dir, step.entry, 0);
    if (opened != 0) {
      fprintf(stderr, "zumbelo-archive: cannot read '%s' from the archive: %s\n", Escaped(path, 0).c_str(),
              opened == EntryStreamNoMemory ? "out of memory" : "its data is damaged");
      return -1;
    }
    int fd = CreateFile(step, name, path, target);
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (out == nullptr) {
      if (fd >= 0) {
        Fail("cannot write", target, strerror(errno));
        close(fd);
      }
      CloseEntryStream(&stream);
      return -1;
    }
    std::vector<uint8_t> buffer(1 << 20);
    uint64_t total = 0;
    int64_t n;
    int failed = 0, error = 0;
    while ((n = ReadEntryStream(&stream, buffer.data(), buffer.size())) > 0) {
      total += (uint64_t)n;
      if (!failed && fwrite(buffer.data(), 1, (size_t)n, out) != (size_t)n) failed = 1, error = errno;
    }
    if (fclose(out) != 0 && !failed) failed = 1, error = errno;
    uint64_t size = stream.size;
    CloseEntryStream(&stream);
    if (failed) return Fail("cannot write", target, strerror(error != 0 ? error : EIO));
    if (total != size) {
      fprintf(stderr, "zumbelo-archive: '%s' is cut short in the archive\n", Escaped(path, 0).c_str());
      return -1;
    }
    return 0;
  }
};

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
  int result = ForEachEntry(&archive, 1, [&](const TreeEntry& step, const std::string& shown) {
    FileEntry e;
    ReadFileEntry(step.entry, &e);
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
  // Every name is checked before anything is written.
  int result = ForEachEntry(&archive, 0, [](const TreeEntry&, const std::string&) { return 0; });
  size_t files = 0;
  {
    Extraction extraction;
    extraction.archive = &archive;
    extraction.folder = positional[1];
    if (result == 0) result = extraction.OpenTop();
    if (result == 0) {
      result = ForEachEntry(&archive, 0, [&](const TreeEntry& step, const std::string& path) {
        extraction.line++;
        extraction.LeaveFoldersBelow(step.depth);
        std::string name = path.substr(path.rfind('/') + 1);  // npos + 1: the whole path
        std::string target = extraction.folder + "/" + path;
        if (step.isDirectory) return extraction.EnterFolder(step, name, path, target);
        files++;
        return extraction.ExtractFile(&archive, step, name, path, target);
      });
    }
  }
  CloseArchive(&archive);
  if (result != 0) return 1;
  printf("zumbelo-archive: extracted %zu files into %s\n", files, Escaped(positional[1], 0).c_str());
  return 0;
}
