// The archive writer: archives it writes are read back by the test reader
// of read_back.h for each choice of key, table coding and Huffman split;
// coding is chosen only where it helps; bad names and clashing names are
// refused; the file is written whole or not at all.
#include "archive/writer.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "archive/cipher.h"
#include "archive/huffman.h"
#include "archive/layout.h"
#include "archive/lz.h"
#include "platform/platform.h"
#include "tests/archive/read_back.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_folder.h"

namespace {

using readback::Archive;
using readback::Bytes;
using readback::Read;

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

// A tree of many files in nested folders, of every kind the writer codes
// differently (text that LZ shrinks, bytes of a few values that Huffman
// shrinks, random bytes that nothing shrinks, files marked plain, empty
// files), on top of Contents().
struct Tree {
  std::vector<std::u16string> paths;
  std::vector<Content> contents;
};

Tree ManyFiles() {
  Tree tree;
  std::mt19937 rng(77);
  const int count = 240;
  tree.paths.reserve(count);
  tree.contents = Contents();
  for (int i = 0; i < count; i++) {
    std::string path = "tree/d" + std::to_string(i % 7) + "/e" + std::to_string(i % 3) + "/f" +
                       std::to_string(i) + (i % 11 == 0 ? ".png" : ".dat");
    tree.paths.emplace_back(path.begin(), path.end());
    size_t size = rng() % 4 == 0 ? rng() % 200000 : rng() % 6000;
    Bytes data = i % 3 == 0 ? Random(size, i, 1 + i % 255) : Text(size, i);
    tree.contents.push_back({tree.paths.back().c_str(), data, 0, i % 11 == 0});
  }
  tree.contents.push_back({u"tree/large.bin", Text((1 << 20) + 12345, 99), 0, 0});
  return tree;
}

// The files are coded on several threads and written in a fixed order: the
// archive is the same bytes whatever the number of threads, and the bytes
// the writer has always made of this tree (coded one file after another).
TEST(Writer, ArchiveBytesAreTheSameOnAnyNumberOfWorkers) {
  CharInitCodes();
  Tree tree = ManyFiles();
  std::vector<WriterEntry> entries = Entries(tree.contents);
  struct Case {
    const char* key;
    uint32_t flags;
    uint8_t kib;
    uint64_t size;
    uint32_t crc;  // of the whole archive
  } cases[] = {
      {nullptr, 0, HuffmanWholeKiB, 3517222, 0x703119c2},
      {"abc", 0, 1, 4113625, 0x4d27665b},
      {"key", ArchiveFlagRawTable, 0, 4165785, 0x69173248},
      {"key", ArchiveFlagNoKey | ArchiveFlagRawTable, HuffmanWholeKiB, 3537843, 0x50af01a6},
  };
  for (const Case& c : cases) {
    for (uint32_t workers : {1u, 3u, 8u}) {
      WriterOptions wo = {c.key, c.flags, c.kib, 0, workers};
      uint8_t* image = nullptr;
      uint64_t size = 0;
      ASSERT_EQ(WriteArchiveMemory(entries.data(), entries.size(), &wo, &image, &size, nullptr), WriterOk);
      EXPECT_EQ(size, c.size) << c.flags << " " << workers << " workers";
      EXPECT_EQ(Crc32(image, size), c.crc) << c.flags << " " << workers << " workers";
      MemFree(image);
    }
  }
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
    WriterOptions wo = {o.key, o.flags, o.kib, 0, 0};
    uint8_t* image = nullptr;
    uint64_t size = 0;
    WriterFault fault = {5, 5};
    ASSERT_EQ(WriteArchiveMemory(entries.data(), entries.size(), &wo, &image, &size, &fault), WriterOk)
        << o.name;
    EXPECT_EQ(fault.entry, -1);
    EXPECT_EQ(fault.otherEntry, -1);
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
  WriterOptions wo = {"key", ArchiveFlagRawTable | ArchiveFlagNoKey, HuffmanWholeKiB, 0, 0};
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
  struct Case {
    uint32_t codePage;
    const char16_t* name;
    Bytes upper, exact;  // each padded to its units
  } cases[] = {
      // ビ, a, full-width ａ: the trail byte 0x72 and the wide letter stay.
      {0,
       u"\u30d3a\uff41.txt",
       {0x83, 0x72, 'A', 0x82, 0x81, '.', 'T', 'X', 'T', 0, 0, 0},
       {0x83, 0x72, 'a', 0x82, 0x81, '.', 't', 'x', 't', 0, 0, 0}},
      {1200, u"a", {'A', 0, 0, 0}, {'a', 0, 0, 0}},
      {1201, u"a\u0161", {0, 'A', 0x01, 0x61, 0, 0, 0, 0}, {0, 'a', 0x01, 0x61, 0, 0, 0, 0}},
      {32766, u"z", {'Z', 0, 0, 0, 0, 0, 0, 0}, {'z', 0, 0, 0, 0, 0, 0, 0}},
      {32767,
       u"b\U00010061",
       {0, 0, 0, 'B', 0, 1, 0, 0x61, 0, 0, 0, 0},
       {0, 0, 0, 'b', 0, 1, 0, 0x61, 0, 0, 0, 0}},
      {65001, u"\u00e9a", {0xC3, 0xA9, 'A', 0}, {0xC3, 0xA9, 'a', 0}},
  };
  for (const Case& c : cases) {
    WriterEntry e = {c.name, data.data(), 3, 0, 0, 0, 0, 0};
    WriterOptions wo = {nullptr, ArchiveFlagRawTable | ArchiveFlagNoKey, HuffmanWholeKiB, c.codePage, 0};
    uint8_t* image;
    uint64_t size;
    ASSERT_EQ(WriteArchiveMemory(&e, 1, &wo, &image, &size, nullptr), WriterOk) << c.codePage;
    EXPECT_EQ(LoadLe32(image + 40), c.codePage != 0 ? c.codePage : 932u);
    const uint8_t* record = image + LoadLe64(image + 16);
    EXPECT_EQ(LoadLe16(record), c.upper.size() / 4) << c.codePage;
    uint16_t sum = 0;
    for (uint8_t b : c.upper) sum = (uint16_t)(sum + b);
    EXPECT_EQ(LoadLe16(record + 2), sum) << c.codePage;
    EXPECT_EQ(Bytes(record + 4, record + 4 + c.upper.size()), c.upper) << c.codePage;
    EXPECT_EQ(Bytes(record + 4 + c.upper.size(), record + 4 + 2 * c.upper.size()), c.exact) << c.codePage;
    MemFree(image);
  }
  // Code pages the reader would read as 932 are refused.
  for (uint32_t codePage : {32765u, 437u}) {
    WriterEntry e = {u"a", data.data(), 3, 0, 0, 0, 0, 0};
    WriterOptions wo = {nullptr, 0, HuffmanWholeKiB, codePage, 0};
    uint8_t* image = nullptr;
    uint64_t size;
    EXPECT_EQ(WriteArchiveMemory(&e, 1, &wo, &image, &size, nullptr), WriterBadOption) << codePage;
    EXPECT_EQ(image, nullptr);
  }
}

TEST(Writer, RefusesNamesItCannotStore) {
  CharInitCodes();
  Bytes data = {1};
  std::u16string longName(1024, u'x');
  struct Bad {
    std::vector<std::u16string> paths;
    int result;
    int64_t failed, other;  // the entry at fault and, for a clash, the one that made the name
  };
  const Bad cases[] = {
      {{u"ok.txt", u"smile\U0001F600.txt"}, WriterBadName, 1, -1},
      {{u"dir/../x"}, WriterBadName, 0, -1},
      {{u"./x"}, WriterBadName, 0, -1},
      {{longName}, WriterBadName, 0, -1},
      {{u"a.txt", u"A.TXT"}, WriterDuplicate, 1, 0},
      {{u"Tex/a", u"x", u"TEX/b"}, WriterDuplicate, 2, 0},  // the folder made by the first path
      {{u"x", u"same", u"same"}, WriterDuplicate, 2, 1},
  };
  for (const Bad& c : cases) {
    std::vector<WriterEntry> entries;
    for (const auto& p : c.paths) entries.push_back({p.c_str(), data.data(), 1, 0, 0, 0, 0, 0});
    uint8_t* image = nullptr;
    uint64_t size;
    WriterFault fault;
    EXPECT_EQ(WriteArchiveMemory(entries.data(), entries.size(), nullptr, &image, &size, &fault), c.result);
    EXPECT_EQ(fault.entry, c.failed);
    EXPECT_EQ(fault.otherEntry, c.other);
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

TEST(Writer, MemoryThatRunsShortIsAResultNotAnAbort) {
  if (Sanitized) GTEST_SKIP() << "a sanitized allocator aborts where the system one fails";
  CharInitCodes();
  // A size no address space holds: the first copy of it fails, before a
  // byte is read.
  uint8_t byte = 1;
  WriterEntry huge = {u"huge.bin", &byte, 1ull << 62, 0, 0, 0, 0, 1};
  uint8_t* image = nullptr;
  uint64_t size = 0;
  EXPECT_EQ(WriteArchiveMemory(&huge, 1, nullptr, &image, &size, nullptr), WriterNoMemory);
  EXPECT_EQ(image, nullptr);
}

// A source of the files' bytes that counts its calls and fails, with
// EACCES, for the entries named.
struct Source {
  const std::vector<Content>* contents;
  std::vector<uint64_t> failing;
  std::vector<std::atomic<int>> loads;
};

int LoadContent(void* context, uint64_t entry, std::vector<uint8_t>* bytes) {
  Source* source = (Source*)context;
  source->loads[entry]++;
  if (std::find(source->failing.begin(), source->failing.end(), entry) != source->failing.end()) {
    errno = EACCES;
    return -1;
  }
  *bytes = (*source->contents)[entry].data;
  return 0;
}

// With a source, each file's bytes are asked for once, when it is coded, and
// make the archive the same bytes make from memory; the size an entry
// expects only plans the work. A file the source cannot give fails the
// write with the source's reason and leaves the old archive as it was; of
// several, the one reported is the first in the archive's order.
TEST(Writer, TakesTheFilesBytesFromASourceWhenItCodesThem) {
  CharInitCodes();
  TempFolder made;
  ASSERT_EQ(MakeTempFolder(&made, "writer"), 0);
  std::string path = made.path + "/data.bin";
  Tree tree = ManyFiles();
  std::vector<WriterEntry> entries = Entries(tree.contents);
  uint8_t* image;
  uint64_t size;
  ASSERT_EQ(WriteArchiveMemory(entries.data(), entries.size(), nullptr, &image, &size, nullptr), WriterOk);
  Bytes expected(image, image + size);
  MemFree(image);
  std::vector<WriterEntry> bare = entries;
  for (size_t i = 0; i < bare.size(); i++) {
    bare[i].data = nullptr;
    bare[i].size = i % 2 == 0 ? bare[i].size / 2 : bare[i].size * 3;
  }
  for (uint32_t workers : {1u, 8u}) {
    Source source = {&tree.contents, {}, std::vector<std::atomic<int>>(bare.size())};
    WriterSource from = {LoadContent, &source};
    WriterOptions wo = {nullptr, 0, HuffmanWholeKiB, 0, workers};
    ASSERT_EQ(WriteArchiveFile(bare.data(), bare.size(), &wo, &from, path.c_str(), nullptr), WriterOk);
    std::ifstream written(path, std::ios::binary);
    EXPECT_TRUE(Bytes(std::istreambuf_iterator<char>(written), {}) == expected) << workers << " workers";
    for (size_t i = 0; i < bare.size(); i++) EXPECT_EQ(source.loads[i], bare[i].isDirectory ? 0 : 1) << i;
  }
  // big.bin and random.bin lie in the root, before se/spout.wav; BIG.BIN
  // sorts before RANDOM.BIN.
  ASSERT_EQ(Narrow(tree.contents[3].path), "se/spout.wav");
  ASSERT_EQ(Narrow(tree.contents[9].path), "big.bin");
  ASSERT_EQ(Narrow(tree.contents[10].path), "random.bin");
  struct Failing {
    std::vector<uint64_t> entries;
    int64_t reported;
  } cases[] = {{{3}, 3}, {{10, 3}, 10}, {{3, 10, 9}, 9}};
  for (const Failing& c : cases) {
    Source source = {&tree.contents, c.entries, std::vector<std::atomic<int>>(bare.size())};
    WriterSource from = {LoadContent, &source};
    WriterOptions wo = {nullptr, 0, HuffmanWholeKiB, 0, 8};
    WriterFault fault;
    errno = 0;
    EXPECT_EQ(WriteArchiveFile(bare.data(), bare.size(), &wo, &from, path.c_str(), &fault), WriterReadFailed);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(fault.entry, c.reported);
    EXPECT_EQ(std::filesystem::file_size(path), expected.size());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(made.path), {}), 1);
  }
}

// A source of files of zeros that notes the most memory in use whenever it
// is asked for a file.
struct Zeros {
  uint64_t size;
  std::mutex lock;
  uint64_t most = 0;
};

uint64_t MemoryInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

int LoadZeros(void* context, uint64_t, std::vector<uint8_t>* bytes) {
  Zeros* zeros = (Zeros*)context;
  bytes->resize(zeros->size);
  std::lock_guard<std::mutex> held(zeros->lock);
  zeros->most = std::max(zeros->most, MemoryInUse());
  return 0;
}

// Through a source, only the files in flight are in memory: a tree of
// 128 MiB is written with the writer's memory far below the tree's size.
TEST(Writer, HoldsOnlyTheFilesInFlight) {
  if (Sanitized) GTEST_SKIP() << "a sanitized allocator keeps its own books";
  CharInitCodes();
  TempFolder made;
  ASSERT_EQ(MakeTempFolder(&made, "writer"), 0);
  const uint64_t files = 512, size = 256 << 10;
  std::vector<std::u16string> paths;
  std::vector<WriterEntry> entries;
  paths.reserve(files);
  for (uint64_t i = 0; i < files; i++) {
    std::string path = "d";
    path += std::to_string(i % 5) + "/f" + std::to_string(i) + ".bin";
    paths.emplace_back(path.begin(), path.end());
    entries.push_back({paths.back().c_str(), nullptr, size, 0, 0, 0, 0, 0});
  }
  Zeros zeros;
  zeros.size = size;
  uint64_t before = MemoryInUse();
  WriterSource source = {LoadZeros, &zeros};
  WriterOptions wo = {nullptr, 0, HuffmanWholeKiB, 0, 8};
  std::string path = made.path + "/data.bin";
  ASSERT_EQ(WriteArchiveFile(entries.data(), entries.size(), &wo, &source, path.c_str(), nullptr), WriterOk);
  EXPECT_LT(zeros.most - before, files * size / 4);
  Archive a;
  std::ifstream written(path, std::ios::binary);
  a.image.assign(std::istreambuf_iterator<char>(written), {});
  Read(a, DefaultKeyString);
  EXPECT_EQ(a.files.size(), files);
  EXPECT_TRUE(a.files["d3/f8.bin"] == Bytes(size, 0));
}

TEST(Writer, WritesTheFileWholeOrNotAtAll) {
  CharInitCodes();
  TempFolder made;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&made, "writer"), 0);
  const std::filesystem::path folder = made.path;
  std::vector<Content> contents = Contents();
  std::vector<WriterEntry> entries = Entries(contents);
  std::string path = (folder / "data.bin").string();
  ASSERT_EQ(WriteArchiveFile(entries.data(), entries.size(), nullptr, nullptr, path.c_str(), nullptr),
            WriterOk);
  uint8_t* image;
  uint64_t size;
  ASSERT_EQ(WriteArchiveMemory(entries.data(), entries.size(), nullptr, &image, &size, nullptr), WriterOk);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  MemFree(image);
  // A failed build leaves the old archive as it was and nothing beside it.
  entries.push_back({u"bad\U0001F600", nullptr, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(WriteArchiveFile(entries.data(), entries.size(), nullptr, nullptr, path.c_str(), nullptr),
            WriterBadName);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  std::string missing = (folder / "no" / "data.bin").string();
  EXPECT_EQ(WriteArchiveFile(entries.data(), 1, nullptr, nullptr, missing.c_str(), nullptr),
            WriterWriteFailed);
}

}  // namespace
