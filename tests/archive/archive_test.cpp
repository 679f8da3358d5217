// Opening file archives, closing them, the search form of names, moving the
// current directory and looking files up by path: case folding of a-z only,
// double-byte names whose trail bytes look like letters or backslashes,
// empty and repeated separators, too-long components and paths, key
// strings and code pages.
#include "archive/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "archive/stream.h"
#include "archive_fixture.h"

namespace {

using fixture::Bytes;
using fixture::Cp932;

bool SameSearchName(const SearchName& a, const SearchName& b) {
  return a.unitCount == b.unitCount && a.checksum == b.checksum &&
         memcmp(a.name, b.name, 4 * (size_t)a.unitCount) == 0;
}

class ArchiveOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    CharInitCodes();
    files = fixture::StandardFiles();
    path = fixture::Save(fixture::Build(files), "archive_standard");
    archive = {};
    ASSERT_EQ(OpenArchiveFile(&archive, path.c_str(), nullptr), 0);
  }
  void TearDown() override { CloseArchive(&archive); }

  // The exact name of the entry's record.
  std::string ExactName(const uint8_t* entry) {
    const uint8_t* record = archive.nameTable + LoadLe64(entry);
    return (const char*)record + 4 + 4 * LoadLe16(record);
  }

  std::vector<fixture::File> files;
  std::u16string path;
  Archive archive;
};

TEST_F(ArchiveOpen, OpensAtTheRootAndClosesToZero) {
  EXPECT_EQ(archive.currentDir, archive.dirTable);
  EXPECT_EQ(archive.codePage, 932u);
  EXPECT_EQ(archive.keyStringLength, 8u);
  EXPECT_EQ(std::string((const char*)archive.keyString), "QMVTLKEZ");
  EXPECT_NE(archive.file, nullptr);
  EXPECT_EQ(std::u16string(archive.path), path);
  // An open archive refuses a second open and stays as it was.
  const uint8_t* table = archive.tableBlock;
  EXPECT_EQ(OpenArchiveFile(&archive, path.c_str(), nullptr), ArchiveCannotRead);
  EXPECT_EQ(archive.tableBlock, table);

  // An open archive may be moved: it points only into its own buffers.
  Archive moved = archive;
  archive = {};
  EXPECT_NE(FindFileEntry(&moved, Cp932(u"SE\\GET.WAV").c_str(), nullptr), nullptr);
  EXPECT_EQ(CloseArchive(&moved), 0);
  Archive zero = {};
  EXPECT_EQ(memcmp(&moved, &zero, sizeof zero), 0);
  EXPECT_EQ(CloseArchive(&moved), 0);
}

TEST_F(ArchiveOpen, LooksFilesUpByPath) {
  struct Case {
    std::u16string lookup;
    std::u16string found;  // the file's path in the fixture, empty for none
  } cases[] = {
      {u"TEXTURE\\TITLELOGO.PNG", u"TEXTURE/TitleLogo.png"},
      {u"texture/titlelogo.png", u"TEXTURE/TitleLogo.png"},
      {u"Texture\\Frame1.png", u"TEXTURE/frame1.PNG"},
      {u"SE/DEEP/ER/STILL.TXT", u"SE/deep/er/still.txt"},
      {u"se\\deep/er\\still.txt", u"SE/deep/er/still.txt"},
      {u"A.PNG", u"A.PNG"},
      {u"a.png", u"A.PNG"},
      {u"/A.PNG", u"A.PNG"},
      {u"\\B.PNG", u"B.PNG"},
      {u"A/B.PNG", u"A/B.PNG"},
      {u"A//B.PNG", u"B.PNG"},  // the empty component returns to the root
      {u"SE//A.PNG", u"A.PNG"},
      {u"TEXTURE.BIN/", u"Texture.bin"},  // a trailing separator after a file
      {u"EMPTY.TXT", u"empty.txt"},
      {u"ソ表\\能.TXT", u"ソ表/能.txt"},  // trail bytes 0x5C are no separators
      {u"ア.TXT", u"ア.txt"},
      {u"ヂ.TXT", u"ヂ.txt"},  // trail byte 0x61 is not upper-cased into ア
      {u"ａ.TXT", u"ａ.txt"},
      {u"Ａ.TXT", u""},   // full-width letters keep their case
      {u"TEXTURE", u""},  // a directory
      {u"TEXTURE\\", u""},
      {u"TEXTURE/", u""},
      {u"/", u""},
      {u"", u""},
      {u"SE", u""},
      {u"EmptyDir/", u""},
      {u"NOSUCHDIR/A.PNG", u""},
      {u"EMPTY.TXT/A.PNG", u""},  // a file on the way is no directory
      {u"A/../B.PNG", u""},       // ".." inside a path is an ordinary name
      {u"TEXTURE/NOSUCH.PNG", u""},
      {u"SE/DEEP/STILL.TXT", u""},
      {u"TITLELOGO.PNG", u""},
  };
  for (const Case& c : cases) {
    const uint8_t* dir = nullptr;
    std::string name = Cp932(c.lookup);
    const uint8_t* entry = FindFileEntry(&archive, name.c_str(), &dir);
    EXPECT_EQ(archive.currentDir, archive.dirTable) << name;
    if (c.found.empty()) {
      EXPECT_EQ(entry, nullptr) << name;
      continue;
    }
    ASSERT_NE(entry, nullptr) << name;
    std::u16string leaf = c.found.substr(c.found.find_last_of(u'/') + 1);
    EXPECT_EQ(ExactName(entry), Cp932(leaf)) << name;
    EXPECT_EQ(LoadLe64(entry + 48), fixture::FindFile(files, c.found)->data.size()) << name;
    // The directory reported is the one that holds the entry.
    DirRecord d;
    ReadDirRecord(dir, &d);
    EXPECT_GE((uint64_t)(entry - archive.fileTable), d.firstEntryOffset);
    EXPECT_LT((uint64_t)(entry - archive.fileTable), d.firstEntryOffset + d.entryCount * FileEntrySize);
  }
}

TEST_F(ArchiveOpen, ComponentsTooLongForASearchNameFindNothing) {
  for (size_t n : {1023u, 1024u, 1100u, 5000u}) {
    std::string name(n, 'A');
    EXPECT_EQ(FindFileEntry(&archive, name.c_str(), nullptr), nullptr);
    std::string inPath = "SE/" + name;
    EXPECT_EQ(FindFileEntry(&archive, inPath.c_str(), nullptr), nullptr);
    std::string onWay = name + "/A.PNG";
    EXPECT_EQ(FindFileEntry(&archive, onWay.c_str(), nullptr), nullptr);
    SearchName s;
    EXPECT_EQ(ChangeArchiveDir(&archive, name.c_str(), &s), -1);
    EXPECT_EQ(ChangeArchiveDir(&archive, onWay.c_str(), &s), -1);
    archive.currentDir = archive.dirTable;
  }
}

TEST_F(ArchiveOpen, ChangesDirectory) {
  const uint8_t* root = archive.dirTable;
  SearchName out = {};
  EXPECT_EQ(ChangeArchiveDir(&archive, ".", nullptr), 0);
  EXPECT_EQ(archive.currentDir, root);
  EXPECT_EQ(ChangeArchiveDir(&archive, "..", nullptr), -1);
  EXPECT_EQ(archive.currentDir, root);

  EXPECT_EQ(ChangeArchiveDir(&archive, "se", &out), 0);
  const uint8_t* se = archive.currentDir;
  EXPECT_NE(se, root);
  EXPECT_EQ(ChangeArchiveDir(&archive, "DEEP\\ER\\", &out), 0);
  const uint8_t* er = archive.currentDir;
  SearchName expected;
  MakeSearchName(&archive, &expected, "ER", nullptr);
  EXPECT_TRUE(SameSearchName(out, expected));
  EXPECT_EQ(ChangeArchiveDir(&archive, "..", nullptr), 0);
  EXPECT_EQ(ChangeArchiveDir(&archive, "..", nullptr), 0);
  EXPECT_EQ(archive.currentDir, se);
  EXPECT_EQ(ChangeArchiveDir(&archive, "/", nullptr), 0);
  EXPECT_EQ(archive.currentDir, root);
  EXPECT_EQ(ChangeArchiveDir(&archive, "SE/DEEP/ER", nullptr), 0);
  EXPECT_EQ(archive.currentDir, er);
  EXPECT_EQ(ChangeArchiveDir(&archive, "\\", nullptr), 0);

  // A path ending in a file: -1, the file's search name, the walk left in
  // the file's directory.
  EXPECT_EQ(ChangeArchiveDir(&archive, "SE/get.wav", &out), -1);
  MakeSearchName(&archive, &expected, "GET.WAV", nullptr);
  EXPECT_TRUE(SameSearchName(out, expected));
  EXPECT_EQ(archive.currentDir, se);
  archive.currentDir = root;
  EXPECT_EQ(ChangeArchiveDir(&archive, "EMPTY.TXT", nullptr), -1);
  EXPECT_EQ(ChangeArchiveDir(&archive, "EMPTYDIR", nullptr), 0);
  EXPECT_EQ(ChangeArchiveDir(&archive, "ソ表", nullptr), -1);  // code page 932 bytes are expected
  archive.currentDir = root;
  EXPECT_EQ(ChangeArchiveDir(&archive, Cp932(u"ソ表").c_str(), nullptr), 0);
}

TEST(SearchNames, FollowTheNameRecordRule) {
  Archive archive = {};
  archive.codePage = 932;
  struct Case {
    std::string name;
    uint16_t units;
    std::string upper;
    int64_t consumed;
  } cases[] = {
      {"", 1, "", 0},
      {"a", 1, "A", 1},
      {"abc", 1, "ABC", 3},
      {"abcd", 2, "ABCD", 4},
      {"Title.png\\rest", 3, "TITLE.PNG", 9},
      {"x/y", 1, "X", 1},
      {"\x83\x61z", 1, "\x83\x61Z", 3},                // ヂ keeps its trail byte
      {"\x83\x5c\x95\x5c", 2, "\x83\x5c\x95\x5c", 4},  // ソ表: no separator inside
  };
  for (const Case& c : cases) {
    SearchName s;
    int64_t consumed = -1;
    ASSERT_EQ(MakeSearchName(&archive, &s, c.name.c_str(), &consumed), 0) << c.name;
    EXPECT_EQ(consumed, c.consumed) << c.name;
    EXPECT_EQ(s.unitCount, c.units) << c.name;
    uint16_t sum = 0;
    for (unsigned char b : c.upper) sum = (uint16_t)(sum + b);
    EXPECT_EQ(s.checksum, sum) << c.name;
    EXPECT_EQ(std::string((const char*)s.name, c.upper.size()), c.upper);
    for (size_t i = c.upper.size(); i < 4u * s.unitCount; i++) EXPECT_EQ(s.name[i], 0) << c.name;
  }
  // UTF-16: one letter a is one unit, upper-cased to 0x41 0x00.
  archive.codePage = 1200;
  SearchName s;
  ASSERT_EQ(MakeSearchName(&archive, &s, u"a", nullptr), 0);
  EXPECT_EQ(s.unitCount, 1);
  EXPECT_EQ(s.checksum, 0x41);
  EXPECT_EQ(s.name[0], 0x41);
  EXPECT_EQ(s.name[1], 0);
  // 1023 bytes fit; 1024 do not.
  archive.codePage = 932;
  std::string most(1023, 'q');
  ASSERT_EQ(MakeSearchName(&archive, &s, most.c_str(), nullptr), 0);
  EXPECT_EQ(s.unitCount, 256);
  std::string over(1024, 'q');
  int64_t consumed = 0;
  EXPECT_EQ(MakeSearchName(&archive, &s, over.c_str(), &consumed), -1);
  EXPECT_EQ(consumed, 1024);
}

TEST(ArchiveKeys, TheKeyStringInEffectOpensTheArchive) {
  CharInitCodes();
  std::vector<fixture::File> files = {{u"DIR/DATA.TXT", fixture::Text(4000, 1)}};
  std::u16string custom = fixture::Save(fixture::Build(files, "custom-key-123"), "archive_custom_key");
  Archive archive = {};
  EXPECT_EQ(OpenArchiveFile(&archive, custom.c_str(), nullptr), ArchiveWrongKey);
  EXPECT_EQ(OpenArchiveFile(&archive, custom.c_str(), "custom-key-124"), ArchiveWrongKey);
  EXPECT_EQ(archive.file, nullptr);
  ASSERT_EQ(OpenArchiveFile(&archive, custom.c_str(), "custom-key-123"), 0);
  CloseArchive(&archive);

  // Only the first 63 bytes of a key string count, in the archive key and
  // in every file key.
  std::string key63(63, 'k');
  for (int i = 0; i < 63; i++) key63[i] = (char)('A' + i % 26);
  std::u16string longKey = fixture::Save(fixture::Build(files, key63.c_str()), "archive_long_key");
  std::string key70 = key63 + "-extra-";
  ASSERT_EQ(OpenArchiveFile(&archive, longKey.c_str(), key70.c_str()), 0);
  EXPECT_EQ(archive.keyStringLength, 63u);
  EntryStream stream;
  ASSERT_EQ(OpenEntryStream(&stream, &archive, "DIR\\DATA.TXT", 0), 0);
  Bytes got(4000);
  EXPECT_EQ(ReadEntryStream(&stream, got.data(), got.size()), 4000);
  EXPECT_EQ(got, files[0].data);
  CloseEntryStream(&stream);
  CloseArchive(&archive);
}

TEST(ArchiveHeaders, OnlyArchivesOpen) {
  CharInitCodes();
  Bytes image = fixture::Build({{u"A.TXT", fixture::Text(100, 1)}});
  Archive archive = {};
  Archive zero = {};
  // Too short, wrong magic, versions 7 and 9, a missing file.
  std::u16string shortFile = fixture::Save(Bytes(image.begin(), image.begin() + 3), "archive_three_bytes");
  EXPECT_EQ(OpenArchiveFile(&archive, shortFile.c_str(), nullptr), ArchiveNotAnArchive);
  EXPECT_EQ(memcmp(&archive, &zero, sizeof zero), 0);
  for (auto patch : {std::pair<int, uint8_t>{0, 0x45}, {2, 7}, {2, 9}}) {
    Bytes bad = image;
    bad[patch.first] = patch.second;
    std::u16string p = fixture::Save(bad, "archive_bad_header");
    EXPECT_EQ(OpenArchiveFile(&archive, p.c_str(), nullptr), ArchiveNotAnArchive);
    EXPECT_EQ(memcmp(&archive, &zero, sizeof zero), 0);
  }
  // A header cut short is damage.
  std::u16string cutHeader = fixture::Save(Bytes(image.begin(), image.begin() + 40), "archive_cut_header");
  EXPECT_EQ(OpenArchiveFile(&archive, cutHeader.c_str(), nullptr), ArchiveDamaged);
  EXPECT_EQ(OpenArchiveFile(&archive, u"reader_fixture_no_such_file.bin", nullptr), ArchiveCannotRead);
  EXPECT_EQ(OpenArchiveFile(&archive, u".", nullptr), ArchiveCannotRead);

  // A path longer than Archive.path holds fails instead of being cut.
  std::u16string p = fixture::Save(image, "archive_path");
  size_t want = 1023 - p.size();
  std::u16string prefix = u"./";
  while (prefix.size() + 2 <= want) prefix += u"./";
  if (prefix.size() < want) prefix += u"/";
  ASSERT_EQ(prefix.size() + p.size(), 1023u);
  EXPECT_EQ(OpenArchiveFile(&archive, (prefix + p).c_str(), nullptr), 0);
  CloseArchive(&archive);
  std::u16string longer = prefix + u"/" + p;  // the same file, 1024 units
  EXPECT_EQ(OpenArchiveFile(&archive, longer.c_str(), nullptr), ArchiveCannotRead);
  EXPECT_EQ(archive.file, nullptr);
}

// The trusted open answers a file other users can write as one it cannot
// read, whatever its header and tables hold: it never gets as far as them,
// so a damaged one is not found damaged either. A file of the user's own
// opens, or fails, as with the plain open.
TEST(ArchiveHeaders, TheTrustedOpenRefusesAFileOthersCanWriteBeforeReadingIt) {
  CharInitCodes();
  Bytes image = fixture::Build({{u"A.TXT", fixture::Text(100, 1)}});
  Bytes damaged(image.begin(), image.end() - 20);  // cut inside the table block
  struct Case {
    const char* what;
    const Bytes* image;
    mode_t mode;
    int plain;    // OpenArchiveFile
    int trusted;  // OpenTrustedArchiveFile
  } cases[] = {
      {"the user's own", &image, 0644, ArchiveOpened, ArchiveOpened},
      {"the user's own, damaged", &damaged, 0644, ArchiveDamaged, ArchiveDamaged},
      {"writable by everyone", &image, 0666, ArchiveOpened, ArchiveCannotRead},
      {"writable by everyone, damaged", &damaged, 0666, ArchiveDamaged, ArchiveCannotRead},
  };
  for (const Case& c : cases) {
    std::u16string path = fixture::Save(*c.image, "archive_trusted");
    ASSERT_EQ(chmod(std::string(path.begin(), path.end()).c_str(), c.mode), 0) << c.what;
    Archive archive = {};
    Archive zero = {};
    EXPECT_EQ(OpenArchiveFile(&archive, path.c_str(), nullptr), c.plain) << c.what;
    CloseArchive(&archive);
    EXPECT_EQ(OpenTrustedArchiveFile(&archive, path.c_str(), nullptr, nullptr), c.trusted) << c.what;
    if (c.trusted != ArchiveOpened) {
      EXPECT_EQ(memcmp(&archive, &zero, sizeof zero), 0) << c.what;
    }
    CloseArchive(&archive);
  }
}

TEST(ArchiveHeaders, CodePagesOutsideTheAcceptedOnesReadAs932) {
  CharInitCodes();
  Bytes image = fixture::Build({{u"A.TXT", fixture::Text(100, 1)}});
  for (uint32_t cp : {0u, 32765u, 1234u, 65001u, 1252u}) {
    Bytes patched = image;
    StoreLe32(patched.data() + 40, cp);
    std::u16string p = fixture::Save(patched, "archive_code_page");
    Archive archive = {};
    ASSERT_EQ(OpenArchiveFile(&archive, p.c_str(), nullptr), 0) << cp;
    EXPECT_EQ(archive.codePage, cp == 65001 || cp == 1252 ? cp : 932u);
    EXPECT_NE(FindFileEntry(&archive, "a.txt", nullptr), nullptr);
    CloseArchive(&archive);
  }
}

}  // namespace
