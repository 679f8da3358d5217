// zumbelo-archive list and extract: the listing of every entry with its
// sizes and coding (names escaped, write errors reported), an extracted tree
// equal to what was packed (double-byte names and empty directories
// included), and the failures a user meets: another key or one code page
// 932 cannot hold, a file that is no archive, missing or not readable, a
// path too long, an entry too large for memory, an archive whose names would
// leave the folder, cannot be decoded or reach one file twice (two names
// that show alike told apart), and links, hard links or FIFOs already in the
// folder extracted into, or a folder swapped for a link while extract runs;
// messages write names and paths as the listing does.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/archive/archive_fixture.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/archive/archive_tool.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

// Before the tool when the tests run as root, who reads and writes past
// permission bits: it then runs as nobody.
std::string AsPlayer() {
  return geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
}

void Put(const fs::path& path, const Bytes& image) {
  std::ofstream(path, std::ios::binary).write((const char*)image.data(), (std::streamsize)image.size());
}

// count files named by the printf format with their number, of text of the
// size given.
std::vector<fixture::File> Numbered(const char* format, int count, size_t size) {
  std::vector<fixture::File> files;
  for (int i = 0; i < count; i++) {
    char name[64];
    snprintf(name, sizeof name, format, i);
    files.push_back({std::u16string(name, name + strlen(name)), fixture::Text(size, (uint32_t)i)});
  }
  return files;
}

// Renames the entry stored as from to the bytes to, in an image built with
// ArchiveFlagNoKey | ArchiveFlagRawTable, to make an archive the writer
// would not: both names are their own upper-case form and take as many
// 4-byte units, so only the record's checksum and name bytes change.
void PatchName(Bytes* image, const std::string& from, const std::string& to) {
  size_t units = (from.size() + 4) / 4;
  ASSERT_EQ((to.size() + 4) / 4, units) << to;
  std::string stored = from + std::string(4 * units - from.size(), '\0');
  uint64_t table = LoadLe64(image->data() + 16);
  size_t at = std::string(image->begin() + (long)table, image->end()).find(stored + stored);
  ASSERT_NE(at, std::string::npos) << from;
  uint8_t* record = image->data() + table + at - NameRecordHeaderSize;
  uint16_t sum = 0;
  for (unsigned char c : to) sum = (uint16_t)(sum + c);
  StoreLe16(record + 2, sum);
  std::string renamed = to + std::string(4 * units - to.size(), '\0');
  memcpy(record + 4, renamed.data(), 4 * units);
  memcpy(record + 4 + 4 * units, renamed.data(), 4 * units);
}

// A shell word of the text, which holds no single quote.
std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

std::string Utf8(const std::u16string& text) {
  std::vector<char> out(text.size() * 4 + 8);
  StrConvert(text.c_str(), -1, WideEncoding, out.data(), (int64_t)out.size(), EncodingUtf8);
  return out.data();
}

class ListExtract : public ::testing::Test {
 protected:
  void SetUp() override {
    CharInitCodes();
    ASSERT_EQ(MakeTempFolder(&folder, "list-extract"), 0);
    root = folder.path;
    files = fixture::StandardFiles();
    archive = (root / "data.bin").string();
    Bytes image = fixture::Build(files, "tool key");
    std::ofstream(archive, std::ios::binary).write((const char*)image.data(), (std::streamsize)image.size());
  }
  TempFolder folder;  // removed after each case
  fs::path root;
  std::string archive;
  std::vector<fixture::File> files;
};

TEST_F(ListExtract, ListsEveryEntry) {
  std::string out;
  ASSERT_EQ(RunTool("list " + archive + " --key 'tool key'", &out), 0) << out;
  EXPECT_NE(out.find("TEXTURE/\t0\t0\tdirectory\n"), std::string::npos) << out;
  EXPECT_NE(out.find("TEXTURE/TitleLogo.png\t3000\t3000\tplain\n"), std::string::npos) << out;
  EXPECT_NE(out.find("empty.txt\t0\t0\tplain\n"), std::string::npos) << out;
  EXPECT_NE(out.find("SE/get.wav\t20000\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\tlz+huffman\n"), std::string::npos) << out;
  EXPECT_NE(out.find(Utf8(u"ソ表/能.txt") + "\t300\t"), std::string::npos) << out;
  for (const fixture::File& f : files) EXPECT_NE(out.find(Utf8(f.path)), std::string::npos) << Utf8(f.path);
}

TEST_F(ListExtract, ExtractsTheTreeAsPacked) {
  std::string out;
  fs::path folder = root / "out";
  ASSERT_EQ(RunTool("extract " + archive + " " + folder.string() + " --key 'tool key'", &out), 0) << out;
  for (const fixture::File& f : files) {
    fs::path path = folder / fs::u8path(Utf8(f.path));
    if (f.dir) {
      EXPECT_TRUE(fs::is_directory(path)) << path;
    } else {
      EXPECT_EQ(Load(path), f.data) << path;
    }
  }
}

TEST_F(ListExtract, ADeepTreeListsInMemoryInProportionToTheArchive) {
  if (Sanitized) GTEST_SKIP() << "an address-space limit cannot hold a sanitized program";
  // 20,000 nested folders pack into a few hundred KB and pass the open's
  // checks; a listing that kept every path would hold 20,000 paths of up to
  // 40,000 bytes.
  std::u16string deep;
  for (int i = 0; i < 20000; i++) deep += u"d/";
  Bytes image = fixture::Build({{deep + u"f.txt", fixture::Text(10, 1)}}, "tool key");
  ASSERT_LT(image.size(), 1u << 20);
  std::string path = (root / "deep.bin").string();
  std::ofstream(path, std::ios::binary).write((const char*)image.data(), (std::streamsize)image.size());
  std::string out;
  EXPECT_EQ(RunTool("list " + path + " --key 'tool key' >/dev/null", &out, "ulimit -v 300000; "), 0);
}

TEST_F(ListExtract, FailuresSayWhyAndEndWithStatusOne) {
  Bytes image = Load(archive);
  // Cut inside the table block, past its beginning.
  std::string cut = (root / "cut.bin").string();
  std::ofstream(cut, std::ios::binary).write((const char*)image.data(), (std::streamsize)image.size() - 20);
  std::ofstream(root / "text.txt") << "not an archive at all";
  fs::create_directories(root / "folder.bin");
  // The archive itself, by a path longer than the reader's path holds.
  std::string longPath = root.string() + "/";
  while (longPath.size() < ArchivePathUnits) longPath += "./";
  longPath += "data.bin";
  struct Case {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"list " + archive + " --key 'other key'", "wrong key"},
      {"list " + cut + " --key 'tool key'", "is damaged"},
      {"list " + (root / "text.txt").string(), "is not an archive"},
      {"list " + (root / "missing.bin").string(), "cannot read"},
      {"list " + (root / "folder.bin").string(), "cannot read"},
      {"list " + archive + " --key '\xff'", "the key is not UTF-8 text"},
      {"list " + longPath + " --key 'tool key'", "cannot read '" + longPath + "': path too long"},
      {"extract " + archive + " " + (root / "x").string(), "wrong key"},
      {"extract " + archive + " " + (root / "x").string() + " --key 'tool\x82'", "the key is not UTF-8 text"},
      // Dropping the euro signs would leave the key "tool", or the empty one.
      {"list " + archive + " --key 'tool\xe2\x82\xac'", "the key holds a character that code page 932 lacks"},
      {"extract " + archive + " " + (root / "x").string() + " --key '\xe2\x82\xac\xe2\x82\xac'",
       "the key holds a character that code page 932 lacks"},
  };
  std::string out;
  for (const Case& c : cases) {
    EXPECT_EQ(RunTool(c.arguments, &out), 1) << c.arguments;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.arguments << ": " << out;
  }
  EXPECT_FALSE(fs::exists(root / "x"));
  EXPECT_EQ(RunTool("list", &out), 2);
  EXPECT_EQ(RunTool("extract " + archive, &out), 2);
}

TEST_F(ListExtract, AnArchivePathThatIsNotUtf8IsOpenedAsItsBytes) {
  std::string odd = (root / "d\xe9j\xe0.bin").string();  // Latin-1 bytes, no UTF-8
  fs::rename(archive, odd);
  std::string out;
  ASSERT_EQ(RunTool("list " + odd + " --key 'tool key'", &out), 0) << out;
  EXPECT_NE(out.find("SE/get.wav\t20000\t"), std::string::npos) << out;
  std::string folder = (root / "out\xff").string();
  ASSERT_EQ(RunTool("extract " + odd + " " + folder + " --key 'tool key'", &out), 0) << out;
  EXPECT_EQ(Load(folder + "/SE/get.wav"), fixture::FindFile(files, u"SE/get.wav")->data);
}

TEST_F(ListExtract, NamesThatWouldLeaveTheFolderAreRefused) {
  // An archive the writer would not make: the name AB patched into "..".
  Bytes image =
      fixture::Build({{u"AB/C.TXT", fixture::Text(10, 1)}}, nullptr, ArchiveFlagNoKey | ArchiveFlagRawTable);
  PatchName(&image, "AB", "..");
  std::string evil = (root / "evil.bin").string();
  Put(evil, image);
  std::string out;
  EXPECT_EQ(RunTool("extract " + evil + " " + (root / "in" / "deep").string() + " --key x", &out), 1) << out;
  EXPECT_NE(out.find("not a name"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(root / "in" / "C.TXT"));
}

// Extracting into a folder that already holds a link or a FIFO where the
// archive has a folder or a file: refused, naming it, with nothing written
// through it and no wait on the FIFO. A hard link in place of a file is
// replaced by a new file. The folder named on the command line may itself
// be reached through links.
TEST_F(ListExtract, WhatIsAlreadyInTheFolderLeadsNoWriteElsewhere) {
  int reader = -1;  // the read end of the FIFO that has one
  struct Case {
    const char* what;
    const char* folder;  // as named to the tool, in the case's own folder
    std::function<void(const fs::path& at)> plant;
    int status;
    const char* refused;  // refused: the path named in the message, in the case's folder
    const char* says;     // refused: the message, "<says> '<path>': <why>"
    const char* why;
    const char* lands;  // extracted: where the files land, in the case's folder
  } cases[] = {
      {"a link in place of a folder", "out",
       [](const fs::path& at) {
         fs::create_directories(at / "out");
         fs::create_directory_symlink(at / "elsewhere", at / "out" / "SE");
       },
       1, "out/SE", "cannot make folder", "it is a symbolic link, which is not followed", nullptr},
      {"a link in place of a file", "out",
       [](const fs::path& at) {
         fs::create_directories(at / "out" / "SE");
         fs::create_symlink(at / "elsewhere" / "keep.txt", at / "out" / "SE" / "get.wav");
       },
       1, "out/SE/get.wav", "cannot write", "it is a symbolic link, which is not followed", nullptr},
      {"a dangling link in place of a file", "out",
       [](const fs::path& at) {
         fs::create_directories(at / "out" / "SE");
         fs::create_symlink(at / "elsewhere" / "new.wav", at / "out" / "SE" / "get.wav");
       },
       1, "out/SE/get.wav", "cannot write", "it is a symbolic link, which is not followed", nullptr},
      {"a FIFO with a reader in place of a file", "out",
       [&reader](const fs::path& at) {
         fs::create_directories(at / "out" / "SE");
         ASSERT_EQ(mkfifo((at / "out" / "SE" / "get.wav").c_str(), 0666), 0);
         reader = open((at / "out" / "SE" / "get.wav").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         ASSERT_GE(reader, 0);
       },
       1, "out/SE/get.wav", "cannot write", "it is not a regular file", nullptr},
      {"a FIFO without a reader in place of a file", "out",
       [](const fs::path& at) {
         fs::create_directories(at / "out" / "SE");
         ASSERT_EQ(mkfifo((at / "out" / "SE" / "get.wav").c_str(), 0666), 0);
       },
       1, "out/SE/get.wav", "cannot write", "it is not a regular file", nullptr},
      {"a hard link to a file outside in place of a file", "out",
       [](const fs::path& at) {
         fs::create_directories(at / "out" / "SE");
         fs::create_hard_link(at / "elsewhere" / "keep.txt", at / "out" / "SE" / "get.wav");
       },
       0, nullptr, nullptr, nullptr, "out"},
      {"the named folder is a link to one", "link",
       [](const fs::path& at) {
         fs::create_directories(at / "real");
         fs::create_directory_symlink(at / "real", at / "link");
       },
       0, nullptr, nullptr, nullptr, "real"},
      {"the named folder lies under a link", "link/new",
       [](const fs::path& at) {
         fs::create_directories(at / "real");
         fs::create_directory_symlink(at / "real", at / "link");
       },
       0, nullptr, nullptr, nullptr, "real/new"},
  };
  int index = 0;
  for (const Case& c : cases) {
    fs::path at = root / ("case" + std::to_string(index++));
    fs::create_directories(at / "elsewhere");
    std::ofstream(at / "elsewhere" / "keep.txt") << "keep";
    reader = -1;
    c.plant(at);
    std::string out;
    EXPECT_EQ(RunTool("extract " + archive + " " + (at / c.folder).string() + " --key 'tool key'", &out),
              c.status)
        << c.what << ": " << out;
    if (c.refused != nullptr) {
      std::string message =
          std::string("zumbelo-archive: ") + c.says + " '" + (at / c.refused).string() + "': " + c.why + "\n";
      EXPECT_NE(out.find(message), std::string::npos) << c.what << ": " << out;
    } else {
      for (const fixture::File& f : files) {
        if (f.dir) continue;
        fs::path path = at / c.lands / fs::u8path(Utf8(f.path));
        EXPECT_EQ(Load(path), f.data) << c.what << ": " << path;
      }
    }
    if (reader >= 0) {
      char byte;
      EXPECT_LE(read(reader, &byte, 1), 0) << c.what << ": nothing written into the FIFO";
      close(reader);
    }
    // Nothing outside the folder is written, made or emptied.
    std::vector<fs::path> elsewhere;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(at / "elsewhere"))
      elsewhere.push_back(e.path());
    EXPECT_EQ(elsewhere, std::vector<fs::path>{at / "elsewhere" / "keep.txt"}) << c.what;
    EXPECT_EQ(Load(at / "elsewhere" / "keep.txt"), (Bytes{'k', 'e', 'e', 'p'})) << c.what;
  }
}

TEST_F(ListExtract, ListedNamesEscapeControlCharactersAndBackslashes) {
  // A backslash is a separator to the writer, so it is patched in.
  Bytes image = fixture::Build({{u"tab\there", {}},
                                {u"new\nline\r", {}},
                                {u"bell\x01\x7f", {}, 1},
                                {u"BACK_SLASH__X", {}},
                                {u"ｱ\t.txt", {}}},
                               nullptr, ArchiveFlagNoKey | ArchiveFlagRawTable);
  PatchName(&image, "BACK_SLASH__X", "BACK\\SLASH\\\\X");
  std::string path = (root / "odd.bin").string();
  Put(path, image);
  std::string out;
  ASSERT_EQ(RunTool("list " + path, &out), 0) << out;
  for (const char* line : {"tab\\there\t0\t0\tplain\n", "new\\nline\\x0d\t0\t0\tplain\n",
                           "bell\\x01\\x7f/\t0\t0\tdirectory\n", "BACK\\\\SLASH\\\\\\\\X\t0\t0\tplain\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;
  EXPECT_NE(out.find(Utf8(u"ｱ") + "\\t.txt\t"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
}

// The names and paths in messages are written as the listing writes them:
// no byte below 0x20 but the line end reaches the terminal (the listing
// itself, with its tabs, goes elsewhere).
TEST_F(ListExtract, MessagesEscapeNamesAndPaths) {
  const uint32_t raw = ArchiveFlagNoKey | ArchiveFlagRawTable;
  // An entry named x/ + ESC [31m in a folder named ESC [2J, which the writer
  // would not make: its '/' is a separator to it, so the name is patched in.
  Bytes slash = fixture::Build({{u"\x1b[2J/XY\x1b[31M", fixture::Text(10, 1)}}, nullptr, raw);
  PatchName(&slash, "XY\x1b[31M", "x/\x1b[31m");
  std::string slashed = (root / "slash.bin").string();
  Put(slashed, slash);
  // Two entries of one name that holds an ESC.
  Bytes twice =
      fixture::Build({{u"\x1b[1", fixture::Text(10, 1)}, {u"\x1b[2", fixture::Text(10, 2)}}, nullptr, raw);
  PatchName(&twice, "\x1b[2", "\x1b[1");
  std::string doubled = (root / "twice.bin").string();
  Put(doubled, twice);
  // A folder to extract into whose name holds a newline and an ESC, with a
  // FIFO in the way of a file.
  std::string odd = (root / "out\n\x1b[31m").string();
  fs::create_directories(odd + "/SE");
  ASSERT_EQ(mkfifo((odd + "/SE/get.wav").c_str(), 0666), 0);
  std::string notArchive = (root / "not\n\x1b[31m.bin").string();
  std::ofstream(notArchive) << "not an archive at all";
  std::string shownRoot = root.string();  // a temporary folder's name holds no control byte
  struct Case {
    std::string arguments;
    int status;
    std::string says;
  } cases[] = {
      {"list " + slashed + " >/dev/null", 1,
       "entry named 'x/\\x1b[31m' under '\\x1b[2J/', which is not a name\n"},
      {"extract " + slashed + " " + (root / "x").string(), 1,
       "entry named 'x/\\x1b[31m' under '\\x1b[2J/', which is not a name\n"},
      {"extract " + doubled + " " + (root / "y").string(), 1,
       "the entries '\\x1b[1' (line 1 of the listing) and '\\x1b[1' (line 2 of the listing) of the archive "
       "both reach '" +
           shownRoot + "/y/\\x1b[1'\n"},
      {"extract " + archive + " " + Quoted(odd) + " --key 'tool key'", 1,
       "cannot write '" + shownRoot + "/out\\n\\x1b[31m/SE/get.wav': it is not a regular file\n"},
      {"list " + Quoted(notArchive) + " >/dev/null", 1,
       "'" + shownRoot + "/not\\n\\x1b[31m.bin' is not an archive\n"},
      {"extract " + archive + " " + Quoted(root.string() + "/in\x1b[2J") + " --key 'tool key'", 0,
       "into " + shownRoot + "/in\\x1b[2J\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunTool(c.arguments, &out), c.status) << c.arguments << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.arguments << ": " << out;
    EXPECT_EQ(ControlByteIn(out), "none") << c.arguments << ": " << out;
  }
}

TEST_F(ListExtract, AListingThatCannotBeWrittenWholeEndsWithStatusOne) {
  // A listing far longer than the output's buffer, so a limit cuts it short.
  std::string path = (root / "many.bin").string();
  Put(path, fixture::Build(Numbered("many/file%04d.txt", 2000, 0), "tool key"));
  std::string listing = (root / "listing.txt").string();
  struct Case {
    const char* what;
    std::string command, prefix;
    const char* says;
  } cases[] = {
      {"a full device", "list " + archive + " --key 'tool key' >/dev/full", "",
       "cannot write the listing: No space left on device"},
      // Past the file size limit a write fails (the signal it would raise is
      // ignored) after the first buffers went out.
      {"a limit reached mid-way", "list " + path + " --key 'tool key' >" + listing,
       "trap '' XFSZ; ulimit -f 16; ", "cannot write the listing: File too large"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunTool(c.command, &out, c.prefix), 1) << c.what << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
  }
  EXPECT_GT(fs::file_size(listing), 0u) << "the listing began";
}

TEST_F(ListExtract, AnArchiveThatMayNotBeReadSaysWhy) {
  ASSERT_EQ(chmod(archive.c_str(), 0), 0);
  ASSERT_EQ(chmod(root.c_str(), 0711), 0);  // nobody passes through to it
  std::string out;
  EXPECT_EQ(RunTool("list " + archive + " --key 'tool key'", &out, AsPlayer()), 1) << out;
  EXPECT_NE(out.find("cannot read '" + archive + "': Permission denied"), std::string::npos) << out;
}

TEST_F(ListExtract, AnEntryTooLargeForMemorySaysSo) {
  if (Sanitized) GTEST_SKIP() << "an address-space limit cannot hold a sanitized program";
  // 160 MiB of one byte code into a few KiB; decoding it needs them whole.
  std::string path = (root / "large.bin").string();
  Put(path, fixture::Build({{u"large.dat", Bytes(160u << 20, 'z')}, {u"small.txt", fixture::Text(10, 1)}},
                           "tool key"));
  std::string out;
  EXPECT_EQ(RunTool("extract " + path + " " + (root / "out").string() + " --key 'tool key'", &out,
                    "ulimit -v 120000; "),
            1);
  EXPECT_NE(out.find("cannot read 'large.dat' from the archive: out of memory"), std::string::npos) << out;
}

// Two entries that reach one file or folder are refused, naming both; the
// one written first is left as it is. A name the code page cannot decode
// whole is refused before anything is written.
TEST_F(ListExtract, EntriesThatWouldMeetAreRefused) {
  Bytes first = fixture::Text(100, 1), second = fixture::Text(100, 2);
  struct Case {
    const char* what;
    std::vector<fixture::File> files;
    std::string from, to;  // a name patched into another
    std::string says;
  } cases[] = {
      // Two names that show alike are told apart by their lines of the
      // listing and, where they differ, their bytes.
      {"two root entries named A",
       {{u"A", first}, {u"B", second}},
       "B",
       "A",
       "the entries 'A' (line 1 of the listing) and 'A' (line 2 of the listing) of the archive both reach '"},
      {"a file and a folder of one name",
       {{u"A", first}, {u"A/B", second}},
       "",
       "",
       "the entries 'A' and 'A/' of the archive both reach '"},
      // Code page 932 has two forms of some characters.
      {"two byte forms of one character",
       {{u"≒", first}, {u"ア", second}},
       "\x83\x41",
       "\x87\x90",
       "the entries '≒' (line 1 of the listing, stored as \\x81\\xe0) and '≒' (line 2 of the listing, stored "
       "as \\x87\\x90) of the archive both reach '"},
      {"a byte the code page cannot decode",
       {{u"A", first}, {u"AB", second}},
       "AB",
       "A\x80",
       "entry named 'A\\x80' under '', which code page 932 cannot decode whole"},
  };
  int index = 0;
  for (const Case& c : cases) {
    Bytes image = fixture::Build(c.files, nullptr, ArchiveFlagNoKey | ArchiveFlagRawTable);
    if (!c.from.empty()) PatchName(&image, c.from, c.to);
    std::string path = (root / ("clash" + std::to_string(index) + ".bin")).string();
    fs::path folder = root / ("clash" + std::to_string(index++));
    Put(path, image);
    std::string out;
    EXPECT_EQ(RunTool("extract " + path + " " + folder.string(), &out), 1) << c.what << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(out.find("extracted"), std::string::npos) << c.what << ": " << out;
    if (c.says.rfind("the entries", 0) == 0) {
      fs::path written = folder / fs::u8path(Utf8(c.files[0].path));
      EXPECT_NE(out.find(c.says + written.string() + "'"), std::string::npos) << c.what << ": " << out;
      EXPECT_EQ(Load(written), first) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(folder)) << c.what;
    }
  }
}

// One rule in every code page: a name that the archive's code page cannot
// decode whole is listed by its bytes, and extract refuses it before
// anything is written.
TEST_F(ListExtract, NamesTheCodePageCannotDecodeAreListedByTheirBytesAndNotExtracted) {
  struct Case {
    const char* what;
    uint32_t codePage;
    std::string from, to;  // a name patched into another
    std::vector<std::string> listed;
  } cases[] = {
      {"a byte that is no UTF-8", 65001, "AB", "A\xff", {"A\\xff\t10\t"}},
      {"an overlong '.'", 65001, "AB", "\xc0\xae", {"\\xc0\\xae\t10\t"}},
      {"an encoded surrogate", 65001, "ABC", "\xed\xa0\x80", {"\\xed\\xa0\\x80\t10\t"}},
      {"a sequence cut short", 65001, "ABC", "A\xe3\x83", {"A\\xe3\\x83\t10\t"}},
      {"a value above U+10FFFF", 65001, "ABCD", "\xf4\x90\x80\x80", {"\\xf4\\x90\\x80\\x80\t10\t"}},
      {"a folder's name",
       65001,
       "DIR",
       "D\xff\xfe",
       {"D\\xff\\xfe/\t0\t0\tdirectory\n", "D\\xff\\xfe/x.txt\t10\t"}},
      {"a byte code page 932 lacks", 932, "AB", "A\x80", {"A\\x80\t10\t"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    std::u16string from(c.from.begin(), c.from.end());
    std::vector<fixture::File> entries = {{u"ok.txt", fixture::Text(10, 1)}};
    if (c.from == "DIR") {
      entries.push_back({from + u"/x.txt", fixture::Text(10, 2)});
    } else {
      entries.push_back({from, fixture::Text(10, 2)});
    }
    Bytes image = fixture::Build(entries, nullptr, ArchiveFlagNoKey | ArchiveFlagRawTable, 255, c.codePage);
    PatchName(&image, c.from, c.to);
    std::string path = (root / ("undecoded" + std::to_string(index) + ".bin")).string();
    fs::path folder = root / ("undecoded" + std::to_string(index++));
    Put(path, image);
    std::string out;
    EXPECT_EQ(RunTool("list " + path, &out), 0) << c.what << ": " << out;
    for (const std::string& line : c.listed)
      EXPECT_NE(out.find(line), std::string::npos) << c.what << ": " << out;
    EXPECT_NE(out.find("ok.txt\t10\t"), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(RunTool("extract " + path + " " + folder.string(), &out), 1) << c.what << ": " << out;
    std::string says = "entry named '" + c.listed[0].substr(0, c.listed[0].find_first_of("/\t")) +
                       "' under '', which code page " + std::to_string(c.codePage) + " cannot decode whole\n";
    EXPECT_NE(out.find(says), std::string::npos) << c.what << ": " << out;
    EXPECT_FALSE(fs::exists(folder)) << c.what;
  }
}

// Names of UTF-8 archives that decode, of every length of character, are
// listed and extracted as they are.
TEST_F(ListExtract, AUtf8ArchiveKeepsItsNamesAsTheyAre) {
  std::vector<fixture::File> entries = {{u"\U0001F600/\u732B.txt", fixture::Text(10, 1)},
                                        {u"caf\u00E9 \U0010FFFF", fixture::Text(20, 2)},
                                        {u"\u30CD\u30B3", fixture::Text(30, 3)}};
  std::string path = (root / "utf8.bin").string();
  Put(path, fixture::Build(entries, "tool key", 0, 255, 65001));
  std::string out;
  ASSERT_EQ(RunTool("list " + path + " --key 'tool key'", &out), 0) << out;
  for (const char* line : {"\xF0\x9F\x98\x80/\t0\t0\tdirectory\n", "\xF0\x9F\x98\x80/\xE7\x8C\xAB.txt\t10\t",
                           "caf\xC3\xA9 \xF4\x8F\xBF\xBF\t20\t", "\xE3\x83\x8D\xE3\x82\xB3\t30\t"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;
  fs::path folder = root / "out";
  ASSERT_EQ(RunTool("extract " + path + " " + folder.string() + " --key 'tool key'", &out), 0) << out;
  for (const fixture::File& f : entries)
    EXPECT_EQ(Load(folder / fs::u8path(Utf8(f.path))), f.data) << Utf8(f.path);
}

// A folder inside the target swapped for a link to another folder while
// extract writes into it: nothing lands in the other folder, and the tool
// either writes every file inside the target or says it could not.
TEST_F(ListExtract, AFolderSwappedForALinkWhileExtractRunsLeadsNoWriteElsewhere) {
  const int count = 5000;
  std::string path = (root / "many.bin").string();
  Put(path, fixture::Build(Numbered("D/f%05d", count, 20), "tool key"));
  fs::path out = root / "out", elsewhere = root / "elsewhere", log = root / "tool.txt";
  fs::create_directories(elsewhere);
  fs::create_directories(out);
  fs::create_directory_symlink(elsewhere, out / "L");

  std::string tool = BinaryDir() + "/tools/archive/zumbelo-archive";
  std::vector<std::string> arguments = {tool, "extract", path, out.string(), "--key", "tool key"};
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Once 100 files exist in out/D it trades places with the link out/L.
  int status = 0, ended = 0, swapped = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!swapped && !ended && std::chrono::steady_clock::now() < deadline) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    int files = 0;
    if (DIR* dir = opendir((out / "D").c_str())) {
      while (files < 100 + 2 && readdir(dir) != nullptr) files++;
      closedir(dir);
    }
    if (!ended && files >= 100 + 2)  // "." and ".." too
      swapped = renameat2(AT_FDCWD, (out / "D").c_str(), AT_FDCWD, (out / "L").c_str(), RENAME_EXCHANGE) == 0;
  }
  if (!ended) {
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  ASSERT_TRUE(swapped) << "extract ended before the swap";
  std::ifstream in(log);
  std::string said((std::istreambuf_iterator<char>(in)), {});

  EXPECT_TRUE(fs::is_empty(elsewhere)) << said;
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 0) {
    // Every file in the target, in the folder that was D.
    int files = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out))
      files += e.is_regular_file() && !e.is_symlink();
    EXPECT_EQ(files, count) << said;
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_EQ(said.find("extracted"), std::string::npos) << said;
  }
}

}  // namespace
