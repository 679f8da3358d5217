// The packer program: a packed folder reads back whole under the game's key
// string or the one given, and every error ends with a message (its paths
// escaped as the listing escapes names), status 1 and no half-written
// archive.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "tests/archive/read_back.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/archive/archive_tool.h"

namespace {

namespace fs = std::filesystem;
using readback::Bytes;

// The game's key string as the build configured it.
std::string ConfiguredKey() {
  std::ifstream cache(BinaryDir() + "/CMakeCache.txt");
  std::string line, prefix = "ZUMBELO_KEY_STRING:STRING=";
  while (std::getline(cache, line)) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return "";
}

void Put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class Packer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MakeTempFolder(&folder, "packer"), 0);
    root = folder.path;
    std::string text;
    for (int i = 0; i < 400; i++) text += "falling pair " + std::to_string(i % 17) + "\n";
    Put(root / "data/se/spout.wav", text);
    Put(root / "data/texture/titlelogo.png", "\x89PNG not really");
    Put(root / "data/readme.txt", "hello");
    Put(root / "data/empty.dat", "");
    fs::create_directories(root / "data/nothing");
  }
  void ExpectContents(const fs::path& archive, const std::string& key) {
    readback::Archive a;
    a.image = Load(archive);
    readback::Read(a, key.c_str());
    ASSERT_EQ(a.files.size(), 4u);
    EXPECT_TRUE(a.files["se/spout.wav"] == Load(root / "data/se/spout.wav"));
    EXPECT_TRUE(a.files["texture/titlelogo.png"] == Load(root / "data/texture/titlelogo.png"));
    EXPECT_TRUE(a.files["readme.txt"] == Bytes({'h', 'e', 'l', 'l', 'o'}));
    EXPECT_TRUE(a.files["empty.dat"].empty());
    EXPECT_NE(std::find(a.dirs.begin(), a.dirs.end(), "nothing"), a.dirs.end());
  }

  TempFolder folder;  // removed after each case
  fs::path root;
};

TEST_F(Packer, PacksTheFolderUnderTheGamesKeyOrTheOneGiven) {
  std::string out;
  fs::path archive = root / "data.bin";
  ASSERT_EQ(RunTool("pack " + (root / "data").string() + " " + archive.string(), &out), 0) << out;
  ASSERT_FALSE(ConfiguredKey().empty());
  ExpectContents(archive, ConfiguredKey());

  ASSERT_EQ(RunTool("pack " + (root / "data").string() + " " + archive.string() + " --key abc", &out), 0)
      << out;
  ExpectContents(archive, "abc");
  // The key is converted to code page 932, as the game's setting is.
  ASSERT_EQ(RunTool("pack --key \xe9\x8d\xb5X " + (root / "data").string() + " " + archive.string(), &out), 0)
      << out;
  ExpectContents(archive,
                 "\x8c\xae"
                 "X");
  // An older archive inside the folder is not packed into the new one.
  ASSERT_EQ(RunTool("pack " + (root / "data").string() + " " + (root / "data/old.bin").string(), &out), 0)
      << out;
  ASSERT_EQ(RunTool("pack " + (root / "data").string() + " " + (root / "data/old.bin").string(), &out), 0)
      << out;
  readback::Archive a;
  a.image = Load(root / "data/old.bin");
  readback::Read(a, ConfiguredKey().c_str());
  EXPECT_EQ(a.files.count("old.bin"), 0u);
}

TEST_F(Packer, ErrorsLeaveNoHalfWrittenArchive) {
  std::string out;
  fs::path archive = root / "out/data.bin";
  fs::create_directories(archive.parent_path());
  ASSERT_EQ(RunTool("pack " + (root / "data").string() + " " + archive.string(), &out), 0) << out;
  Bytes before = Load(archive);

  EXPECT_EQ(RunTool("pack " + (root / "missing").string() + " " + archive.string(), &out), 1);
  EXPECT_NE(out.find("cannot read folder"), std::string::npos) << out;
  Put(root / "data/bad\xf0\x9f\x98\x80.txt", "x");  // a character code page 932 lacks
  EXPECT_EQ(RunTool("pack " + (root / "data").string() + " " + archive.string(), &out), 1);
  EXPECT_NE(out.find("code page 932"), std::string::npos) << out;
  EXPECT_TRUE(Load(archive) == before);
  EXPECT_EQ(std::distance(fs::directory_iterator(archive.parent_path()), {}), 1)
      << "no temporary file is left";
  fs::remove(root / "data/bad\xf0\x9f\x98\x80.txt");
  // A key that would lose a character (code page 932 has no euro sign).
  EXPECT_EQ(
      RunTool("pack " + (root / "data").string() + " " + archive.string() + " --key 'pass\xe2\x82\xacword'",
              &out),
      1);
  EXPECT_NE(out.find("the key holds a character that code page 932 lacks"), std::string::npos) << out;
  EXPECT_TRUE(Load(archive) == before);
  EXPECT_EQ(RunTool("pack " + (root / "data").string(), &out), 2);
  EXPECT_NE(out.find("usage"), std::string::npos) << out;
}

TEST_F(Packer, NamesThatCannotBePackedAreRefusedWithWhatIsWrong) {
  std::string data = (root / "data").string(), archive = (root / "data.bin").string();
  struct Case {
    const char* name;               // put into the folder
    std::vector<std::string> says;  // the message holds each
  } cases[] = {
      // Would turn into a folder a; the message doubles it, as the listing does.
      {"se/a\\b.wav", {"se/a\\\\b.wav", "backslash"}},
      {"README.txt", {"README.txt", "readme.txt", "case"}},  // clashes with readme.txt
      {"Se/x.wav", {"data/Se", "data/se", "case"}},          // a folder clashing with se
  };
  for (const Case& c : cases) {
    Put(root / "data" / c.name, "x");
    std::string out;
    EXPECT_EQ(RunTool("pack " + data + " " + archive, &out), 1) << c.name;
    for (const std::string& part : c.says)
      EXPECT_NE(out.find(part), std::string::npos) << c.name << ": " << out;
    EXPECT_FALSE(fs::exists(archive)) << c.name;
    fs::remove_all(root / "data" / fs::path(c.name).begin()->string());
    if (std::string(c.name).rfind("se/", 0) == 0) Put(root / "data/se/spout.wav", "restored");
  }
}

// Paths in messages are written as the listing writes names: a newline or
// an ESC in a name shows as \n or \x1b, and no byte below 0x20 but the
// line end reaches the terminal.
TEST_F(Packer, MessagesEscapeThePathsTheyName) {
  const fs::path data = root / "data";
  const std::string at = root.string(), archive = at + "/data.bin";
  struct Case {
    const char* what;
    std::function<void()> plant;  // what is put in place; data's own files are kept
    std::string folder, archive;
    int status;
    std::string says;
  } cases[] = {
      {"a link", [&] { fs::create_symlink(root / "elsewhere", data / "li\nnk"); }, data.string(), archive, 1,
       "'" + at + "/data/li\\nnk' is a symbolic link"},
      {"a name that is no UTF-8", [&] { Put(data / "bad\x1b[31m\xff", "x"); }, data.string(), archive, 1,
       "the name of '" + at + "/data/bad\\x1b[31m\xff' is not UTF-8 text"},
      {"names that differ in case",
       [&] {
         Put(data / "READ\nME.TXT", "x");
         Put(data / "read\nme.txt", "y");
       },
       data.string(), archive, 1,
       "cannot pack '" + at + "/data/read\\nme.txt': its name differs from '" + at +
           "/data/READ\\nME.TXT' only in the case"},
      {"a folder that is not there", [] {}, at + "/miss\ning", archive, 1,
       "cannot read folder '" + at + "/miss\\ning': No such file or directory"},
      {"an archive in a folder that is not there", [] {}, data.string(), at + "/no\nwhere/data.bin", 1,
       "cannot write '" + at + "/no\\nwhere/data.bin': No such file or directory"},
      {"an archive name that holds a FIFO", [&] { ASSERT_EQ(mkfifo((at + "/fi\nfo.bin").c_str(), 0644), 0); },
       data.string(), at + "/fi\nfo.bin", 1, "cannot write '" + at + "/fi\\nfo.bin': not a regular file"},
      {"an archive packed", [] {}, data.string(), at + "/ok\x1b[2J.bin", 0,
       "packed 4 files into " + at + "/ok\\x1b[2J.bin\n"},
  };
  const std::set<fs::path> kept(fs::directory_iterator(data), {});
  for (const Case& c : cases) {
    c.plant();
    std::string out;
    EXPECT_EQ(RunTool("pack '" + c.folder + "' '" + c.archive + "'", &out), c.status)
        << c.what << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(ControlByteIn(out), "none") << c.what << ": " << out;
    for (const fs::directory_entry& e : fs::directory_iterator(data))
      if (kept.count(e.path()) == 0) fs::remove(e.path());
  }
}

TEST_F(Packer, SymbolicLinksAreRefusedAndNeverFollowed) {
  std::string data = (root / "data").string(), archive = (root / "data.bin").string();
  std::string out;
  // A link to a file outside, and a link back up the tree (a loop).
  Put(root / "outside.txt", "secret");
  fs::create_symlink(root / "outside.txt", root / "data/texture/link.png");
  EXPECT_EQ(RunTool("pack " + data + " " + archive, &out), 1);
  EXPECT_NE(out.find("link.png' is a symbolic link"), std::string::npos) << out;
  fs::remove(root / "data/texture/link.png");
  fs::create_directory_symlink(root / "data", root / "data/se/loop");
  EXPECT_EQ(RunTool("pack " + data + " " + archive, &out), 1);
  EXPECT_NE(out.find("loop' is a symbolic link"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(archive));
  // The folder named on the command line may itself be a link.
  fs::remove(root / "data/se/loop");
  fs::create_directory_symlink(root / "data", root / "via");
  ASSERT_EQ(RunTool("pack " + (root / "via").string() + " " + archive, &out), 0) << out;
  ExpectContents(archive, ConfiguredKey());
}

TEST_F(Packer, TheArchiveTakesTheModeOfANewFile) {
  std::string data = (root / "data").string(), archive = (root / "data.bin").string();
  std::string out;
  for (auto [umask, mode] : {std::pair<const char*, unsigned>{"027", 0640}, {"0", 0666}, {"022", 0644}}) {
    ASSERT_EQ(RunTool("pack " + data + " " + archive, &out, std::string("umask ") + umask + "; "), 0) << out;
    struct stat st;
    ASSERT_EQ(stat(archive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode) << "umask " << umask;
  }
}

// An archive whose name takes nearly all or all of the 255 bytes a name may
// have is written: the file it is first written to has a short name.
TEST_F(Packer, AnArchiveOfALongNameIsWritten) {
  for (size_t length : {243, 255}) {
    const std::string name = std::string(length - 4, 'a') + ".bin";
    fs::path folder = root / ("out" + std::to_string(length)), archive = folder / name;
    fs::create_directories(folder);
    std::string out;
    ASSERT_EQ(RunTool("pack " + (root / "data").string() + " " + archive.string(), &out), 0) << length << out;
    ExpectContents(archive, ConfiguredKey());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1)
        << length << ": no temporary file is left";
  }
}

TEST_F(Packer, MemoryThatRunsShortEndsWithAMessage) {
  if (Sanitized) GTEST_SKIP() << "an address-space limit cannot hold a sanitized program";
  // A sparse file of 1 GiB takes no disk space and more memory than the
  // limit leaves.
  fs::path big = root / "data/big.bin";
  std::ofstream(big).close();
  fs::resize_file(big, 1ull << 30);
  std::string out;
  EXPECT_EQ(RunTool("pack " + (root / "data").string() + " " + (root / "data.bin").string(), &out,
                    "ulimit -v 400000; "),
            1);
  EXPECT_NE(out.find("out of memory"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(root / "data.bin"));
}

// A file is read when its turn to be coded comes: one that cannot be read
// then ends the pack with its reason, and the old archive stays as it was
// with nothing left beside it.
TEST_F(Packer, AFileThatCannotBeReadSaysWhyAndLeavesTheOldArchive) {
  std::string data = (root / "data").string();
  fs::path folder = root / "out", archive = folder / "data.bin";
  fs::create_directories(folder);
  std::string out;
  ASSERT_EQ(RunTool("pack " + data + " " + archive.string(), &out), 0) << out;
  Bytes before = Load(archive);
  // As nobody when the tests run as root, who reads past permission bits;
  // nobody may pass through the folder and write where the archive goes.
  std::string player = geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  ASSERT_EQ(chmod(root.c_str(), 0711), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  fs::path locked = root / "data/se/spout.wav";
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  EXPECT_EQ(RunTool("pack " + data + " " + archive.string(), &out, player), 1);
  std::string says = "zumbelo-archive: cannot read file '" + locked.string() + "': Permission denied\n";
  EXPECT_NE(out.find(says), std::string::npos) << says << " in " << out;
  EXPECT_TRUE(Load(archive) == before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "no temporary file is left";
}

// A write that fails says why, as the system gives it.
TEST_F(Packer, AnArchiveThatCannotBeWrittenSaysWhy) {
  std::string data = (root / "data").string();
  fs::create_directories(root / "in-the-way.bin");
  fs::create_directories(root / "locked");
  fs::permissions(root / "locked", fs::perms(0555));
  ASSERT_EQ(chmod(root.c_str(), 0711), 0);  // nobody passes through
  // As nobody when the tests run as root, who writes past permission bits.
  std::string player = geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  struct Case {
    fs::path archive;
    std::string prefix;
    const char* why;
  } cases[] = {
      {root / "nowhere/data.bin", "", "No such file or directory"},
      {root / "locked/data.bin", player, "Permission denied"},
      // A file size limit stands for a full disk (the signal it would raise
      // is ignored).
      {root / "data.bin", "trap '' XFSZ; ulimit -f 0; ", "File too large"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunTool("pack " + data + " " + c.archive.string(), &out, c.prefix), 1) << c.why;
    std::string says = "zumbelo-archive: cannot write '" + c.archive.string() + "': " + c.why + "\n";
    EXPECT_NE(out.find(says), std::string::npos) << says << " in " << out;
  }
  EXPECT_FALSE(fs::exists(root / "data.bin"));
}

// What a name stands for, not following a link, and what it leads to.
struct Node {
  struct stat own, led;
};
Node NodeOf(const fs::path& path) {
  Node node{};
  lstat(path.c_str(), &node.own);
  stat(path.c_str(), &node.led);
  return node;
}
bool SameNode(const Node& a, const Node& b) {
  return a.own.st_ino == b.own.st_ino && a.own.st_mode == b.own.st_mode && a.led.st_ino == b.led.st_ino &&
         a.led.st_mode == b.led.st_mode && a.led.st_rdev == b.led.st_rdev;
}

// An archive name that holds a FIFO, a device, a socket or a folder, or a
// link to one, is refused with the reason and status 1 before anything is
// written: the node is what it was. A regular file of the name, or a link
// to one, is still replaced (the link itself, as the packer follows none).
TEST_F(Packer, AnArchiveNameThatIsNoRegularFileIsRefused) {
  const std::string data = (root / "data").string();
  const fs::path out = root / "out";
  fs::create_directories(out);
  Put(root / "kept.txt", "kept");
  enum Kind { Fifo, Device, Socket, Folder, Regular };
  struct Case {
    const char* what;
    Kind kind;
    bool linked;  // the name is a link to the node
  } cases[] = {
      {"a FIFO", Fifo, false},
      {"a device", Device, false},
      {"a socket", Socket, false},
      {"a folder", Folder, false},
      {"a link to a FIFO", Fifo, true},
      {"a link to a device", Device, true},
      {"a link to a socket", Socket, true},
      {"a regular file", Regular, false},
      {"a link to a regular file", Regular, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(out);
    fs::create_directories(out);
    const fs::path archive = out / "data.bin", node = c.linked ? out / "node" : archive;
    switch (c.kind) {
      case Fifo:
        ASSERT_EQ(mkfifo(node.c_str(), 0644), 0);
        break;
      case Device:
        // The null device's numbers; only root may make a device node, and
        // a container may refuse even root.
        if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
          std::cout << c.what << ": no device node can be made here (" << strerror(errno) << "): skipped\n";
          continue;
        }
        break;
      case Socket: {
        int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(node.string().size(), sizeof(address.sun_path));
        strcpy(address.sun_path, node.c_str());
        ASSERT_EQ(bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)), 0);
        close(listener);
        break;
      }
      case Folder:
        fs::create_directories(node / "inside");
        break;
      case Regular:
        Put(node, "old");
        break;
    }
    if (c.linked) fs::create_symlink(node, archive);
    const Node before = NodeOf(archive);
    std::string said;
    if (c.kind == Regular) {
      EXPECT_EQ(RunTool("pack " + data + " " + archive.string(), &said), 0) << c.what << ": " << said;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(archive))) << c.what;
      ExpectContents(archive, ConfiguredKey());
      EXPECT_EQ(Load(node), (c.linked ? Bytes{'o', 'l', 'd'} : Load(archive))) << c.what;
      continue;
    }
    EXPECT_EQ(RunTool("pack " + data + " " + archive.string(), &said), 1) << c.what << ": " << said;
    const std::string says = "zumbelo-archive: cannot write '" + archive.string() + "': not a regular file";
    EXPECT_NE(said.find(says), std::string::npos) << c.what << ": " << said;
    EXPECT_TRUE(SameNode(NodeOf(archive), before)) << c.what << ": the node is what it was";
    EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), c.linked ? 2 : 1)
        << c.what << ": no file is made";
  }
}

}  // namespace
