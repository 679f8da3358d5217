// Files: plain files and their refusals, the plain file-access table, the
// file reader and whole-file loader, absolute paths and the current
// directory, finds, FileScan on UTF-16 lists, and the file layer's start and
// end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/core/internal.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Converts UTF-8 text to UTF-16 through StrConvert, whose capacity and result are counted in
// bytes; the byte count it answers, halved, is the number of units kept.
std::u16string Wide(const std::string& narrow) {
  // Two units per input byte plus two spare give more room than valid UTF-8 can need, since no
  // byte of it yields more than one UTF-16 unit.
  std::u16string out(narrow.size() * 2 + 2, u'\0');
  int64_t bytes =
      StrConvert(narrow.c_str(), -1, EncodingUtf8, out.data(), int64_t(out.size() * 2), WideEncoding);
  out.resize(size_t(bytes / 2));
  return out;
}

class FilesTest : public ::testing::Test {
 protected:
  // Each case runs inside a fresh temporary folder, so bare names such as "ten" resolve there; the
  // plain access table is installed again in case an earlier case left another one.
  void SetUp() override {
    ASSERT_EQ(EnterTempFolder(&folder, "core"), 0);
    dir = folder.path;
    FileSetAccessTable(nullptr);
  }
  void TearDown() override {
    // Handles a failed case left open are deleted here rather than carried into the next case, and
    // the plain table is restored after a case that installed its own.
    HandleDeleteAll(HandleKindFile);
    FileSetAccessTable(nullptr);
  }
  // Writes relative to the temporary folder, in binary so NUL and non-UTF-8 bytes land unchanged.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  // UTF-16 little-endian bytes of text.
  static std::string Utf16(const std::u16string& text) {
    std::string bytes;
    // Low byte first, then high byte, the order the list files given to FileScan below are written
    // in.
    for (char16_t unit : text) bytes += char(unit & 0xFF), bytes += char(unit >> 8);
    return bytes;
  }
  TempFolder folder;  // worked in, and removed after each case
  std::string dir;
};

TEST_F(FilesTest, PlainFilesReadWholeItemsAndClampSeeks) {
  Write("ten", "0123456789");
  // The file record comes from MemAlloc and is zeroed before FilePlainOpen fills it.
  auto* file = static_cast<PlainFile*>(MemAlloc(sizeof(PlainFile)));
  MemFill(file, 0, sizeof(PlainFile));
  ASSERT_EQ(FilePlainOpen(file, u"ten", 0), 0);
  EXPECT_EQ(file->size, 10);
  char buffer[16] = {};
  // With 4-byte items and 10 bytes there, two whole items (8 bytes) are read; the trailing 2 bytes
  // stay unread and the end flag stays clear.
  EXPECT_EQ(FilePlainRead(buffer, 4, 10, file), 2u);  // whole items only: 2 bytes stay
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  EXPECT_EQ(FilePlainTell(file), 8);
  EXPECT_EQ(file->atEnd, 0);
  // Only 2 bytes remain, less than one item: nothing is read, the end flag is set and the position
  // does not move.
  EXPECT_EQ(FilePlainRead(buffer, 4, 1, file), 0u);
  EXPECT_EQ(file->atEnd, 1);
  EXPECT_EQ(FilePlainTell(file), 8);
  // An item size of zero reads nothing.
  EXPECT_EQ(FilePlainRead(buffer, 0, 5, file), 0u);
  // Whence 0 counts from the start: -5 clamps to 0, and the seek clears the end flag.
  EXPECT_EQ(FilePlainSeek(file, -5, 0), 0);
  EXPECT_EQ(file->atEnd, 0);
  EXPECT_EQ(FilePlainTell(file), 0);
  // Whence 1 counts from the current position: 0 + 100 clamps to the size, 10.
  EXPECT_EQ(FilePlainSeek(file, 100, 1), 0);
  EXPECT_EQ(FilePlainTell(file), 10);
  // Whence 2 counts from the end: 10 - 3 = 7.
  EXPECT_EQ(FilePlainSeek(file, -3, 2), 0);
  EXPECT_EQ(FilePlainTell(file), 7);
  EXPECT_EQ(FilePlainSeek(file, 0, 7), -1);
  // From 7, adding INT64_MAX would overflow; the seek still lands on the size.
  EXPECT_EQ(FilePlainSeek(file, INT64_MAX, 1), 0);
  EXPECT_EQ(FilePlainTell(file), 10);
  EXPECT_EQ(FilePlainClose(file), 0);
}

// A duplicate reads the very file its source holds open, at a position of
// its own, after the path names another file and after the source closes.
TEST_F(FilesTest, ADuplicateReadsTheOpenedFileOnItsOwnPosition) {
  Write("ten", "0123456789");
  auto* from = static_cast<PlainFile*>(MemAlloc(sizeof(PlainFile)));
  auto* to = static_cast<PlainFile*>(MemAlloc(sizeof(PlainFile)));
  MemFill(from, 0, sizeof(PlainFile));
  MemFill(to, 0, sizeof(PlainFile));
  ASSERT_EQ(FilePlainOpen(from, u"ten", 0), 0);
  char buffer[16] = {};
  EXPECT_EQ(FilePlainRead(buffer, 4, 10, from), 2u);
  EXPECT_EQ(FilePlainRead(buffer, 4, 1, from), 0u);
  ASSERT_EQ(from->atEnd, 1);
  // Replaced by a longer file under the same name.
  Write("new", "abcdefghijklmnopqrstuvwxyz");
  // After the rename the path "ten" names the 26-byte file, so a duplicate that followed the path
  // would report size 26 and read "abc".
  ASSERT_EQ(rename((dir + "/new").c_str(), (dir + "/ten").c_str()), 0);
  // The duplicate starts at position 0 with its end flag clear, whatever position and flag the
  // source holds.
  ASSERT_EQ(FilePlainDuplicate(from, to), 0);
  EXPECT_EQ(to->size, 10);
  EXPECT_EQ(FilePlainTell(to), 0);
  EXPECT_EQ(to->atEnd, 0);
  EXPECT_EQ(FilePlainRead(buffer, 3, 1, to), 1u);
  EXPECT_EQ(std::string(buffer, 3), "012");
  EXPECT_EQ(FilePlainTell(from), 8) << "the source keeps its position";
  EXPECT_EQ(FilePlainClose(from), 0);
  // Closing the source leaves the duplicate readable; it goes on from its own position, 3.
  EXPECT_EQ(FilePlainRead(buffer, 7, 1, to), 1u);
  EXPECT_EQ(std::string(buffer, 7), "3456789");
  EXPECT_EQ(FilePlainClose(to), 0);
  // Nothing open to duplicate.
  PlainFile closed{}, out{};
  // An fd of -1 marks a record with nothing open; duplicating it fails and leaves the target's fd
  // at -1.
  closed.fd = -1;
  EXPECT_EQ(FilePlainDuplicate(&closed, &out), -1);
  EXPECT_EQ(out.fd, -1);
  EXPECT_EQ(FilePlainDuplicate(nullptr, &out), -1);
}

TEST_F(FilesTest, OnlyRegularFilesOpen) {
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so the refusal has to come
  // before any such wait.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  PlainFile file{};
  EXPECT_EQ(FilePlainOpen(&file, u"folder", 0), -1);
  EXPECT_EQ(FilePlainOpen(&file, u"fifo", 0), -1);  // refused without waiting for a writer
  EXPECT_EQ(FilePlainOpen(&file, u"missing", 0), -1);
  EXPECT_EQ(FilePlainOpen(&file, u"", 0), -1);
  // FileOpen answers 0, which is no handle, for the same refusals.
  EXPECT_EQ(FileOpen(u"folder", 0), 0);
  EXPECT_EQ(FileOpen(u"fifo", 0), 0);
  uint8_t* data = nullptr;
  int64_t size = 0;
  EXPECT_EQ(FileLoadWhole(u"fifo", &data, &size), -1);
  EXPECT_EQ(FileLoadWhole(u"folder", &data, &size), -1);
  EXPECT_EQ(data, nullptr);
}

TEST_F(FilesTest, PlainTableHandles) {
  Write("abc", "abc");
  const FileAccessTable& table = FilePlainAccessTable;
  // The open answers a 64-bit value whose upper half is zero and whose lower half is the handle
  // the table's other entries take; 0 means the open failed.
  uint64_t handle = table.open(u"abc", 0, 1, 0);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(handle >> 32, 0u);
  uint32_t h = uint32_t(handle);
  char buffer[4] = {};
  EXPECT_EQ(table.read(buffer, 3, 1, h), 1u);
  EXPECT_EQ(table.eof(h), 0);  // a read that stops at the end leaves the flag clear
  EXPECT_EQ(table.read(buffer, 1, 1, h), 0u);
  // Reading past the end sets the flag, which eof reports as -1.
  EXPECT_EQ(table.eof(h), -1);
  EXPECT_EQ(table.isInArchive(h), 0);
  EXPECT_EQ(table.idleCheck(h), 1);
  EXPECT_EQ(table.close(h), 0);
  // A second close of the same handle fails, as does tell on it afterwards.
  EXPECT_EQ(table.close(h), -1);
  EXPECT_EQ(table.tell(h), -1);
  EXPECT_EQ(table.open(u"missing", 0, 1, 0), 0u);
}

TEST_F(FilesTest, FileReaderAndWholeFileLoader) {
  Write("data", "hello world");
  Write("empty", "");
  // FileOpen answers a handle in the shared handle table, of kind HandleKindFile, so DeleteHandle
  // and HandleDeleteAll close it.
  int handle = FileOpen(u"data", 0);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(HandleKindOf(handle), HandleKindFile);
  EXPECT_EQ(FileSize(handle), 11);
  char buffer[16] = {};
  EXPECT_EQ(FileReadBytes(buffer, 5, handle), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(FileTell(handle), 5);
  EXPECT_EQ(FileAtEnd(handle), 0);
  EXPECT_EQ(FileSeek(handle, 9), 0);
  // FileRead takes what is left, 2 bytes from position 9 of 11, and this short read sets the end
  // flag.
  EXPECT_EQ(FileRead(buffer, 8, handle), 2);
  EXPECT_EQ(std::string(buffer, 2), "ld");
  EXPECT_EQ(FileAtEnd(handle), 1);
  buffer[0] = 'X';
  EXPECT_EQ(FileReadBytes(buffer, 2, handle), 0);  // at the end: nothing, buffer unchanged
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(DeleteHandle(handle), 0);
  EXPECT_EQ(FileTell(handle), -1);
  EXPECT_EQ(FileOpen(u"missing", 0), 0);

  uint8_t* data = nullptr;
  // size starts at -1 so the checks below show that the loader wrote it.
  int64_t size = -1;
  ASSERT_EQ(FileLoadWhole(u"data", &data, &size), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size_t(size)), "hello world");
  MemFree(data);
  ASSERT_EQ(FileLoadWhole(u"empty", &data, &size), 0);
  EXPECT_EQ(size, 0);
  // An empty file still yields a non-null buffer of size 0, which the caller frees with MemFree.
  EXPECT_NE(data, nullptr);
  MemFree(data);
  EXPECT_EQ(FileLoadWhole(u"missing", &data, &size), -1);
}

// A table that serves one fixed file whatever the path, as an archive layer
// would serve an entry.
uint64_t FixedOpen(const char16_t*, int32_t cache, int32_t unused, int32_t background) {
  // Ignores the path and opens "fixed" through the plain table, passing the other arguments on.
  return FilePlainAccessTable.open(u"fixed", cache, unused, background);
}

TEST_F(FilesTest, InstalledTableServesEveryOpen) {
  Write("fixed", "from the table");
  // Copied from the plain table so every other entry stays plain and only open is replaced.
  FileAccessTable table = FilePlainAccessTable;
  table.open = FixedOpen;
  FileSetAccessTable(&table);
  EXPECT_EQ(FileGetAccessTable()->open, &FixedOpen);
  uint8_t* data = nullptr;
  int64_t size = 0;
  // Any path loads "fixed", the 14 bytes of "from the table".
  ASSERT_EQ(FileLoadWhole(u"anything/at/all.png", &data, &size), 0);
  EXPECT_EQ(size, 14);
  MemFree(data);
  // "other" does not exist, yet the open succeeds because the installed open ignores the path.
  int handle = FileOpen(u"other", 0);
  EXPECT_GT(handle, 0);
  // Reinstalling the plain set leaves the open handle on its own table.
  FileSetAccessTable(nullptr);
  EXPECT_EQ(FileSize(handle), 14);
  EXPECT_EQ(DeleteHandle(handle), 0);
  // With the plain table back, "other" is missing again and the open answers 0.
  EXPECT_EQ(FileOpen(u"other", 0), 0);
}

TEST_F(FilesTest, FullPathsAndTheCurrentDirectory) {
  // Expected absolute paths are built from the process's current directory, which SetUp made the
  // temporary folder.
  std::u16string cwd = Wide(fs::current_path().string());
  struct Case {
    std::u16string path, expected;
  } cases[] = {
      {u"a/b.txt", cwd + u"/a/b.txt"}, {u"./a/../b", cwd + u"/b"}, {u"a\\b", cwd + u"/a/b"},
      {u"/x//y/./z/..", u"/x/y"},      {u"/../..", u"/"},          {u"/x/", u"/x"},
      {u"猫/ネコ", cwd + u"/猫/ネコ"},
  };
  // Relative paths join the current directory, "." and ".." resolve, a backslash separates like a
  // slash, repeated slashes collapse, ".." at the root stays at the root, a trailing slash is
  // dropped and non-ASCII names pass through.
  for (const Case& c : cases) {
    char16_t out[512];
    // Capacity is given in bytes: 1024 here for 512 units.
    ASSERT_EQ(FileFullPath(c.path.c_str(), out, sizeof out), 0);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  char16_t out[8];
  EXPECT_EQ(FileFullPath(u"/abcdef", out, 16), 0);  // 7 units and the terminator: fits exactly
  EXPECT_EQ(std::u16string(out), u"/abcdef");
  // "/abcdefg" needs 8 units plus the terminator, 18 bytes, against 16: the call fails and leaves
  // an empty string.
  EXPECT_EQ(FileFullPath(u"/abcdefg", out, 16), -1);
  EXPECT_EQ(out[0], 0);

  char16_t current[512];
  ASSERT_EQ(FileGetCurrentDir(current, sizeof current), 0);
  EXPECT_EQ(std::u16string(current), cwd);
  // Bytes for the directory's units plus its terminator; one byte less must fail.
  int64_t exact = int64_t(cwd.size() + 1) * 2;
  EXPECT_EQ(FileGetCurrentDir(current, exact), 0);
  EXPECT_EQ(FileGetCurrentDir(current, exact - 1), -1);

  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  Write("file", "x");
  // A folder answers 0x10, a plain file 0x80 and a missing path -1.
  EXPECT_EQ(FileGetAttributes(u"sub"), 0x10);
  EXPECT_EQ(FileGetAttributes(u"file"), 0x80);
  EXPECT_EQ(FileGetAttributes(u"missing"), -1);
  // FileSetCurrentDir moves the process's own current directory, as std::filesystem sees it.
  EXPECT_EQ(FileSetCurrentDir(u"sub"), 0);
  EXPECT_EQ(fs::current_path().filename(), "sub");
  EXPECT_EQ(FileSetCurrentDir(u"missing"), -1);
}

TEST(PathBytesTest, PathsConvertWithoutLossBothWays) {
  struct Case {
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {"abc/x.png", u"abc/x.png"},
      {"caf\xC3\xA9", u"café"},
      {"caf\xE9", u"caf\xDCE9"},            // a byte that is no UTF-8
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a pair
      {"\xF0\x9F\x98"
       "a",
       u"\xDCF0\xDC9F\xDC98"
       "a"},                                              // a cut sequence
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                      // an overlong '/'
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // above U+10FFFF
      {"\x80\xFF", u"\xDC80\xDCFF"},
  };
  // Valid UTF-8 decodes as usual, a four-byte sequence to a surrogate pair; each byte outside a
  // valid sequence, such as a lone 0xE9, becomes the unit 0xDC00 plus the byte (0xDCE9), and
  // converting back restores the byte.
  for (const Case& c : cases) {
    char16_t wide[32];
    // FilePathFromBytes takes its capacity in bytes and answers the units written, without the
    // terminator; FilePathToBytes likewise answers bytes written.
    ASSERT_EQ(FilePathFromBytes(c.bytes.c_str(), wide, sizeof wide), int64_t(c.wide.size())) << c.bytes;
    EXPECT_EQ(std::u16string(wide), c.wide) << c.bytes;
    char bytes[32];
    ASSERT_EQ(FilePathToBytes(wide, bytes, sizeof bytes), int64_t(c.bytes.size())) << c.bytes;
    EXPECT_EQ(std::string(bytes), c.bytes);
  }
  // Every string of one and two bytes, and of three with a UTF-8 lead, comes
  // back as it went.
  for (int a = 1; a < 256; a++) {
    for (int b = 0; b < 256; b++) {
      // A third byte is tried, in steps of 7, only after a lead of 0xE0 or above, where sequences
      // of three or four bytes start.
      for (int c = 0; c < (a >= 0xE0 ? 256 : 1); c += 7) {
        char in[4] = {char(a), char(b), char(c), 0};
        char16_t wide[8];
        char out[16];
        ASSERT_GE(FilePathFromBytes(in, wide, sizeof wide), 0);
        ASSERT_GE(FilePathToBytes(wide, out, sizeof out), 0);
        ASSERT_EQ(std::string(out), std::string(in)) << a << " " << b << " " << c;
      }
    }
  }
  // Lone surrogates that stand for no byte name no file; nor does "".
  char bytes[16] = "x";
  // 0xD800 and 0xD83D are high surrogates with nothing after them; 0xDC41 and 0xDD00 are low
  // surrogates outside the units 0xDC80 to 0xDCFF that bytes 0x80 to 0xFF become. Each call fails
  // and leaves an empty string.
  for (const char16_t* path : {u"\xD800", u"a\xD83D", u"\xDC41", u"\xDD00", u""}) {
    EXPECT_EQ(FilePathToBytes(path, bytes, sizeof bytes), -1);
    EXPECT_EQ(bytes[0], 0);
  }
  // Bounded, with the terminator.
  EXPECT_EQ(FilePathToBytes(u"caf\xDCE9", bytes, 5), 4);
  EXPECT_EQ(FilePathToBytes(u"caf\xDCE9", bytes, 4), -1);
  char16_t units[4];
  // Three units and the terminator take 8 bytes and fit; four units need 10 and fail.
  EXPECT_EQ(FilePathFromBytes("ab\xE9", units, 8), 3);
  EXPECT_EQ(FilePathFromBytes("abc\xE9", units, 8), -1);
}

// A game folder with an odd name, one that is not UTF-8 or one with a
// backslash (a byte of the name here, no separator): every file operation
// finds it and what lies in it under the name it reported.
TEST_F(FilesTest, AFolderWithAnOddName) {
  // A find's pattern is the caller's path, where a backslash separates: the
  // folder with one is searched by a pattern relative to it.
  struct Case {
    std::string bytes;
    std::u16string wide;
    bool findByFullPath;
  } cases[] = {{"caf\xE9", u"caf\xDCE9", true}, {"back\\slash", u"back\\slash", false}};
  for (const Case& c : cases) {
    // Back to the temporary folder each round, since the previous round moved into its odd folder.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string folder = dir + "/" + c.bytes;
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder + "/Animal").c_str(), 0700), 0);
    // The byte 0xFF is no UTF-8, so every operation reports this file with the unit 0xDCFF in its
    // name.
    std::ofstream(folder + "/x\xFF.txt", std::ios::binary) << "hello";
    EXPECT_EQ(FileGetAttributes(c.wide.c_str()), 0x10);
    ASSERT_EQ(FileSetCurrentDir(c.wide.c_str()), 0);
    char16_t current[512];
    ASSERT_EQ(FileGetCurrentDir(current, sizeof current), 0);
    std::u16string here = std::u16string(current);
    EXPECT_EQ(here, Wide(dir) + u"/" + c.wide);
    char16_t full[512];
    ASSERT_EQ(FileFullPath(u"x\xDCFF.txt", full, sizeof full), 0);
    EXPECT_EQ(std::u16string(full), here + u"/x\xDCFF.txt");
    // The game's own names separate with either.
    char16_t named[512];
    ASSERT_EQ(FileFullPath(u"Animal\\..\\x\xDCFF.txt", named, sizeof named), 0);
    EXPECT_EQ(std::u16string(named), here + u"/x\xDCFF.txt");
    EXPECT_EQ(FileGetAttributes(u"Animal"), 0x10);
    uint8_t* data = nullptr;
    int64_t size = 0;
    ASSERT_EQ(FileLoadWhole(full, &data, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size_t(size)), "hello");
    MemFree(data);
    FindInfo info;
    // A full-path pattern for the backslash folder would split at its backslash, so that case
    // searches relative to the current directory.
    intptr_t find = FilePlainFindFirst((c.findByFullPath ? here + u"/x*" : u"x*").c_str(), &info);
    ASSERT_NE(find, -1);
    EXPECT_EQ(std::u16string(info.name), u"x\xDCFF.txt");
    EXPECT_EQ(info.size, 5);
    FilePlainFindClose(find);
  }
  // U+FFFD does not name the folder made from the byte 0xE9; only the unit 0xDCE9 does.
  EXPECT_EQ(FileGetAttributes(u"caf\xFFFD"), -1);
}

TEST_F(FilesTest, FindsMatchTheLastComponent) {
  ASSERT_EQ(mkdir((dir + "/list").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/list/sub.txt").c_str(), 0700), 0);
  Write("list/a.txt", "12345");
  Write("list/b.txt", "");
  Write("list/c.dat", "");
  std::set<std::u16string> names;
  FindInfo info;
  intptr_t find = FilePlainFindFirst(u"list/*.txt", &info);
  ASSERT_NE(find, -1);
  // A do-while, because FindFirst has already filled info with the first match.
  do {
    names.insert(info.name);
    if (info.name == std::u16string(u"a.txt")) {
      EXPECT_EQ(info.size, 5);
    }
    // The folder "sub.txt" also matches "*.txt" and is reported as a directory.
    if (info.name == std::u16string(u"sub.txt")) {
      EXPECT_EQ(info.isDirectory, 1);
    }
  } while (FilePlainFindNext(find, &info) == 0);
  EXPECT_EQ(FilePlainFindClose(find), 0);
  EXPECT_EQ(names, (std::set<std::u16string>{u"a.txt", u"b.txt", u"sub.txt"}));
  // "?" matches one character; FindNext answers -1 once no match is left.
  find = FilePlainFindFirst(u"list/?.dat", &info);
  ASSERT_NE(find, -1);
  EXPECT_EQ(std::u16string(info.name), u"c.dat");
  EXPECT_EQ(FilePlainFindNext(find, &info), -1);
  FilePlainFindClose(find);
  EXPECT_EQ(FilePlainFindFirst(u"list/*.png", &info), -1);
  EXPECT_EQ(FilePlainFindFirst(u"nowhere/*", &info), -1);
}

TEST_F(FilesTest, ScanReadsTheListFormat) {
  struct Case {
    const char* name;
    std::u16string text;
    int scans;                             // "%s,%s" calls
    std::vector<std::u16string> expected;  // per call: folder then display name
    int lastResult;
  } cases[] = {
      {"two sets", u"\uFEFFcats\r\nネコ\r\ndogs\r\nイヌ\r\n", 2, {u"cats", u"ネコ", u"dogs", u"イヌ"}, 2},
      {"comma", u"\uFEFFcats,ネコ\r\nx\r\n", 1, {u"cats,ネコ", u"x"}, 2},
      {"space", u"\uFEFFmy cats\r\nnext\r\n", 1, {u"my", u"cats"}, 2},
      {"no mark", u"plain\r\nname", 1, {u"plain", u"name"}, 2},
      {"surrogate", u"\uFEFFa\xD83D rest\r\nb\r\n", 1, {u"a\xD83D rest", u"b"}, 2},
      {"end while skipping", u"\uFEFFonly\r\n\r\n", 1, {u"only", u"keep"}, 1},
      {"empty", u"\uFEFF", 1, {u"keep", u"keep"}, 0},
  };
  // A leading U+FEFF is skipped when present; each %s takes a run up to a space or line break, a
  // comma inside a run stays in it, a lone surrogate is copied as it stands, and the result counts
  // the destinations filled.
  for (const Case& c : cases) {
    Write("list.txt", Utf16(c.text));
    int handle = FileOpen(u"list.txt", 0);
    ASSERT_GT(handle, 0) << c.name;
    int result = -1;
    for (int i = 0; i < c.scans; i++) {
      // Both destinations start as "keep" so a field the scan did not fill shows unchanged.
      char16_t folder[256] = u"keep", display[256] = u"keep";
      result = FileScan(handle, u"%s,%s", folder, display);
      EXPECT_EQ(std::u16string(folder), c.expected[size_t(2 * i)]) << c.name;
      EXPECT_EQ(std::u16string(display), c.expected[size_t(2 * i + 1)]) << c.name;
    }
    // "end while skipping" fills only the folder before the text runs out (1); "empty" fills
    // nothing (0).
    EXPECT_EQ(result, c.lastResult) << c.name;
    DeleteHandle(handle);
  }
  // A run longer than a destination is stored cut to 255 units.
  Write("long.txt", Utf16(u"\uFEFF" + std::u16string(300, u'x') + u"\r\nnext\r\n"));
  int handle = FileOpen(u"long.txt", 0);
  char16_t folder[256], display[256];
  // 300 x's fill the folder with 255 units and its terminator; the other 45 are skipped rather
  // than carried into the display name.
  EXPECT_EQ(FileScan(handle, u"%s,%s", folder, display), 2);
  EXPECT_EQ(std::u16string(folder), std::u16string(255, u'x'));
  EXPECT_EQ(std::u16string(display), u"next");
}

// Counters for the file layer's hooks; CountStart answers 0 after counting.
int startCalls = 0, endCalls = 0;
int CountStart() {
  return ++startCalls, 0;
}
void CountEnd() {
  ++endCalls;
}

TEST_F(FilesTest, FileLayerRestoresTheDirectory) {
  ASSERT_EQ(mkdir((dir + "/elsewhere").c_str(), 0700), 0);
  SysSetFileLayer(CountStart, CountEnd);
  startCalls = endCalls = 0;
  ASSERT_EQ(PlatformStartFileLayer(), 0);
  EXPECT_EQ(startCalls, 1);
  ASSERT_EQ(FileSetCurrentDir(u"elsewhere"), 0);
  // Ending calls the end hook once and returns the process to the directory that was current when
  // the layer started, even after FileSetCurrentDir moved it.
  PlatformEndFileLayer();
  EXPECT_EQ(endCalls, 1);
  EXPECT_EQ(fs::current_path(), fs::path(dir));
  // Removes the hooks so later tests do not count into these variables.
  SysSetFileLayer(nullptr, nullptr);
}

TEST(DatesTest, FileStampsBecomeLocalTime) {
  // With TZ set to UTC, local time equals UTC, so the expected fields hold on any machine.
  setenv("TZ", "UTC", 1);
  tzset();
  LocalDateTime date{};
  TimeFileStampToLocal(116444736000000000ull, &date);  // 1970-01-01 00:00:00
  EXPECT_EQ(date.year, 1970);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 1);
  // Adds 365 days and 3661 seconds (1 h 1 min 1 s) at 10,000,000 stamp units per second; 1970 has
  // 365 days, so this lands on the first day of 1971 at 01:01:01.
  TimeFileStampToLocal(116444736000000000ull + (86400ull * 365 + 3661) * 10000000ull, &date);
  EXPECT_EQ((std::vector<int>{date.year, date.month, date.day, date.hour, date.minute, date.second}),
            (std::vector<int>{1971, 1, 1, 1, 1, 1}));
  TimeLocalDate(&date);
  // TimeLocalDate fills today's date, so only a lower bound on the year can be checked.
  EXPECT_GE(date.year, 2024);
}

}  // namespace
