// The animal list "Animal/list.txt" in a temporary working folder: the
// forms it accepts with the sets they give, and the forms it refuses with
// their error codes.
#include "game/animal_sets.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/reports.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The buffer gives four bytes per UTF-16 unit plus one for the terminator. The string is then
// built from `out.data()` and stops at the first zero byte.
std::string Utf8(const std::u16string& text) {
  std::vector<char> out(text.size() * 4 + 1);
  StrConvert(text.c_str(), -1, WideEncoding, out.data(), int64_t(out.size()), EncodingUtf8);
  return out.data();
}

// UTF-16 little-endian bytes, with the byte-order mark unless told not to.
std::string ListBytes(const std::u16string& text, bool mark = true) {
  // FF FE is the little-endian byte-order mark, and each unit then goes low byte first; e.g. u'c'
  // (0x0063) becomes 63 00 and CR becomes 0D 00.
  std::string out = mark ? "\xFF\xFE" : "";
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

void WriteList(const std::string& bytes) {
  // The path is relative, so it lands in the temporary folder SetUp entered. "wb" truncates any
  // earlier list, so each looped case reads only its own bytes.
  FILE* file = fopen("Animal/list.txt", "wb");
  ASSERT_NE(file, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

void MakeFolder(const std::u16string& name) {
  // A failing ASSERT here returns only from this helper; the streamed name tells which folder
  // could not be made.
  ASSERT_EQ(mkdir(("Animal/" + Utf8(name)).c_str(), 0755), 0) << Utf8(name);
}

// Run inside SysEnd while the library is started (the file layer's end
// hook), so a death test's output shows that its report ended the library.
void NoteLibraryEnd() {
  fputs("[library ended]", stderr);
}

// Builds the death-test pattern: the report text with its code, then the end hook's marker. The
// brackets are escaped because they are regex metacharacters, and `$` anchors the match to the end
// of stderr, so nothing may be printed after the library ends.
std::string Report(int code) {
  return "アニマルデータの読み込みに失敗しました。\nエラー コード" + std::to_string(code) +
         "\n\\[library ended\\]$";
}

class AnimalSetsTest : public GameTest {
 protected:
  void SetUp() override {
    // The temporary folder is entered first, so "Animal" and every later relative path are made
    // inside it.
    ASSERT_EQ(EnterTempFolder(&folder_, "animals"), 0);
    ASSERT_EQ(mkdir("Animal", 0755), 0);
    // Folders for the names the accepted cases give: one holds a comma, "my" is the head of "my
    // cats" and "ca" is the head of "ca\rts". "wolves" is never made, so a missing folder can be
    // tested.
    for (const char16_t* name : {u"cats", u"dogs", u"my", u"cats,ネコ", u"ca"}) MakeFolder(name);
    GameTest::SetUp();
    // The end hook is set before SysStart, so a report that ends the library prints the marker
    // that Report expects.
    SysSetFileLayer(nullptr, NoteLibraryEnd);
    ASSERT_EQ(SysStart(), 0);
  }
  void TearDown() override {
    // The fake is reset before the hook is cleared, so nothing left from one case reaches the
    // next.
    FakeReset();
    SysSetFileLayer(nullptr, nullptr);
  }
  TempFolder folder_;  // worked in, and removed after each case
};

TEST_F(AnimalSetsTest, AcceptedListsGiveTheirSets) {
  std::u16string ten;
  // Ten alternating pairs, with cats at even positions.
  for (int i = 0; i < 10; i++) ten += i % 2 ? u"dogs\r\nイヌ\r\n" : u"cats\r\nネコ\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::u16string> folders, names;
  } cases[] = {
      {"two sets", ListBytes(u"cats\r\nネコ\r\ndogs\r\nイヌ\r\n"), {u"cats", u"dogs"}, {u"ネコ", u"イヌ"}},
      {"ten sets: the first eight", ListBytes(ten), std::vector<std::u16string>(8),
       std::vector<std::u16string>(8)},
      {"a comma is part of a name", ListBytes(u"cats,ネコ\r\nシマ\r\n"), {u"cats,ネコ"}, {u"シマ"}},
      {"a space ends a name", ListBytes(u"my cats\r\nfoo\r\n"), {u"my"}, {u"cats"}},
      {"a lone CR ends a name", ListBytes(u"ca\rts\r\nfoo\r\n"), {u"ca"}, {u"ts"}},
      {"a final lone CR forms no pair", ListBytes(u"cats\r\nネコ\r\n\r"), {u"cats"}, {u"ネコ"}},
      {"a trailing half unit is ignored", ListBytes(u"cats\r\nネコ\r\n") + "\x0D", {u"cats"}, {u"ネコ"}},
      {"a CR and a half unit form no pair", ListBytes(u"cats\r\nネコ\r\n\r") + "\x0A", {u"cats"}, {u"ネコ"}},
  };
  // Only eight sets are kept, so the expected vectors of eight follow the same alternation and the
  // last two pairs are dropped.
  for (int i = 0; i < 8; i++) {
    cases[1].folders[i] = i % 2 ? u"dogs" : u"cats";
    cases[1].names[i] = i % 2 ? u"イヌ" : u"ネコ";
  }
  for (const Case& c : cases) {
    // The catalogue is cleared per case, so names left by the previous case cannot pass a check.
    AnimalCatalogue = {};
    WriteList(c.bytes);
    LoadAnimalList();
    // ASSERT ends the case before names past the count are read.
    ASSERT_EQ(AnimalCatalogue.count, int(c.folders.size())) << c.what;
    for (size_t i = 0; i < c.folders.size(); i++) {
      EXPECT_EQ(std::u16string(AnimalCatalogue.folderName[i]), c.folders[i]) << c.what;
      EXPECT_EQ(std::u16string(AnimalCatalogue.displayName[i]), c.names[i]) << c.what;
      // The image path is "Animal/" + folder + "/Parts.png"; e.g. "cats" gives
      // Animal/cats/Parts.png.
      EXPECT_EQ(std::u16string(AnimalCatalogue.imagePath[i]), u"Animal/" + c.folders[i] + u"/Parts.png")
          << c.what;
    }
    // A zero handle after the load shows the list was closed.
    EXPECT_EQ(AnimalListHandle, 0) << "the list is closed";
  }
}

TEST_F(AnimalSetsTest, ABlankLineGivesASetThatKeepsItsEarlierNames) {
  WriteList(ListBytes(u"cats\r\nネコ\r\n\r\n\r\n"));
  LoadAnimalList();
  ASSERT_EQ(AnimalCatalogue.count, 2);
  EXPECT_EQ(std::u16string(AnimalCatalogue.folderName[1]), u"");
  // The empty folder name still yields an image path, with its two slashes side by side.
  EXPECT_EQ(std::u16string(AnimalCatalogue.imagePath[1]), u"Animal//Parts.png");
  // A second read keeps what the blank set held before.
  const char16_t kept[] = u"dogs";
  for (int i = 0; i < 5; i++) AnimalCatalogue.folderName[1][i] = kept[i];
  LoadAnimalList();
  EXPECT_EQ(std::u16string(AnimalCatalogue.folderName[1]), u"dogs");
  EXPECT_EQ(std::u16string(AnimalCatalogue.imagePath[1]), u"Animal/dogs/Parts.png");
}

TEST_F(AnimalSetsTest, RefusedListsEndTheProgramWithTheirCode) {
  struct Case {
    const char* what;
    const char* bytes;  // null: no list file
    size_t size;
    int code;
  } cases[] = {
      {"no list", nullptr, 0, 0},
      {"an empty file", "", 0, 1},
      {"half a mark", "\xFF", 1, 1},
      {"UTF-16 without the mark", "c\0a\0\r\0\n\0", 8, 1},
      {"UTF-8",
       "\xEF\xBB\xBF"
       "cats\r\n",
       9, 1},
      {"only the mark", "\xFF\xFE", 2, 2},
      {"no CR LF after the mark",
       "\xFF\xFE"
       "c\0a\0t\0s\0",
       10, 2},
      {"three pairs",
       "\xFF\xFE"
       "c\0\r\0\n\0d\0\r\0\n\0e\0\r\0\n\0f\0",
       22, 3},
  };
  for (const Case& c : cases) {
    // Removes the previous case's file so "no list" really has none; unlink failing on an absent
    // file is harmless.
    unlink("Animal/list.txt");
    // The size is given because the bytes hold zeros that would end a C string early; e.g.
    // "c\0a\0\r\0\n\0" is 8 bytes.
    if (c.bytes != nullptr) WriteList(std::string(c.bytes, c.size));
    EXPECT_EXIT({ LoadAnimalList(); }, ::testing::ExitedWithCode(255), Report(c.code)) << c.what;
  }
}

TEST_F(AnimalSetsTest, AMissingFolderShowsItsPathThenCodeFour) {
  WriteList(ListBytes(u"cats\r\nネコ\r\nwolves\r\nオオカミ\r\n"));
  // The missing folder is reported by its absolute path, so the expected text needs the working
  // folder.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  EXPECT_EXIT({ LoadAnimalList(); }, ::testing::ExitedWithCode(255),
              std::string("Zumbelo: ") + cwd + "/Animal/wolves\nZumbelo: " + Report(4));
}

TEST_F(AnimalSetsTest, PathsThatDoNotFitTheirTablesAreRefused) {
  // A folder that exists, but whose tested path and image path would pass
  // 255 units.
  std::u16string longName(239, u'a');
  // "Animal/" (7 units) + 239 + "/Parts.png" (10 units) = 256 units, one past 255.
  MakeFolder(longName);
  WriteList(ListBytes(longName + u"\r\nx\r\n"));
  // The pattern is unanchored at its start, so only the path's end and the report are matched.
  EXPECT_EXIT({ LoadAnimalList(); }, ::testing::ExitedWithCode(255),
              "/Animal/" + Utf8(longName) + "\nZumbelo: " + Report(4));

  // A working folder so deep that the tested path passes 255 units.
  std::string deep = std::string(200, 'd');
  // Two nested 200-character folders push even "cats"'s absolute path past 255 units.
  for (int level = 0; level < 2; level++) {
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    ASSERT_EQ(chdir(deep.c_str()), 0);
  }
  // A new Animal folder inside the deep one, since the list path is relative.
  ASSERT_EQ(mkdir("Animal", 0755), 0);
  MakeFolder(u"cats");
  WriteList(ListBytes(u"cats\r\nネコ\r\n"));
  EXPECT_EXIT({ LoadAnimalList(); }, ::testing::ExitedWithCode(255),
              "/" + deep + "/" + deep + "/Animal/cats\nZumbelo: " + Report(4));
}

}  // namespace
