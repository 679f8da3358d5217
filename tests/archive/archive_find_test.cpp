// Archive finds and the wildcard match: the cases that tell a first-match
// star from a backtracking one, '?' over double-byte characters, the order
// of candidates with "." and "..", the reported records, directory parts
// that name no directory, and long names cut in FindInfo.
#include "archive/archive_find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive_fixture.h"

namespace {

using fixture::Cp932;

TEST(Wildcards, MatchTheFirstOccurrenceAfterAStar) {
  CharInitCodes();
  Archive archive = {};
  archive.codePage = 932;
  struct Case {
    std::u16string name, pattern;
    int result;
  } cases[] = {
      {u"A.PNG", u"*.PNG", 0},
      {u".PNG", u"*.PNG", 0},
      {u"A.B.PNG", u"*.PNG", -1},  // the star stops at the first '.'
      {u"BANANA.TXT", u"*A.TXT", -1},
      {u"AB", u"A?", 0},
      {u"A", u"A?", -1},
      {u"ABC", u"A?", -1},
      {u"ABC", u"*", 0},
      {u"", u"*", 0},
      {u"", u"**", 0},
      {u"", u"", 0},
      {u"", u"?", -1},
      {u"X", u"", -1},
      {u"ABC", u"A**C", 0},
      {u"ABC", u"A*", 0},
      {u"ABC", u"ABC*", 0},
      {u"ABC", u"ABCD", -1},
      {u"ABC", u"AB", -1},
      {u"AXC", u"*?C", -1},  // after a star '?' is literal
      {u"A?C", u"*?C", 0},
      {u"abc", u"ABC", -1},  // exact: the callers upper-case both sides
      {u"ヂ", u"?", 0},      // a double-byte character is one
      {u"ヂX", u"?X", 0},
      {u"ヂ", u"*A", -1},  // its trail byte is no letter
      {u"ヂ", u"*a", -1},
      {u"ソ表.TXT", u"*.TXT", 0},
      {u"ソ表.TXT", u"??.TXT", 0},
      {u"ソ表.TXT", u"???.TXT", -1},
  };
  for (const Case& c : cases) {
    std::string name = Cp932(c.name), pattern = Cp932(c.pattern);
    EXPECT_EQ(MatchWildcard(&archive, name.c_str(), pattern.c_str()), c.result) << name << " ~ " << pattern;
  }
}

class Finds : public ::testing::Test {
 protected:
  void SetUp() override {
    CharInitCodes();
    files = fixture::StandardFiles();
    files.push_back({u"LONG/" + std::u16string(300, u'n') + u".txt", fixture::Text(5, 1)});
    path = fixture::Save(fixture::Build(files), "find_standard");
    archive = {};
    ASSERT_EQ(OpenArchiveFile(&archive, path.c_str(), nullptr), 0);
  }
  void TearDown() override { CloseArchive(&archive); }

  // The name of a find's candidate: an entry of its directory, "." or "..".
  std::u16string Candidate(const ArchiveFind* find, uint32_t position) {
    DirRecord d;
    ReadDirRecord(find->directory, &d);
    if (position == d.entryCount) return u".";
    if (position > d.entryCount) return u"..";
    const uint8_t* e = archive.fileTable + d.firstEntryOffset + position * FileEntrySize;
    const uint8_t* record = archive.nameTable + LoadLe64(e);
    char16_t wide[600];
    StrConvert(record + 4 + 4 * LoadLe16(record), -1, 932, wide, sizeof wide, WideEncoding);
    return wide;
  }

  // Every name a find reports, in order; checks the position protocol: the
  // first open leaves the position just past its match, each next on the
  // candidate it reports.
  std::vector<std::u16string> List(const std::string& pattern) {
    std::vector<std::u16string> names;
    FindInfo info;
    ArchiveFind* find = ArchiveFindFirst(&archive, pattern.c_str(), &info);
    EXPECT_EQ(archive.currentDir, archive.dirTable);
    if (find == nullptr) return names;
    names.push_back(info.name);
    EXPECT_EQ(Candidate(find, find->position - 1).substr(0, 259), std::u16string(info.name));
    for (;;) {
      if (ArchiveFindNext(find, &info) != 0) break;
      EXPECT_EQ(Candidate(find, find->position).substr(0, 259), std::u16string(info.name));
      names.push_back(info.name);
      find->position++;
    }
    EXPECT_EQ(ArchiveFindNext(find, &info), -1);  // and stays so
    ArchiveFindClose(find);
    return names;
  }

  // The exact names of a directory's entries in table order.
  std::vector<std::u16string> TableNames(const std::string& dirPath) {
    const uint8_t* saved = archive.currentDir;
    if (!dirPath.empty()) {
      EXPECT_EQ(ChangeArchiveDir(&archive, dirPath.c_str(), nullptr), 0);
    }
    DirRecord d;
    ReadDirRecord(archive.currentDir, &d);
    archive.currentDir = saved;
    std::vector<std::u16string> names;
    for (uint64_t i = 0; i < d.entryCount; i++) {
      const uint8_t* e = archive.fileTable + d.firstEntryOffset + i * FileEntrySize;
      const uint8_t* record = archive.nameTable + LoadLe64(e);
      char16_t wide[600];
      StrConvert(record + 4 + 4 * LoadLe16(record), -1, 932, wide, sizeof wide, WideEncoding);
      names.push_back(wide);
    }
    return names;
  }

  std::vector<fixture::File> files;
  std::u16string path;
  Archive archive;
};

TEST_F(Finds, AStarListsEveryEntryThenDotAndDotDot) {
  std::vector<std::u16string> root = TableNames("");
  root.push_back(u".");
  EXPECT_EQ(List("*"), root);
  std::vector<std::u16string> se = TableNames("SE");
  se.push_back(u".");
  se.push_back(u"..");
  EXPECT_EQ(List("SE/*"), se);
  EXPECT_EQ(List("se\\*"), se);
  EXPECT_EQ(List("SE:*"), se);
  EXPECT_EQ(List("SE/DEEP/ER/*"), (std::vector<std::u16string>{u"still.txt", u".", u".."}));
  EXPECT_EQ(List("EMPTYDIR/*"), (std::vector<std::u16string>{u".", u".."}));
}

TEST_F(Finds, PatternsSelectNamesWithoutRegardToCase) {
  std::vector<std::u16string> png = {u"TitleLogo.png", u"frame1.PNG", u"Frame2.png"};
  std::vector<std::u16string> got = List("TEXTURE/*.PNG");
  std::sort(got.begin(), got.end());
  std::sort(png.begin(), png.end());
  EXPECT_EQ(got, png);
  got = List("texture/*.png");
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, png);
  EXPECT_EQ(List("TEXTURE/FRAME?.PNG").size(), 2u);
  EXPECT_EQ(List("?.PNG").size(), 2u);  // A.PNG and B.PNG at the root
  EXPECT_EQ(List("..").size(), 0u);     // not at the root
  EXPECT_EQ(List("SE/..").size(), 1u);
  EXPECT_EQ(List(Cp932(u"ソ表/*.TXT")), (std::vector<std::u16string>{u"能.txt"}));
  // No match, a directory part that is a file or missing, an overlong
  // pattern: nothing, and the current directory as before.
  for (std::string bad : {std::string("*.XYZ"), std::string("A.PNG/*"), std::string("NOSUCH/*"),
                          std::string("SE/NOSUCH/*"), std::string("SE/"), std::string(1536, '*')}) {
    FindInfo info;
    EXPECT_EQ(ArchiveFindFirst(&archive, bad.c_str(), &info), nullptr) << bad;
    EXPECT_EQ(archive.currentDir, archive.dirTable);
  }
  EXPECT_EQ(List(std::string(1535, '*')).size(), TableNames("").size() + 1);
}

TEST_F(Finds, ReportsEntriesAndTheDotNames) {
  FindInfo info;
  ArchiveFind* find = ArchiveFindFirst(&archive, "TEXTURE", &info);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(std::u16string(info.name), u"TEXTURE");
  EXPECT_EQ(info.isDirectory, 1);
  ArchiveFindClose(find);

  find = ArchiveFindFirst(&archive, "SE/GET.WAV", &info);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(std::u16string(info.name), u"get.wav");
  EXPECT_EQ(info.isDirectory, 0);
  EXPECT_EQ(info.size, 20000);
  LocalDateTime created, written;
  TimeFileStampToLocal(132000000000000000ull, &created);
  TimeFileStampToLocal(132000000000000000ull + 10000000ull * 3600, &written);
  EXPECT_EQ(memcmp(&info.created, &created, sizeof created), 0);
  EXPECT_EQ(memcmp(&info.written, &written, sizeof written), 0);
  ArchiveFindClose(find);

  find = ArchiveFindFirst(&archive, "SE/.?", &info);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(std::u16string(info.name), u"..");
  EXPECT_EQ(info.isDirectory, 1);
  EXPECT_EQ(info.size, 0);
  EXPECT_EQ(info.created.year, 0);
  EXPECT_EQ(info.written.second, 0);
  ArchiveFindClose(find);

  // A null info still moves the find.
  find = ArchiveFindFirst(&archive, "*", nullptr);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->position, 1u);
  EXPECT_EQ(ArchiveFindNext(find, nullptr), 0);
  EXPECT_EQ(find->position, 1u);
  ArchiveFindClose(find);

  // A name of more than 259 units is cut and terminated.
  find = ArchiveFindFirst(&archive, "LONG/*.TXT", &info);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(std::u16string(info.name), std::u16string(259, u'n'));
  ArchiveFindClose(find);
}

}  // namespace
