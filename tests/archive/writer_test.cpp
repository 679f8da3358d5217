// The archive writer: archives it writes are read back here by a small
// reader that follows the layout rules directly (header, table coding and
// cipher, breadth-first tables, name records, file keys, every coding of
// entry data), for each choice of key, table coding and Huffman split; bad
// names and clashing names are refused; the file is written whole or not at
// all.
#include "archive/writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive/cipher.h"
#include "archive/format.h"
#include "archive/huffman.h"
#include "archive/lz.h"
#include "platform/platform.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Archive {
  Bytes image;
  ArchiveHeader header;
  Bytes block;
  std::map<std::string, Bytes> files;  // path (code page 932, '/') -> decoded bytes
  std::vector<std::string> dirs;
  std::vector<std::pair<uint64_t, uint64_t>> stored;  // [start, end) in the image
};

std::string NameOf(const Archive& a, uint64_t nameOffset) {
  const uint8_t* r = a.block.data() + nameOffset;
  NameRecord nr;
  ReadNameRecord(r, &nr);
  std::string upper((const char*)r + 4), exact((const char*)r + 4 + 4 * nr.unitCount);
  EXPECT_EQ(nr.unitCount, NameUnitCount(exact.size()));
  uint16_t sum = 0;
  for (unsigned char c : upper) sum = (uint16_t)(sum + c);
  EXPECT_EQ(nr.checksum, sum);
  EXPECT_EQ(upper.size(), exact.size());
  for (size_t i = exact.size(); i < 4u * nr.unitCount; i++) {
    EXPECT_EQ(r[4 + i], 0);
    EXPECT_EQ(r[4 + 4 * nr.unitCount + i], 0);
  }
  return exact;
}

Bytes DecodeEntry(Archive& a, const FileKeySource& source, const uint8_t* dir, const uint8_t* entryBytes) {
  FileEntry e;
  ReadFileEntry(entryBytes, &e);
  uint8_t k = a.header.huffmanKiB;
  int64_t storedSize = EntryStoredSize(&e, k);
  uint64_t start = a.header.dataBase + e.dataOffset;
  EXPECT_LE(start + storedSize, a.header.tableOffset);
  if (storedSize > 0) a.stored.push_back({start, start + storedSize});
  Bytes s(a.image.begin() + start, a.image.begin() + start + storedSize);
  if (!(a.header.flags & ArchiveFlagNoKey)) {
    uint8_t text[FileKeyStringBufferSize], key[7];
    int64_t n = BuildFileKeyString(&source, dir, entryBytes, text);
    EXPECT_GE(n, 0);
    DeriveArchiveKey(text, n, key);
    XorWithKey(s.data(), (int64_t)s.size(), (int64_t)e.size, key);
  }
  if (e.huffmanSize != NotCoded) {
    uint64_t t = HuffmanTarget(&e);
    Bytes target(t);
    uint64_t size;
    if (HuffmanIsPartial(t, k)) {
      uint64_t piece = k * 1024ull;
      Bytes ends(2 * piece);
      EXPECT_EQ(HuffmanDecode(s.data(), e.huffmanSize, ends.data(), ends.size(), &size), 0);
      EXPECT_EQ(size, 2 * piece);
      std::copy(ends.begin(), ends.begin() + piece, target.begin());
      std::copy(s.begin() + e.huffmanSize, s.end(), target.begin() + piece);
      std::copy(ends.begin() + piece, ends.end(), target.end() - piece);
    } else {
      EXPECT_EQ(HuffmanDecode(s.data(), e.huffmanSize, target.data(), t, &size), 0);
      EXPECT_EQ(size, t);
    }
    s = target;
  }
  if (e.lzSize != NotCoded) {
    EXPECT_EQ(s.size(), e.lzSize);
    Bytes out(e.size);
    uint32_t size;
    EXPECT_EQ(LzDecode(s.data(), s.size(), out.data(), out.size(), &size), 0);
    s = out;
  }
  return s;
}

void Walk(Archive& a, const FileKeySource& source, uint64_t dirOffset, const std::string& prefix) {
  const uint8_t* dir = a.block.data() + a.header.dirTableOffset + dirOffset;
  DirRecord d;
  ReadDirRecord(dir, &d);
  for (uint64_t i = 0; i < d.entryCount; i++) {
    const uint8_t* entry = a.block.data() + a.header.fileTableOffset + d.firstEntryOffset + FileEntrySize * i;
    FileEntry e;
    ReadFileEntry(entry, &e);
    std::string path = prefix + NameOf(a, e.nameOffset);
    if (e.attributes & DirectoryAttribute) {
      a.dirs.push_back(path);
      DirRecord child;
      ReadDirRecord(a.block.data() + a.header.dirTableOffset + e.dataOffset, &child);
      EXPECT_EQ(child.parentOffset, dirOffset);
      EXPECT_EQ(child.entryOffset, d.firstEntryOffset + FileEntrySize * i);
      Walk(a, source, e.dataOffset, path + "/");
    } else {
      a.files[path] = DecodeEntry(a, source, dir, entry);
    }
  }
}

// Reads an archive image the way its layout says.
void Read(Archive& a, const char* keyString) {
  ASSERT_GE(a.image.size(), ArchiveHeaderSize);
  ReadArchiveHeader(a.image.data(), &a.header);
  ASSERT_TRUE(IsArchiveHeader(&a.header));
  EXPECT_EQ(a.header.codePage, 932u);
  EXPECT_EQ(a.header.dataBase, ArchiveHeaderSize);
  ASSERT_LE(a.header.tableOffset, a.image.size());
  Bytes stored(a.image.begin() + a.header.tableOffset, a.image.end());
  uint8_t key[7];
  uint64_t keyLength = strnlen(keyString, 63);
  DeriveArchiveKey(keyString, keyLength, key);
  if (!(a.header.flags & ArchiveFlagNoKey)) XorWithKey(stored.data(), (int64_t)stored.size(), 0, key);
  if (a.header.flags & ArchiveFlagRawTable) {
    EXPECT_EQ(stored.size(), a.header.tableSize);
    a.block = stored;
  } else {
    uint64_t lzSize;
    ASSERT_EQ(HuffmanDecode(stored.data(), stored.size(), nullptr, 0, &lzSize), 0);
    Bytes lz(lzSize);
    ASSERT_EQ(HuffmanDecode(stored.data(), stored.size(), lz.data(), lz.size(), &lzSize), 0);
    a.block.resize(a.header.tableSize);
    uint32_t size;
    ASSERT_EQ(LzDecode(lz.data(), lz.size(), a.block.data(), a.block.size(), &size), 0);
  }
  FileKeySource source = {
      (const uint8_t*)keyString, keyLength, 932, a.block.data(), a.block.size(), a.header.fileTableOffset,
      a.header.dirTableOffset};
  DirRecord root;
  ReadDirRecord(a.block.data() + a.header.dirTableOffset, &root);
  EXPECT_EQ(root.parentOffset, NoParent);
  Walk(a, source, 0, "");
  // Stored data of different files never overlap.
  std::sort(a.stored.begin(), a.stored.end());
  for (size_t i = 1; i < a.stored.size(); i++) EXPECT_LE(a.stored[i - 1].second, a.stored[i].first);
}

Bytes Text(size_t n, uint32_t seed) {
  static const char* words[] = {"falling ", "pair ", "puzzle ", "animal ", "sweeper ", "chain ", "\n"};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % 7];
    b.insert(b.end(), w, w + strlen(w));
  }
  b.resize(n);
  return b;
}

Bytes Random(size_t n, uint32_t seed, int range = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = (uint8_t)(rng() % range);
  return b;
}

std::string Narrow(const char16_t* path) {
  char out[1024];
  StrConvert(path, -1, WideEncoding, out, sizeof(out), 932);
  std::string s(out);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

struct Content {
  const char16_t* path;
  Bytes data;
  int isDirectory, storePlain;
};

std::vector<Content> Contents() {
  return {
      {u"readme.txt", Text(5000, 1), 0, 0},
      {u"texture/TitleLogo.png", Random(3000, 2), 0, 1},
      {u"texture\\frame1.png", Text(4000, 3), 0, 1},
      {u"se/spout.wav", Random(20000, 4, 16), 0, 0},
      {u"empty.dat", {}, 0, 0},
      {u"Animal/list.txt", Text(300, 5), 0, 0},
      {u"Animal/set1/Parts.png", Random(100, 6), 0, 0},
      {u"emptydir", {}, 1, 0},
      {u"\u30c7\u30fc\u30bf/\u30d3a.txt", Text(2049, 7), 0, 0},  // データ/ビa.txt: ビ has trail byte 0x72
      {u"big.bin", Text(300000, 8), 0, 0},
      {u"random.bin", Random(70000, 9), 0, 0},
  };
}

std::vector<WriterEntry> Entries(const std::vector<Content>& contents) {
  std::vector<WriterEntry> entries;
  uint64_t t = 133000000000000000ull;
  for (const Content& c : contents) {
    entries.push_back({c.path, c.data.data(), c.data.size(), t, t + 1, t + 2, c.isDirectory, c.storePlain});
  }
  return entries;
}

TEST(Writer, ArchivesReadBackUnderEveryOption) {
  CharInitCodes();
  struct Option {
    const char* name;
    const char* key;
    uint32_t flags;
    uint8_t kib;
  };
  const Option options[] = {
      {"default key, whole Huffman", nullptr, 0, HuffmanWholeKiB},
      {"short key, K=1", "abc", 0, 1},
      {"K=0", "Zb7kQmR2vLx9TwP", 0, 0},
      {"raw table", "key", ArchiveFlagRawTable, 4},
      {"no key, raw table", "key", ArchiveFlagNoKey | ArchiveFlagRawTable, HuffmanWholeKiB},
      {"empty key", "", 0, HuffmanWholeKiB},
  };
  std::vector<Content> contents = Contents();
  std::vector<WriterEntry> entries = Entries(contents);
  for (const Option& o : options) {
    WriterOptions wo = {o.key, o.flags, o.kib};
    uint8_t* image = nullptr;
    uint64_t size = 0;
    int64_t failed = 5;
    ASSERT_EQ(WriteArchiveMemory(entries.data(), entries.size(), &wo, &image, &size, &failed), WriterOk)
        << o.name;
    EXPECT_EQ(failed, -1);
    Archive a;
    a.image.assign(image, image + size);
    MemFree(image);
    Read(a, o.key ? o.key : DefaultKeyString);
    EXPECT_EQ(a.header.flags, o.flags) << o.name;
    EXPECT_EQ(a.header.huffmanKiB, o.kib) << o.name;
    for (const Content& c : contents) {
      if (c.isDirectory) continue;
      ASSERT_TRUE(a.files.count(Narrow(c.path))) << o.name << " " << Narrow(c.path);
      EXPECT_TRUE(a.files[Narrow(c.path)] == c.data) << o.name << " " << Narrow(c.path);
    }
    EXPECT_EQ(a.files.size(), contents.size() - 1) << o.name;
    std::vector<std::string> dirs = {"Animal", "Animal/set1", "emptydir",
                                     "se",     "texture",     Narrow(u"\u30c7\u30fc\u30bf")};
    std::sort(dirs.begin(), dirs.end());
    std::sort(a.dirs.begin(), a.dirs.end());
    EXPECT_EQ(a.dirs, dirs) << o.name;
  }
}

TEST(Writer, CodesOnlyWhereItHelpsAndStoresEmptyAndPlainFilesAsTheyAre) {
  CharInitCodes();
  std::vector<Content> contents = Contents();
  std::vector<WriterEntry> entries = Entries(contents);
  WriterOptions wo = {"key", ArchiveFlagRawTable | ArchiveFlagNoKey, HuffmanWholeKiB};
  uint8_t* image;
  uint64_t size;
  ASSERT_EQ(WriteArchiveMemory(entries.data(), entries.size(), &wo, &image, &size, nullptr), WriterOk);
  Bytes block(image + LoadLe64(image + 16), image + size);
  ArchiveHeader h;
  ReadArchiveHeader(image, &h);
  std::map<std::string, FileEntry> byName;
  for (uint64_t at = h.fileTableOffset; at < h.dirTableOffset; at += FileEntrySize) {
    FileEntry e;
    ReadFileEntry(block.data() + at, &e);
    byName[std::string((const char*)block.data() + e.nameOffset + 4 +
                       4 * LoadLe16(block.data() + e.nameOffset))] = e;
  }
  MemFree(image);
  auto coded = [](const FileEntry& e) { return e.lzSize != NotCoded || e.huffmanSize != NotCoded; };
  EXPECT_FALSE(coded(byName["empty.dat"]));
  EXPECT_FALSE(coded(byName["TitleLogo.png"]));
  EXPECT_FALSE(coded(byName["frame1.png"])) << "marked plain although it would code";
  EXPECT_FALSE(coded(byName["random.bin"]));
  EXPECT_NE(byName["big.bin"].lzSize, NotCoded);
  EXPECT_NE(byName["spout.wav"].huffmanSize, NotCoded) << "16 byte values: Huffman pays";
  EXPECT_EQ(byName["emptydir"].attributes, DirectoryAttribute);
}

TEST(Writer, NameRecordsUpperCaseOnlyAsciiLetters) {
  CharInitCodes();
  Bytes data = {1, 2, 3};
  WriterEntry e = {u"\u30d3a\uff41.txt", data.data(), 3, 0, 0, 0, 0, 0};  // ビ, a, full-width ａ
  WriterOptions wo = {nullptr, ArchiveFlagRawTable | ArchiveFlagNoKey, HuffmanWholeKiB};
  uint8_t* image;
  uint64_t size;
  ASSERT_EQ(WriteArchiveMemory(&e, 1, &wo, &image, &size, nullptr), WriterOk);
  const uint8_t* record = image + LoadLe64(image + 16);
  const uint8_t upper[] = {0x83, 0x72, 'A', 0x82, 0x81, '.', 'T', 'X', 'T', 0, 0, 0};
  const uint8_t exact[] = {0x83, 0x72, 'a', 0x82, 0x81, '.', 't', 'x', 't', 0, 0, 0};
  EXPECT_EQ(LoadLe16(record), 3);
  uint16_t sum = 0;
  for (uint8_t c : upper) sum = (uint16_t)(sum + c);
  EXPECT_EQ(LoadLe16(record + 2), sum);
  EXPECT_EQ(memcmp(record + 4, upper, 12), 0);
  EXPECT_EQ(memcmp(record + 16, exact, 12), 0);
  MemFree(image);
}

TEST(Writer, RefusesNamesItCannotStore) {
  CharInitCodes();
  Bytes data = {1};
  std::u16string longName(1024, u'x');
  struct Bad {
    std::vector<std::u16string> paths;
    int result;
    int64_t failed;
  };
  const Bad cases[] = {
      {{u"ok.txt", u"smile\U0001F600.txt"}, WriterBadName, 1},
      {{u"dir/../x"}, WriterBadName, 0},
      {{u"./x"}, WriterBadName, 0},
      {{longName}, WriterBadName, 0},
      {{u"a.txt", u"A.TXT"}, WriterDuplicate, 1},
      {{u"Tex/a", u"TEX/b"}, WriterDuplicate, 1},
      {{u"same", u"same"}, WriterDuplicate, 1},
  };
  for (const Bad& c : cases) {
    std::vector<WriterEntry> entries;
    for (const auto& p : c.paths) entries.push_back({p.c_str(), data.data(), 1, 0, 0, 0, 0, 0});
    uint8_t* image = nullptr;
    uint64_t size;
    int64_t failed;
    EXPECT_EQ(WriteArchiveMemory(entries.data(), entries.size(), nullptr, &image, &size, &failed), c.result);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(image, nullptr);
  }
  // A file and a directory of the same name may stand side by side.
  std::vector<WriterEntry> both = {{u"x", data.data(), 1, 0, 0, 0, 0, 0},
                                   {u"X/y", data.data(), 1, 0, 0, 0, 0, 0}};
  uint8_t* image;
  uint64_t size;
  ASSERT_EQ(WriteArchiveMemory(both.data(), both.size(), nullptr, &image, &size, nullptr), WriterOk);
  MemFree(image);
}

TEST(Writer, WritesTheFileWholeOrNotAtAll) {
  CharInitCodes();
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("writer_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::vector<Content> contents = Contents();
  std::vector<WriterEntry> entries = Entries(contents);
  std::string path = (folder / "data.bin").string();
  ASSERT_EQ(WriteArchiveFile(entries.data(), entries.size(), nullptr, path.c_str(), nullptr), WriterOk);
  uint8_t* image;
  uint64_t size;
  ASSERT_EQ(WriteArchiveMemory(entries.data(), entries.size(), nullptr, &image, &size, nullptr), WriterOk);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  MemFree(image);
  // A failed build leaves the old archive as it was and nothing beside it.
  entries.push_back({u"bad\U0001F600", nullptr, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(WriteArchiveFile(entries.data(), entries.size(), nullptr, path.c_str(), nullptr), WriterBadName);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  std::string missing = (folder / "no" / "data.bin").string();
  EXPECT_EQ(WriteArchiveFile(entries.data(), 1, nullptr, missing.c_str(), nullptr), WriterWriteFailed);
  std::filesystem::remove_all(folder);
}

}  // namespace
