// zumbelo-archive list and extract, through the archive reader:
//
//   zumbelo-archive list <archive> [--key <text>]
//   zumbelo-archive extract <archive> <folder> [--key <text>]
//
// list prints one entry a line, tab-separated: its path inside the archive
// (directories end in '/'), its size, its stored size and its coding
// (plain, lz, huffman, lz+huffman, or directory). extract writes every file
// and directory under the folder, which it creates. The key string is the
// game's own unless --key gives another. A file that is not an archive, or
// one the key cannot open (damaged, or packed with another key), is
// reported and ends the program with status 1, as does a name that could
// leave the folder or a file that cannot be written.
#include "tools/archive/list_extract.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/settings.h"
#include "archive/stream.h"
#include "platform/platform.h"

namespace {

// The game's key string, as the build hands it over.
#if defined(ZUMBELO_KEY_BYTES)
const char GameKey[] = {ZUMBELO_KEY_BYTES 0};
#else
const char GameKey[] = ZUMBELO_KEY_STRING;
#endif

struct Options {
  std::vector<std::string> positional;
  const char* key = GameKey;
};

int ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "--key") == 0) {
      if (i + 1 >= argc) return -1;
      options->key = argv[++i];
    } else {
      options->positional.push_back(argv[i]);
    }
  }
  return 0;
}

std::u16string Utf8ToWide(const std::string& text) {
  std::vector<char16_t> wide(text.size() + 2);
  StrConvert(text.c_str(), -1, EncodingUtf8, wide.data(), (int64_t)(wide.size() * 2), WideEncoding);
  return std::u16string(wide.data());
}

// Opens the archive with the key, telling apart the ways it can fail.
int OpenWithKey(const std::string& path, const char* keyText, Archive* archive) {
  CharInitCodes();
  // The same conversion and cut as the game's own setting.
  SetArchiveKeyString(Utf8ToWide(keyText).c_str());
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) {
    fprintf(stderr, "zumbelo-archive: cannot read '%s': %s\n", path.c_str(), strerror(errno));
    return -1;
  }
  uint8_t head[4] = {0};
  size_t got = fread(head, 1, sizeof head, f);
  fclose(f);
  if (got != sizeof head || LoadLe16(head) != ArchiveMagic || LoadLe16(head + 2) != ArchiveVersion) {
    fprintf(stderr, "zumbelo-archive: '%s' is not an archive\n", path.c_str());
    return -1;
  }
  *archive = {};
  if (OpenArchiveFile(archive, Utf8ToWide(path).c_str(), ArchiveKeyString.text) != 0) {
    fprintf(stderr, "zumbelo-archive: cannot open '%s': it is damaged or was packed with another key\n",
            path.c_str());
    return -1;
  }
  return 0;
}

struct Item {
  std::string path;  // UTF-8, '/' separators
  const uint8_t* dir;
  const uint8_t* entry;
  int isDirectory;
};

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

// Every entry of the tree, depth first in table order, without recursion.
int CollectEntries(const Archive* archive, std::vector<Item>* items) {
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
    std::string name;
    if (NameText(archive, entry, &name) != 0) {
      fprintf(stderr,
              "zumbelo-archive: the archive holds an entry named '%s' under '%s', which is not a name\n",
              name.c_str(), top.prefix.c_str());
      return -1;
    }
    Item item = {top.prefix + name, top.dir, entry, (LoadLe64(entry + 8) & DirectoryAttribute) != 0};
    items->push_back(item);
    if (item.isDirectory) {
      const uint8_t* child = archive->dirTable + LoadLe64(entry + 40);
      stack.push_back({child, item.path + "/", 0});
    }
  }
  return 0;
}

const char* CodingName(const FileEntry* e) {
  if (e->lzSize == NotCoded) return e->huffmanSize == NotCoded ? "plain" : "huffman";
  return e->huffmanSize == NotCoded ? "lz" : "lz+huffman";
}

int MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    errno = ENOTDIR;
  }
  fprintf(stderr, "zumbelo-archive: cannot make folder '%s': %s\n", path.c_str(), strerror(errno));
  return -1;
}

int ExtractFile(Archive* archive, const Item& item, const std::string& target) {
  EntryStream stream;
  if (OpenEntryStreamAt(&stream, archive, item.dir, item.entry, 0) != 0) {
    fprintf(stderr, "zumbelo-archive: cannot read '%s' from the archive: its data is damaged\n",
            item.path.c_str());
    return -1;
  }
  FILE* out = fopen(target.c_str(), "wb");
  if (out == nullptr) {
    fprintf(stderr, "zumbelo-archive: cannot write '%s': %s\n", target.c_str(), strerror(errno));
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
    fprintf(stderr, "zumbelo-archive: '%s' is cut short in the archive\n", item.path.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

int ListArchiveCommand(int argc, char** argv) {
  Options options;
  if (ParseOptions(argc, argv, &options) != 0 || options.positional.size() != 1) {
    fprintf(stderr, "usage: zumbelo-archive list <archive> [--key <text>]\n");
    return 2;
  }
  Archive archive;
  if (OpenWithKey(options.positional[0], options.key, &archive) != 0) return 1;
  std::vector<Item> items;
  int result = CollectEntries(&archive, &items);
  for (const Item& item : items) {
    if (result != 0) break;
    FileEntry e;
    ReadFileEntry(item.entry, &e);
    if (item.isDirectory) {
      printf("%s/\t0\t0\tdirectory\n", item.path.c_str());
    } else {
      printf("%s\t%llu\t%lld\t%s\n", item.path.c_str(), (unsigned long long)e.size,
             (long long)EntryStoredSize(&e, archive.header.huffmanKiB), CodingName(&e));
    }
  }
  CloseArchive(&archive);
  return result == 0 ? 0 : 1;
}

int ExtractArchiveCommand(int argc, char** argv) {
  Options options;
  if (ParseOptions(argc, argv, &options) != 0 || options.positional.size() != 2) {
    fprintf(stderr, "usage: zumbelo-archive extract <archive> <folder> [--key <text>]\n");
    return 2;
  }
  Archive archive;
  if (OpenWithKey(options.positional[0], options.key, &archive) != 0) return 1;
  const std::string& folder = options.positional[1];
  std::vector<Item> items;
  int result = CollectEntries(&archive, &items);
  if (result == 0) result = MakeFolder(folder);
  size_t files = 0;
  for (const Item& item : items) {
    if (result != 0) break;
    std::string target = folder + "/" + item.path;
    if (item.isDirectory) {
      result = MakeFolder(target);
    } else {
      result = ExtractFile(&archive, item, target);
      files++;
    }
  }
  CloseArchive(&archive);
  if (result != 0) return 1;
  printf("zumbelo-archive: extracted %zu files into %s\n", files, folder.c_str());
  return 0;
}
