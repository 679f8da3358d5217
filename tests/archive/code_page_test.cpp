// Archives whose names are in each code page the reader accepts: lookups by
// path, directory changes and finds, with names given in the archive's code
// page as the router hands them over. Names of one, two and four bytes a
// unit, in both byte orders, and characters whose code units hold zero bytes
// (U+0100, U+10000) where a test of single bytes would take them for a
// terminator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_find.h"
#include "archive/stream.h"
#include "archive_fixture.h"

namespace {

using fixture::Bytes;

// Text in a code page, with a terminator of four zero bytes (one in every
// code page).
std::string In(uint32_t codePage, const std::u16string& text) {
  std::vector<char> out(text.size() * 4 + 8, 0);
  int64_t n = StrConvert(text.c_str(), -1, WideEncoding, out.data(), (int64_t)out.size(), codePage);
  EXPECT_GE(n, 0);
  return std::string(out.data(), (size_t)n) + std::string(4, '\0');
}

// A character of each code page beyond ASCII.
std::u16string Wide(uint32_t codePage) {
  switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
      return u"\u4e2d";  // 中
    case 1252:
    case 32764:
      return u"\u00e9";  // é
    default:
      return u"\U00010000\u0100";
  }
}

class CodePages : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    CharInitCodes();
    cp = GetParam();
    wide = Wide(cp);
    files = {
        {u"SE/spout.wav", fixture::Skewed(600, 1)},
        {u"SE/Get.wav", fixture::Text(2000, 2)},
        {u"TEXTURE/TitleLogo.png", fixture::Noise(300, 3), 0, 1},
        {u"A.PNG", fixture::Text(10, 4)},
        {wide + u"/" + wide + u".txt", fixture::Text(50, 5)},
        {u"EmptyDir", {}, 1},
    };
    path = fixture::Save(fixture::Build(files, nullptr, 0, 255, cp), "code_page_" + std::to_string(cp));
    archive = {};
    ASSERT_EQ(OpenArchiveFile(&archive, path.c_str(), nullptr), 0);
    ASSERT_EQ(archive.codePage, cp);
  }
  void TearDown() override { CloseArchive(&archive); }

  // Every name a find for the pattern reports, in order.
  std::vector<std::u16string> List(const std::u16string& pattern) {
    std::vector<std::u16string> names;
    FindInfo info;
    std::string text = In(cp, pattern);
    ArchiveFind* find = ArchiveFindFirst(&archive, text.data(), &info);
    EXPECT_EQ(archive.currentDir, archive.dirTable);
    if (find == nullptr) return names;
    names.push_back(info.name);
    while (ArchiveFindNext(find, &info) == 0) {
      names.push_back(info.name);
      find->position++;
    }
    ArchiveFindClose(find);
    return names;
  }

  uint32_t cp = 0;
  std::u16string wide;
  std::vector<fixture::File> files;
  std::u16string path;
  Archive archive;
};

TEST_P(CodePages, LooksFilesUpAndReadsThem) {
  struct Case {
    std::u16string lookup;
    const fixture::File* found;  // null: nothing is found
  } cases[] = {
      {u"SE\\SPOUT.WAV", &files[0]},
      {u"se/get.wav", &files[1]},
      {u"Texture/titlelogo.PNG", &files[2]},
      {u"a.png", &files[3]},
      {wide + u"\\" + wide + u".TXT", &files[4]},
      {u"/A.PNG", &files[3]},
      {u"SE", nullptr},
      {u"SE/A.PNG", nullptr},
      {u"NOSUCH/SPOUT.WAV", nullptr},
      {wide + u".TXT", nullptr},
  };
  for (const Case& c : cases) {
    std::string name = In(cp, c.lookup);
    EntryStream stream;
    int opened = OpenEntryStream(&stream, &archive, name.data(), 0);
    EXPECT_EQ(archive.currentDir, archive.dirTable);
    if (c.found == nullptr) {
      EXPECT_EQ(opened, -1) << fixture::Cp932(c.lookup);
      continue;
    }
    ASSERT_EQ(opened, 0) << fixture::Cp932(c.lookup);
    Bytes got(c.found->data.size() + 1);
    EXPECT_EQ(ReadEntryStream(&stream, got.data(), got.size()), (int64_t)c.found->data.size());
    got.pop_back();
    EXPECT_EQ(got, c.found->data) << fixture::Cp932(c.lookup);
    CloseEntryStream(&stream);
  }
}

TEST_P(CodePages, ChangesDirectory) {
  const uint8_t* root = archive.dirTable;
  EXPECT_EQ(ChangeArchiveDir(&archive, In(cp, u"se").data(), nullptr), 0);
  const uint8_t* se = archive.currentDir;
  EXPECT_NE(se, root);
  EXPECT_NE(FindFileEntry(&archive, In(cp, u"GET.WAV").data(), nullptr), nullptr);
  EXPECT_EQ(ChangeArchiveDir(&archive, In(cp, u"..").data(), nullptr), 0);
  EXPECT_EQ(archive.currentDir, root);
  EXPECT_EQ(ChangeArchiveDir(&archive, In(cp, u"/" + wide).data(), nullptr), 0);
  EXPECT_NE(archive.currentDir, root);
  EXPECT_EQ(ChangeArchiveDir(&archive, In(cp, u"/").data(), nullptr), 0);
  EXPECT_EQ(archive.currentDir, root);
  EXPECT_EQ(ChangeArchiveDir(&archive, In(cp, u"A.PNG").data(), nullptr), -1);
  EXPECT_EQ(ChangeArchiveDir(&archive, In(cp, u"NOSUCH").data(), nullptr), -1);
}

TEST_P(CodePages, FindsListTheDirectoryTheirPatternNames) {
  std::vector<std::u16string> se = List(u"SE/*");
  std::vector<std::u16string> expected = {u"Get.wav", u"spout.wav", u".", u".."};
  EXPECT_EQ(se, expected);
  EXPECT_EQ(List(u"se\\*.WAV"), (std::vector<std::u16string>{u"Get.wav", u"spout.wav"}));
  EXPECT_EQ(List(wide + u"/*"), (std::vector<std::u16string>{wide + u".txt", u".", u".."}));
  EXPECT_EQ(List(u"EMPTYDIR:*"), (std::vector<std::u16string>{u".", u".."}));
  // A pattern without a directory part lists the root.
  std::vector<std::u16string> root = List(u"*");
  EXPECT_EQ(root.size(), 6u);
  EXPECT_EQ(root.back(), u".");
  EXPECT_EQ(List(u"/A.*"), (std::vector<std::u16string>{u"A.PNG"}));
  // A directory part that names nothing, or a file, finds nothing.
  EXPECT_TRUE(List(u"NOSUCH/*").empty());
  EXPECT_TRUE(List(u"A.PNG/*").empty());
  EXPECT_TRUE(List(u"SE/NOSUCH/*").empty());
}

INSTANTIATE_TEST_SUITE_P(Accepted, CodePages, ::testing::ValuesIn(AcceptedCodePages),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return "cp" + std::to_string(info.param);
                         });

}  // namespace
