// Damaged archives fail to open, from a file and from memory, without a
// crash and with a memory image left as it was: truncated anywhere, table
// offsets and child lists outside the table block, names that run out of it
// or lack their terminator, stored data outside the archive, a directory
// cycle and a shared directory, a 64-bit entry count, a table block that
// decodes to another size, and wrong key strings. Entries whose stored
// streams declare another size than their record fail the stream's open.
// Random damage ends with a walk that reads every entry.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "archive/archive.h"
#include "archive/huffman.h"
#include "archive/memory.h"
#include "archive/stream.h"
#include "archive/tree_walk.h"
#include "archive_fixture.h"

namespace {

using fixture::Bytes;

int OpensFromFile(const Bytes& image, const char* key = nullptr) {
  std::u16string path = fixture::Save(image, "damaged");
  Archive archive = {};
  int result = OpenArchiveFile(&archive, path.c_str(), key);
  Archive zero = {};
  if (result != 0) {
    EXPECT_EQ(memcmp(&archive, &zero, sizeof zero), 0);
  }
  CloseArchive(&archive);
  return result;
}

int OpensFromMemory(const Bytes& image, const char* key = nullptr) {
  Bytes copy = image;
  Archive archive = {};
  int result = OpenArchiveMemory(&archive, copy.data(), (int64_t)copy.size(), key, nullptr);
  CloseArchive(&archive);
  EXPECT_EQ(copy, image);
  return result;
}

std::vector<fixture::File> DamageFiles() {
  return {
      {u"A.TXT", fixture::Text(3000, 1)},        // LZ and Huffman
      {u"P.BIN", fixture::Noise(500, 2), 0, 1},  // plain
      {u"S.BIN", fixture::Skewed(3000, 3)},      // Huffman only
      {u"D/B.TXT", fixture::Text(200, 4)},      {u"D/E/C.TXT", fixture::Text(100, 5)}, {u"F", {}, 1},
  };
}

// A raw, keyless image whose table block can be patched in place, with the
// image offsets of its records.
struct RawImage {
  Bytes image;
  uint64_t table = 0, tableSize = 0, fileTable = 0, dirTable = 0;

  RawImage() {
    CharInitCodes();
    image = fixture::Build(DamageFiles(), nullptr, ArchiveFlagNoKey | ArchiveFlagRawTable);
    table = LoadLe64(image.data() + 16);
    tableSize = LoadLe32(image.data() + 4);
    fileTable = table + LoadLe64(image.data() + 24);
    dirTable = table + LoadLe64(image.data() + 32);
  }
  // The image offset of a file's entry, or of a directory's record.
  uint64_t Entry(const char* path) {
    Bytes copy = image;
    Archive a = {};
    EXPECT_EQ(OpenArchiveMemory(&a, copy.data(), (int64_t)copy.size(), nullptr, nullptr), 0);
    const uint8_t* e = FindFileEntry(&a, path, nullptr);
    EXPECT_NE(e, nullptr) << path;
    uint64_t at = table + (uint64_t)(e - a.tableBlock);
    CloseArchive(&a);
    return at;
  }
  uint64_t Dir(const char* path) {
    Bytes copy = image;
    Archive a = {};
    EXPECT_EQ(OpenArchiveMemory(&a, copy.data(), (int64_t)copy.size(), nullptr, nullptr), 0);
    EXPECT_EQ(ChangeArchiveDir(&a, path, nullptr), 0);
    uint64_t at = table + (uint64_t)(a.currentDir - a.tableBlock);
    CloseArchive(&a);
    return at;
  }
  // The image offset of the entry that names a directory.
  uint64_t DirEntry(const char* path) { return fileTable + LoadLe64(image.data() + Dir(path)); }
};

TEST(DamagedArchives, TablesPointingOutsideOrLoopingDoNotOpen) {
  RawImage raw;
  ASSERT_EQ(OpensFromFile(raw.image), 0);
  ASSERT_EQ(OpensFromMemory(raw.image), 0);
  uint64_t a = raw.Entry("A.TXT"), p = raw.Entry("P.BIN"), root = raw.dirTable;
  uint64_t d = raw.Dir("D"), dEntry = raw.DirEntry("D"), eEntry = raw.DirEntry("D/E"),
           fEntry = raw.DirEntry("F");
  uint64_t aName = raw.table + LoadLe64(raw.image.data() + a);
  uint64_t rootCount = LoadLe64(raw.image.data() + root + 16);
  uint64_t fileTableRecords = (raw.tableSize - (raw.fileTable - raw.table)) / FileEntrySize;
  uint64_t size = raw.image.size();
  struct Case {
    const char* what;
    uint64_t at;  // image offset of the field
    int width;
    uint64_t value;
  } cases[] = {
      {"file table past the block", 24, 8, raw.tableSize + 1},
      {"directory table past the block", 32, 8, raw.tableSize - 16},
      {"directory table far outside", 32, 8, ~0ull},
      {"table size beyond the stored block", 4, 4, raw.tableSize + 1},
      {"name outside the block", a, 8, raw.tableSize - 2},
      {"name far outside", a, 8, 1ull << 62},
      {"name record longer than the block", aName, 2, 0xFFFF},
      {"name record of no units", aName, 2, 0},
      {"name without its terminator", aName + 4 + 4 * LoadLe16(raw.image.data() + aName) - 1, 1, 'X'},
      {"root with a parent", root + 8, 8, 0},
      {"entry count beyond 32 bits", root + 16, 8, (1ull << 32) + rootCount},
      {"entry count of 2^31", root + 16, 8, 1ull << 31},
      {"child list past the file table", root + 16, 8, fileTableRecords + 1},
      {"first child past the table", root + 24, 8, raw.tableSize},
      {"directory record outside", dEntry + 40, 8, raw.tableSize},
      {"directory back to the root", dEntry + 40, 8, 0},
      {"directory cycle", eEntry + 40, 8, d - raw.dirTable},
      {"shared directory", fEntry + 40, 8, d - raw.dirTable},
      {"directory naming another entry", d, 8, LoadLe64(raw.image.data() + d) + FileEntrySize},
      {"stored data past the end", p + 40, 8, size},
      {"stored data wrapping", p + 40, 8, ~0ull - 10},
      {"plain size past the end", p + 48, 8, size},
      {"data base past the end", 8, 8, ~0ull - 5},
      {"stored size overflowing", a + 64, 8, 1ull << 63},
  };
  for (const Case& c : cases) {
    Bytes bad = raw.image;
    for (int i = 0; i < c.width; i++) bad[c.at + i] = (uint8_t)(c.value >> (8 * i));
    EXPECT_EQ(OpensFromFile(bad), ArchiveDamaged) << c.what;
    EXPECT_EQ(OpensFromMemory(bad), ArchiveDamaged) << c.what;
  }
}

TEST(DamagedArchives, StreamsWhoseDeclaredSizesDisagreeWithTheRecordDoNotOpen) {
  RawImage raw;
  for (const char* name : {"A.TXT", "S.BIN", "D\\B.TXT"}) {
    uint64_t e = raw.Entry(name);
    FileEntry entry;
    ReadFileEntry(raw.image.data() + e, &entry);
    struct Patch {
      int field;
      uint64_t value;
    } patches[] = {{48, entry.size - 1}, {48, entry.size + 1}, {48, 0}, {48, entry.size * 100}};
    std::vector<Patch> all(std::begin(patches), std::end(patches));
    if (entry.lzSize == NotCoded) all.push_back({56, ~0ull - 1});  // an LZ stream the Huffman one is not
    if (entry.lzSize != NotCoded && entry.huffmanSize != NotCoded) {
      all.push_back({56, entry.lzSize + 1});
      all.push_back({56, entry.lzSize - 1});
    }
    for (const Patch& patch : all) {
      Bytes bad = raw.image;
      StoreLe64(bad.data() + e + patch.field, patch.value);
      std::u16string path = fixture::Save(bad, "damaged_stream");
      Archive file = {}, memory = {};
      ASSERT_EQ(OpenArchiveFile(&file, path.c_str(), nullptr), 0);
      ASSERT_EQ(OpenArchiveMemory(&memory, bad.data(), (int64_t)bad.size(), nullptr, nullptr), 0);
      for (Archive* archive : {&file, &memory}) {
        for (int deferred : {0, 1}) {
          EntryStream stream;
          int opened = OpenEntryStream(&stream, archive, name, deferred);
          if (deferred && archive == &file) {
            // The deferred decode finds the damage at completion: the entry
            // then reads as empty.
            ASSERT_EQ(opened, 0) << name;
            uint8_t byte;
            EXPECT_EQ(ReadEntryStream(&stream, &byte, 1), 0) << name;
            CloseEntryStream(&stream);
            continue;
          }
          EXPECT_EQ(opened, -1) << name << " field " << patch.field << " = " << patch.value;
          EntryStream zero = {};
          EXPECT_EQ(memcmp(&stream, &zero, sizeof zero), 0);
        }
      }
      CloseArchive(&file);
      CloseArchive(&memory);
    }
  }
}

TEST(DamagedArchives, CodedTablesOfAnotherSizeOrKeyDoNotOpen) {
  CharInitCodes();
  Bytes image = fixture::Build(DamageFiles(), "the key");
  ASSERT_EQ(OpensFromFile(image, "the key"), 0);
  uint32_t tableSize = LoadLe32(image.data() + 4);
  for (uint32_t bad : {tableSize - 1, tableSize + 1, 0u, 32u, 0xFFFFFFFFu}) {
    Bytes patched = image;
    StoreLe32(patched.data() + 4, bad);
    EXPECT_EQ(OpensFromFile(patched, "the key"), ArchiveDamaged) << bad;
    EXPECT_EQ(OpensFromMemory(patched, "the key"), ArchiveDamaged) << bad;
  }
  // Wrong keys, for a coded and for a raw table.
  Bytes raw = fixture::Build(DamageFiles(), "the key", ArchiveFlagRawTable);
  ASSERT_EQ(OpensFromMemory(raw, "the key"), 0);
  for (int i = 0; i < 40; i++) {
    std::string wrong = "the kez" + std::to_string(i);
    if (i == 0) wrong = "";
    EXPECT_EQ(OpensFromFile(image, wrong.c_str()), ArchiveWrongKey) << wrong;
    EXPECT_EQ(OpensFromMemory(image, wrong.c_str()), ArchiveWrongKey) << wrong;
    EXPECT_EQ(OpensFromMemory(raw, wrong.c_str()), ArchiveWrongKey) << wrong;
  }
  EXPECT_EQ(OpensFromMemory(image, nullptr), ArchiveWrongKey);
}

TEST(DamagedArchives, TruncatedArchivesDoNotOpen) {
  CharInitCodes();
  for (uint32_t flags : {0u, ArchiveFlagRawTable, ArchiveFlagNoKey | ArchiveFlagRawTable}) {
    Bytes image = fixture::Build(DamageFiles(), nullptr, flags);
    std::vector<size_t> cuts = {0, 1, 3, 4, 5, 63, 64, 65, image.size() - 1, image.size() - 2};
    for (size_t cut = 66; cut < image.size(); cut += image.size() / 60) cuts.push_back(cut);
    uint64_t table = LoadLe64(image.data() + 16);
    for (size_t cut = table - 3; cut < table + 80 && cut < image.size(); cut++) cuts.push_back(cut);
    // The beginning of a coded table: its Huffman header and the first
    // bytes of code.
    uint64_t beginning = 0;
    if (flags == 0) {
      Bytes stored(image.begin() + table, image.end());
      uint8_t key[ArchiveKeySize];
      DeriveArchiveKey(DefaultKeyString, 0, key);
      XorWithKey(stored.data(), (int64_t)stored.size(), 0, key);
      HuffmanHeader header;
      ASSERT_EQ(ReadHuffmanHeader(stored.data(), stored.size(), &header), 0);
      beginning = header.headerBytes + 32;
    }
    // Under 4 bytes nothing says it is an archive (an empty image is none
    // at all). Beyond them a cut is damage, except that a coded table cut
    // within its beginning may not be told from one read with another key.
    for (size_t cut : cuts) {
      Bytes cutImage(image.begin(), image.begin() + cut);
      int expected = cut < 4 ? ArchiveNotAnArchive : ArchiveDamaged;
      int fromFile = OpensFromFile(cutImage), fromMemory = OpensFromMemory(cutImage);
      if (cut > table && cut - table < beginning && fromFile == ArchiveWrongKey) expected = ArchiveWrongKey;
      EXPECT_EQ(fromFile, expected) << cut;
      EXPECT_EQ(fromMemory, cut == 0 ? ArchiveCannotRead : expected) << cut;
    }
  }
}

// Reads every file of the tree through streams.
void ReadEverything(Archive* archive) {
  TreeWalk walk;
  ASSERT_EQ(StartArchiveTreeWalk(&walk, archive, archive->dirTable), 0);
  TreeEntry step;
  int more;
  while ((more = NextTreeEntry(&walk, &step)) == 1) {
    if (step.isDirectory) continue;
    EntryStream stream;
    if (OpenEntryStreamAt(&stream, archive, step.dir, step.entry, 0) != 0) continue;
    uint8_t buffer[4096];
    while (ReadEntryStream(&stream, buffer, sizeof buffer) > 0) {
    }
    CloseEntryStream(&stream);
  }
  EXPECT_EQ(more, 0) << "a tree that passed the open's checks";
}

TEST(DamagedArchives, RandomDamageNeverCrashes) {
  CharInitCodes();
  Bytes keyed = fixture::Build(DamageFiles());
  Bytes raw = fixture::Build(DamageFiles(), nullptr, ArchiveFlagNoKey | ArchiveFlagRawTable);
  uint32_t seed = 12345;
  int opened = 0;
  for (int round = 0; round < 3000; round++) {
    Bytes image = round % 2 ? keyed : raw;
    uint64_t table = LoadLe64(image.data() + 16);
    int flips = 1 + (int)(fixture::Next(&seed) % 4);
    for (int i = 0; i < flips; i++) {
      // Mostly the table block, sometimes the header or the data.
      uint64_t span = image.size() - table;
      uint64_t at = fixture::Next(&seed) % 4 == 0 ? fixture::Next(&seed) % image.size()
                                                  : table + fixture::Next(&seed) % span;
      image[at] ^= (uint8_t)(1 + fixture::Next(&seed) % 255);
    }
    Bytes before = image;
    Archive archive = {};
    if (OpenArchiveMemory(&archive, image.data(), (int64_t)image.size(), nullptr, nullptr) != 0) {
      ASSERT_EQ(image, before);
      continue;
    }
    opened++;
    ReadEverything(&archive);
    CloseArchive(&archive);
    ASSERT_EQ(image, before);
  }
  EXPECT_GT(opened, 0);  // some damage leaves the tables sound
}

}  // namespace
