// The archive manager and router: which archive and which name inside each
// path is routed to, the router cache, reference counts, closing idle and
// all archives, and the library's start and end.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "routing_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using fixture::Bytes;
using routing::GameFolder;

struct RouteCase {
  const char* path;     // relative to the game folder, or "@" + the rest for an absolute one
  const char* archive;  // relative to the game folder; null = no archive serves it
  std::u16string inside;
};

class Router : public GameFolder {
 protected:
  // Moves the game into the folder sub of the game folder, made now: the
  // library ends and starts again there, so sub is the folder it saves.
  // With through given, it enters sub by that link beside it, made now.
  void MoveGameInto(const std::string& sub, const std::string& through = "") {
    std::filesystem::create_directories(root + "/" + sub);
    SysEnd();
    if (!through.empty()) {
      ASSERT_EQ(symlink(sub.c_str(), (root + "/" + through).c_str()), 0);
    }
    ASSERT_EQ(chdir((root + "/" + (through.empty() ? sub : through)).c_str()), 0);
    ASSERT_EQ(SysStart(), 0);
  }

  // Locates and releases; answers "archive|name inside" or "none".
  std::string Route(const std::string& given) {
    std::string path = given[0] == '@' ? root + "/" + given.substr(1) : given;
    std::u16string wide = routing::Wide(path);
    int slot = -99;
    char name[InsideNameBytes];
    memset(name, 0x7F, sizeof name);
    if (LocateArchive(wide.c_str(), &slot, name) != 0) {
      EXPECT_EQ(slot, -99) << "nothing is written on failure";
      return "none";
    }
    std::string archive = SlotPath(slot);
    if (archive.compare(0, root.size() + 1, root + "/") == 0) archive = archive.substr(root.size() + 1);
    EXPECT_EQ(ReleaseArchive(slot), 0);
    return archive + "|" + name;
  }
};

TEST_F(Router, RoutesEachPathToItsArchiveAndNameInside) {
  const RouteCase cases[] = {
      {"data/se/spout.wav", "data.bin", u"SE/SPOUT.WAV"},
      {"@data/se/spout.wav", "data.bin", u"SE/SPOUT.WAV"},
      {"./data/./se/spout.wav", "data.bin", u"SE/SPOUT.WAV"},
      {"data/texture/../se/spout.wav", "data.bin", u"SE/SPOUT.WAV"},
      {"Animal/../data/se/spout.wav", "data.bin", u"SE/SPOUT.WAV"},
      {"data//se///spout.wav", "data.bin", u"SE/SPOUT.WAV"},
      {"data/se/spout.wav/", "data.bin", u"SE/SPOUT.WAV"},
      {"data\\se\\spout.wav", "data.bin", u"SE/SPOUT.WAV"},
      {"data/Se/SPOUT.wav", "data.bin", u"SE/SPOUT.WAV"},
      {"data/ソ表/能.txt", "data.bin", u"ソ表/能.TXT"},
      {"data/missing.png", "data.bin", u"MISSING.PNG"},
      // A name inside that code page 932 cannot hold whole is no entry's:
      // dropping the emoji would serve TEN.BIN.
      {"data/te\U0001F600n.bin", nullptr, u""},
      // The case of a directory is the file system's: there is no Data.bin.
      {"Data/se/spout.wav", nullptr, u""},
      {"Animal/list.txt", nullptr, u""},
      // The last component is never tried as an archive.
      {"data", nullptr, u""},
      {"data.bin", nullptr, u""},
      {"broken/x.txt", nullptr, u""},
      {"outer/inner/a.txt", "outer.bin", u"INNER/A.TXT"},
      {"data2/x.png", nullptr, u""},
      {"/no/such/folder/x.png", nullptr, u""},
  };
  for (const RouteCase& c : cases) {
    std::string expected = c.archive ? std::string(c.archive) + "|" + fixture::Cp932(c.inside) : "none";
    EXPECT_EQ(Route(c.path), expected) << c.path;
  }
  // Every case again, now with the cache filled by the one before.
  for (const RouteCase& c : cases) {
    std::string expected = c.archive ? std::string(c.archive) + "|" + fixture::Cp932(c.inside) : "none";
    EXPECT_EQ(Route(c.path), expected) << c.path << " (second round)";
  }
}

TEST_F(Router, CacheServesLaterPathsWithoutProbingTheDisk) {
  int first = -1, second = -1;
  ASSERT_EQ(LocateArchive(u"data/se/spout.wav", &first, nullptr), 0);
  std::string cached;
  for (const char16_t* p = ArchiveManager.cachePath; *p; p++) cached += char(*p);
  EXPECT_EQ(cached, root + "/data.bin");
  EXPECT_EQ(ArchiveManager.cachePrefixBytes, int32_t((root.size() + 5) * 2));
  EXPECT_EQ(ArchiveManager.cacheSlot, first);
  // With the archive file gone from the disk the open archive still serves:
  // the fast path opens nothing.
  ASSERT_EQ(rename("data.bin", "moved.bin"), 0);
  ASSERT_EQ(LocateArchive(u"data/bgm/title.mp3", &second, nullptr), 0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(ArchiveManager.slots[first]->refCount, 2);
  // A path under no archive leaves the cache as it was.
  int none = -1;
  EXPECT_EQ(LocateArchive(u"Animal/list.txt", &none, nullptr), -1);
  EXPECT_EQ(ArchiveManager.cacheSlot, first);
  EXPECT_EQ(ReleaseArchive(first), 0);
  EXPECT_EQ(ReleaseArchive(first), 0);
  EXPECT_EQ(ReleaseArchive(first), -1) << "no reference left to drop";
  EXPECT_NE(ArchiveManager.slots[first], nullptr) << "an archive without references stays open";
  // Once closed, the cached archive cannot be opened again: the locate fails
  // without walking.
  CloseIdleArchives(0);
  EXPECT_EQ(LocateArchive(u"data/se/spout.wav", &none, nullptr), -1);
}

TEST_F(Router, AcquireSharesOneSlotPerArchiveFile) {
  std::u16string path = routing::Wide(root + "/data.bin");
  int a = AcquireArchive(path.c_str(), -1);
  ASSERT_GE(a, 0);
  EXPECT_EQ(AcquireArchive(path.c_str(), a), a);
  EXPECT_EQ(AcquireArchive(path.c_str(), (a + 1) % ArchiveSlotCount), a)
      << "a wrong hint falls back to the scan";
  EXPECT_EQ(AcquireArchive(path.c_str(), 999999), a);
  EXPECT_EQ(ArchiveManager.slots[a]->refCount, 4);
  EXPECT_EQ(ArchiveManager.archiveCount, 1);
  // Exactly as on disk: another case names another (missing) file.
  std::u16string other = routing::Wide(root + "/DATA.bin");
  EXPECT_EQ(AcquireArchive(other.c_str(), -1), -1);
  EXPECT_EQ(AcquireArchive(u"broken.bin", -1), -1);
  EXPECT_EQ(ArchiveManager.archiveCount, 1);
  for (int i = 0; i < 4; i++) EXPECT_EQ(ReleaseArchive(a), 0);
  EXPECT_EQ(ReleaseArchive(a), -1);
  EXPECT_EQ(ReleaseArchive(-1), -1);
  EXPECT_EQ(ReleaseArchive(ArchiveSlotCount), -1);
}

TEST_F(Router, CloseIdleClosesOnlyUnreferencedArchivesUnlessAll) {
  std::u16string data = routing::Wide(root + "/data.bin");
  std::u16string outer = routing::Wide(root + "/outer.bin");
  std::u16string inner = routing::Wide(root + "/outer/inner.bin");
  int a = AcquireArchive(data.c_str(), -1);
  int b = AcquireArchive(outer.c_str(), -1);
  int c = AcquireArchive(inner.c_str(), -1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  EXPECT_EQ(ArchiveManager.archiveCount, 3);
  ReleaseArchive(a);
  ReleaseArchive(c);
  CloseIdleArchives(0);
  EXPECT_EQ(ArchiveManager.archiveCount, 1);
  EXPECT_EQ(ArchiveManager.slots[a], nullptr);
  EXPECT_NE(ArchiveManager.slots[b], nullptr);
  EXPECT_EQ(ArchiveManager.slots[c], nullptr);
  // The next archive takes the lowest free slot.
  int again = AcquireArchive(data.c_str(), -1);
  EXPECT_EQ(again, a < c ? a : c);
  CloseIdleArchives(1);
  EXPECT_EQ(ArchiveManager.archiveCount, 0);
  for (int i = 0; i < ArchiveSlotCount; i++) ASSERT_EQ(ArchiveManager.slots[i], nullptr);
}

TEST_F(Router, DefaultExtensionAndTheKeyStringInEffect) {
  ArchiveExtension.length = 0;
  ArchiveExtension.text[0] = 0;
  routing::WriteArchive("pack.arc", {{u"x.txt", fixture::Text(50, 40)}});
  int slot = -1;
  ASSERT_EQ(LocateArchive(u"pack/x.txt", &slot, nullptr), 0);
  EXPECT_EQ(SlotPath(slot), root + "/pack.arc");
  ReleaseArchive(slot);
  EXPECT_EQ(LocateArchive(u"data/se/spout.wav", &slot, nullptr), -1) << "data.bin is not a candidate now";
  // An archive not open yet is opened with the key string set now: a wrong
  // one fails its open, so nothing serves the path.
  SetArchiveExtension(u"bin");
  SetArchiveKeyString(u"not the key");
  EXPECT_EQ(LocateArchive(u"outer/inner/a.txt", &slot, nullptr), -1);
}

// A game folder with a backslash in its name: the backslash is a byte of
// the name, never a separator, so its own data.bin serves, not back.bin of
// the folder above, which would serve a folder named back.
TEST_F(Router, ABackslashInTheWorkingFolderIsNoSeparator) {
  routing::WriteArchive("back\\slash/data.bin", {{u"a.txt", fixture::Text(50, 41)}});
  routing::WriteArchive("back.bin", {{u"slash/data/a.txt", fixture::Text(50, 42)}});
  ASSERT_EQ(chdir("back\\slash"), 0);
  EXPECT_EQ(Route("data/a.txt"), "back\\slash/data.bin|A.TXT");
  EXPECT_EQ(Route("data\\a.txt"), "back\\slash/data.bin|A.TXT");
}

TEST_F(Router, LongPathsAreTurnedAwayBeforeRouting) {
  // An absolute form of more than 1535 units does not fit the router's
  // buffers: no archive serves it and nothing is written past a buffer.
  std::string longPath = "data/";
  while (longPath.size() < 2000) longPath += "abcdefghij/";
  longPath += "x.png";
  int slot = -99;
  EXPECT_EQ(LocateArchive(routing::Wide(longPath).c_str(), &slot, nullptr), -1);
  EXPECT_EQ(slot, -99);
  // Just inside the bound: routed, the name inside whole.
  std::string fits = "data/";
  while (root.size() + 1 + fits.size() + 20 < RouterPathUnits - 1) fits += "q/";
  fits += "x.png";
  char name[InsideNameBytes];
  ASSERT_EQ(LocateArchive(routing::Wide(fits).c_str(), &slot, name), 0);
  std::string inside = fits.substr(5);
  for (char& ch : inside) ch = char(toupper(ch));
  EXPECT_EQ(std::string(name), inside);
  ReleaseArchive(slot);
}

// An archive path of more units than a slot once kept (520) but within what
// an archive keeps (1023): every open of its entries finds the one slot that
// holds it, so opening and closing them again and again takes no further
// archive and no further file descriptor.
TEST_F(Router, ALongArchivePathKeepsOneSlot) {
  std::string deep = "deep";
  while (root.size() + 1 + deep.size() < 700) deep += "/abcdefghij";
  routing::WriteArchive(deep + "/data.bin", routing::DataFiles());
  std::u16string entry = routing::Wide(deep + "/data/se/get.wav");
  auto descriptors = [] {
    auto listed = std::filesystem::directory_iterator("/proc/self/fd");
    return std::distance(std::filesystem::begin(listed), std::filesystem::end(listed));
  };
  long before = 0;
  for (int i = 0; i < 50; i++) {
    uint64_t handle = RoutedOpen(entry.c_str(), 0, 1, 0);
    ASSERT_EQ(RoutedIsInArchive(uint32_t(handle)), 1);
    ASSERT_EQ(RoutedClose(uint32_t(handle)), 0);
    if (i == 0) before = descriptors();
  }
  EXPECT_EQ(ArchiveManager.archiveCount, 1);
  EXPECT_EQ(descriptors(), before);
  EXPECT_EQ(SlotPath(ArchiveManager.cacheSlot), root + "/" + deep + "/data.bin");
}

TEST_F(Router, ANameInsideCutToFitIsNoEntrysName) {
  // 900 characters of two bytes each in code page 932: more than the name
  // buffer holds, though the path itself fits the router's bounds.
  std::string path = "data/";
  for (int i = 0; i < 100; i++) path += "猫猫猫猫猫猫猫猫/";
  path += "x.png";
  ASSERT_LT(root.size() + 1 + 5 + 900 + 5, size_t(RouterPathUnits));
  int slot = -99;
  char name[InsideNameBytes];
  EXPECT_EQ(LocateArchive(routing::Wide(path).c_str(), &slot, name), -1);
  EXPECT_EQ(slot, -99);
  // Without a name wanted nothing is converted, and the archive serves.
  ASSERT_EQ(LocateArchive(routing::Wide(path).c_str(), &slot, nullptr), 0);
  EXPECT_EQ(ReleaseArchive(slot), 0);
  EXPECT_EQ(ArchiveManager.slots[slot]->refCount, 0) << "the failed locate dropped its reference";
}

// The game in root/game\xE9 (a byte that is no UTF-8: paths are bytes),
// started through the link root/via, with its data.bin, an archive
// inner.bin in its folder and game\xE9.bin beside the folder, which would
// serve inner/a.txt. Everything that really lies in the game's folder or
// below it is used whoever owns it and whatever its mode, also in a sticky
// subfolder open to all (Sub); an archive anywhere else only when no other
// user can have written it nor the link that names it, otherwise the walk
// passes it over as if absent. That holds for game\xE9.bin above the game,
// and for forest.bin in root/shared, a sticky folder open to all that the
// game's Animal links to: by its path's text it lies in the game's folder,
// but it really lies outside it.
TEST_F(Router, OnlyTheGamesOwnFolderIsTrustedWhoeverOwnsIt) {
  const bool root = geteuid() == 0;
  const std::string game = "game\xE9";
  // Started through a link, the game saves its folder as the system
  // reports it, so the folder of its files is still the one it runs in.
  MoveGameInto(game, "via");
  ASSERT_EQ(rename((this->root + "/data.bin").c_str(), "data.bin"), 0);
  routing::WriteArchive("inner.bin", {{u"a.txt", fixture::Text(64, 33)}});
  const std::string shared = this->root + "/shared";
  std::filesystem::create_directories(shared);
  std::filesystem::create_directories("Sub");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod("Sub", 01777), 0);
  ASSERT_EQ(symlink(shared.c_str(), "Animal"), 0);
  const std::string own = this->root + "/own.bin";  // the player's own, for the links
  routing::WriteArchive(own, {{u"inner/a.txt", fixture::Text(64, 36)}});
  // Where the archive under test lies, the path it would serve, and what
  // serves that path when it is passed over.
  struct Place {
    std::string file, route, used, passed;
  };
  const Place above = {this->root + "/" + game + ".bin", "inner/a.txt", game + ".bin|INNER/A.TXT",
                       game + "/inner.bin|A.TXT"};
  const Place linked = {shared + "/forest.bin", "Animal/forest/a.txt", game + "/Animal/forest.bin|A.TXT",
                        "none"};
  const Place sub = {this->root + "/" + game + "/Sub/forest.bin", "Sub/forest/a.txt",
                     game + "/Sub/forest.bin|A.TXT", "none"};
  struct Case {
    const char* what;
    const Place* place;
    bool link;    // the archive is a link to own.bin, and owner is the link's
    uid_t owner;  // -1: the running user
    gid_t group;  // -1: as made
    mode_t mode;
    bool used;  // the archive serves
    bool needsRoot;
  } cases[] = {
      {"the user's own, 0644", &above, false, uid_t(-1), gid_t(-1), 0644, true, false},
      {"the user's own, 0400", &above, false, uid_t(-1), gid_t(-1), 0400, true, false},
      {"writable by others", &above, false, uid_t(-1), gid_t(-1), 0646, false, false},
      {"writable by everyone", &above, false, uid_t(-1), gid_t(-1), 0666, false, false},
      {"another user's", &above, false, 65534, gid_t(-1), 0644, false, true},
      {"writable by a shared group", &above, false, uid_t(-1), 65534, 0664, false, true},
      {"writable by root's private group", &above, false, 0, 0, 0664, true, true},
      {"the user's own link", &above, true, uid_t(-1), gid_t(-1), 0, true, false},
      {"another user's link", &above, true, 65534, gid_t(-1), 0, false, true},
      {"the user's own, through the game's link", &linked, false, uid_t(-1), gid_t(-1), 0644, true, false},
      {"writable by everyone, through the game's link", &linked, false, uid_t(-1), gid_t(-1), 0666, false,
       false},
      {"another user's, through the game's link", &linked, false, 65534, gid_t(-1), 0644, false, true},
      {"writable by everyone, in a subfolder", &sub, false, uid_t(-1), gid_t(-1), 0666, true, false},
      {"another user's, in a subfolder", &sub, false, 65534, gid_t(-1), 0644, true, true},
      // A link in the game's folder that leads out of it is judged where
      // the archive really lies, like one above the game.
      {"the user's own link, in a subfolder", &sub, true, uid_t(-1), gid_t(-1), 0, true, false},
      {"another user's link, in a subfolder", &sub, true, 65534, gid_t(-1), 0, false, true},
  };
  const std::vector<std::string> inGame = {"data.bin", "inner.bin"};
  for (const Case& c : cases) {
    if (c.needsRoot && !root) continue;  // only root gives files away
    CloseIdleArchives(1);
    ArchiveManager.cachePrefixBytes = 0;
    for (const Place* place : {&above, &linked, &sub}) std::filesystem::remove(place->file);
    for (const std::string& file : inGame) {
      ASSERT_EQ(chown(file.c_str(), c.link ? uid_t(-1) : c.owner, c.link ? gid_t(-1) : c.group), 0) << c.what;
      ASSERT_EQ(chmod(file.c_str(), c.link ? 0644 : c.mode), 0) << c.what;
    }
    // data.bin plays: its entries come from the archive (with game\xE9.bin
    // in place, it would serve every path below the game instead).
    uint64_t handle = RoutedOpen(u"data/texture/thousand.txt", 0, 1, 0);
    EXPECT_EQ(RoutedIsInArchive(uint32_t(handle)), 1) << c.what;
    Bytes read(1000);
    EXPECT_EQ(RoutedRead(read.data(), 1, read.size(), uint32_t(handle)), read.size()) << c.what;
    EXPECT_EQ(read, routing::DataFiles()[3].data) << c.what;
    EXPECT_EQ(RoutedClose(uint32_t(handle)), 0);
    const std::string& file = c.place->file;
    if (c.link) {
      ASSERT_EQ(symlink(own.c_str(), file.c_str()), 0);
      ASSERT_EQ(lchown(file.c_str(), c.owner, c.group), 0) << c.what;
    } else {
      routing::WriteArchive(file,
                            {{u"inner/a.txt", fixture::Text(64, 34)}, {u"a.txt", fixture::Text(64, 37)}});
      ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0) << c.what;
      ASSERT_EQ(chmod(file.c_str(), c.mode), 0) << c.what;
    }
    EXPECT_EQ(Route(c.place->route), c.used ? c.place->used : c.place->passed) << c.what;
  }
  // Root's archive serves another user too, in a folder that user can reach
  // (the build's own may lie below a private one).
  if (!root) return;
  TempFolder folder;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&folder, "rootarchive"), 0);
  const std::string reached = folder.path;
  ASSERT_EQ(chmod(reached.c_str(), 0755), 0);
  routing::WriteArchive(reached + "/outer.bin", {{u"inner/a.txt", fixture::Text(64, 34)}});
  ASSERT_EQ(chmod((reached + "/outer.bin").c_str(), 0644), 0);
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) exit(3);
        int slot = -1;
        char name[InsideNameBytes];
        if (LocateArchive(routing::Wide(reached + "/outer/inner/a.txt").c_str(), &slot, name) != 0) exit(1);
        exit(SlotPath(slot) == reached + "/outer.bin" && std::string(name) == "INNER/A.TXT" ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// A stranger's damaged archive above the game's folder is passed over as if
// absent, exactly as the user's own damaged one is (the trusted open, see
// the archive tests, refuses it before reading its tables), and it is not
// kept: each open below it meets it again and again reaches the plain file.
TEST_F(Router, AStrangersDamagedArchiveIsPassedOverAsIfAbsent) {
  MoveGameInto("damaged");
  Bytes image = fixture::Build({{u"x.txt", fixture::Text(64, 35)}});
  const std::string damaged = root + "/damaged.bin";
  routing::WriteFile(damaged, Bytes(image.begin(), image.end() - 20));
  routing::WriteFile("x.txt", Bytes{'p', 'l', 'a', 'i', 'n'});
  for (mode_t mode : {0644, 0666}) {
    ASSERT_EQ(chmod(damaged.c_str(), mode), 0);
    for (int round = 0; round < 2; round++) {
      EXPECT_EQ(Route("inner/x.txt"), "none") << std::oct << mode;
      uint64_t handle = RoutedOpen(u"x.txt", 0, 1, 0);
      ASSERT_NE(handle, 0u) << std::oct << mode;
      EXPECT_EQ(RoutedIsInArchive(uint32_t(handle)), 0);
      char text[8] = {};
      EXPECT_EQ(RoutedRead(text, 1, 5, uint32_t(handle)), 5u);
      EXPECT_STREQ(text, "plain");
      EXPECT_EQ(RoutedClose(uint32_t(handle)), 0);
      EXPECT_EQ(ArchiveManager.archiveCount, 0) << "a refused archive is not kept";
    }
  }
}

TEST_F(Router, EndClosesEveryArchiveAndAnOpenAfterItStartsAgain) {
  int slot = -1;
  ASSERT_EQ(LocateArchive(u"data/se/spout.wav", &slot, nullptr), 0);
  EXPECT_EQ(ArchiveManager.initialised, 1);
  EXPECT_EQ(InitArchiveManager(), -1) << "already initialised";
  SysEnd();
  EXPECT_EQ(ArchiveManager.initialised, 0);
  EXPECT_EQ(ArchiveManager.archiveCount, 0) << "closed with its reference still held";
  EXPECT_EQ(ReleaseArchive(slot), -1);
  // The table stays installed; its next open brings the manager back.
  uint64_t handle = FileGetAccessTable()->open(u"data/se/spout.wav", 0, 1, 0);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(ArchiveManager.initialised, 1);
  EXPECT_EQ(RoutedIsInArchive(uint32_t(handle)), 1);
  EXPECT_EQ(RoutedClose(uint32_t(handle)), 0);
  ASSERT_EQ(SysStart(), 0);
}

TEST_F(Router, FirstUseFromManyThreadsAtOnce) {
  SysEnd();
  ASSERT_EQ(ArchiveManager.initialised, 0);
  std::vector<std::thread> threads;
  std::vector<uint64_t> handles(8, 0);
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([t, &handles] { handles[t] = RoutedOpen(u"data/se/get.wav", 0, 1, 0); });
  }
  for (std::thread& thread : threads) thread.join();
  for (uint64_t handle : handles) {
    EXPECT_EQ(RoutedIsInArchive(uint32_t(handle)), 1);
    EXPECT_EQ(RoutedClose(uint32_t(handle)), 0);
  }
  EXPECT_EQ(ArchiveManager.archiveCount, 1);
  EXPECT_EQ(ArchiveManager.handleCount, 0);
  ASSERT_EQ(SysStart(), 0);
}

}  // namespace
