// The archive-aware file-access table: reads through it equal the packed
// files, the whole-file loading sequence on archive and plain handles, the
// rules of seek, read and the end flag, invalid handles, plain-file
// fallbacks, finds, the current directory and the reference counts.
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "routing_fixture.h"

namespace {

using routing::Bytes;
using routing::GameFolder;

class Table : public GameFolder {
 protected:
  const FileAccessTable* table = nullptr;
  void SetUp() override {
    GameFolder::SetUp();
    table = FileGetAccessTable();
  }
  uint32_t Open(const char16_t* path) {
    uint64_t handle = table->open(path, 0, 1, 0);
    EXPECT_EQ(handle >> 32, 0u);
    return uint32_t(handle);
  }
  // Ends and starts the library again, which closes every archive, and
  // opens an entry of another archive, which then takes the slot data.bin
  // had: the entry's handle, and that slot in *slot (-1 when some other
  // archive is open too).
  uint32_t RestartWithAnotherArchive(int* slot) {
    SysEnd();
    EXPECT_EQ(SysStart(), 0);
    uint32_t handle = Open(u"outer/inner/a.txt");
    EXPECT_EQ(RoutedIsInArchive(handle), 1);
    *slot = -1;
    for (int i = 0; i < ArchiveSlotCount && ArchiveManager.archiveCount == 1; i++) {
      if (ArchiveManager.slots[i]) *slot = i;
    }
    return handle;
  }
  // The library's whole-file sequence: seek end, tell, seek start, read.
  Bytes LoadWhole(uint32_t handle) {
    EXPECT_EQ(table->seek(handle, 0, 2), 0);
    int64_t size = table->tell(handle);
    EXPECT_EQ(table->seek(handle, 0, 0), 0);
    Bytes out(size_t(size > 0 ? size : 0));
    if (size > 0) {
      EXPECT_EQ(table->read(out.data(), uint64_t(size), 1, handle), 1u);
    }
    return out;
  }
};

TEST_F(Table, InstalledAtStartAndReadsEqualThePackedFiles) {
  EXPECT_EQ(table->open, RoutedOpen);
  EXPECT_EQ(table->findClose, RoutedFindClose);
  for (const fixture::File& f : routing::DataFiles()) {
    std::u16string path = u"data/" + f.path;
    for (char16_t& c : path) c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    uint32_t handle = Open(path.c_str());
    ASSERT_NE(handle, 0u) << fixture::Cp932(path);
    EXPECT_EQ(RoutedIsInArchive(handle), 1);
    EXPECT_EQ(LoadWhole(handle), f.data) << fixture::Cp932(path);
    EXPECT_EQ(table->close(handle), 0);
    // The platform's whole-file loader gives the same bytes.
    uint8_t* data = nullptr;
    int64_t size = -1;
    ASSERT_EQ(FileLoadWhole(path.c_str(), &data, &size), 0);
    EXPECT_EQ(Bytes(data, data + size), f.data);
    MemFree(data);
  }
  EXPECT_EQ(ArchiveManager.handleCount, 0);
}

TEST_F(Table, FirstHandleIsTheTagAndPlainFilesServeWhatNoArchiveHolds) {
  uint32_t first = Open(u"data/texture/titlelogo.png");
  EXPECT_EQ(first, RoutedHandleTag) << "entry 0; 0 is never a handle";
  struct Case {
    const char16_t* path;
    int inArchive;  // -1: the open fails
    Bytes data;
  };
  const Case cases[] = {
      {u"Animal/list.txt", 0, {'l', 'i', 's', 't'}},
      {u"data/se/extra.txt", 0, {'e', 'x', 't', 'r', 'a'}},     // missing from the archive, present beside it
      {u"data/se/spout.wav", 1, routing::DataFiles()[0].data},  // the archive wins over the folder
      {u"broken/x.txt", 0, {'p', 'l', 'a', 'i', 'n'}},          // broken.bin does not open
      {u"data/nowhere.txt", -1, {}},
      {u"Animal/none.txt", -1, {}},
      {u"Animal", -1, {}},  // a folder is not a file
  };
  for (const Case& c : cases) {
    uint32_t handle = Open(c.path);
    if (c.inArchive < 0) {
      EXPECT_EQ(handle, 0u) << fixture::Cp932(c.path);
      continue;
    }
    ASSERT_NE(handle, 0u) << fixture::Cp932(c.path);
    EXPECT_EQ(RoutedIsInArchive(handle), c.inArchive) << fixture::Cp932(c.path);
    EXPECT_EQ(LoadWhole(handle), c.data) << fixture::Cp932(c.path);
    EXPECT_EQ(RoutedClose(handle), 0);
  }
  EXPECT_EQ(RoutedClose(first), 0);
  EXPECT_EQ(RoutedClose(first), -1) << "closed twice";
  EXPECT_EQ(ArchiveManager.handleCount, 0);
}

// A game folder whose name holds a byte that is no UTF-8: the archive in it
// serves its entries, plain files beside it serve the rest.
TEST_F(Table, AGameFolderWhosePathIsNotUtf8) {
  const std::string folder = root + "/caf\xE9";
  routing::WriteArchive(folder + "/data.bin", routing::DataFiles());
  routing::WriteFile(folder + "/data/se/extra.txt", Bytes{'e', 'x', 't', 'r', 'a'});
  routing::WriteFile(folder + "/Animal/forest/Parts.png", Bytes{'p', 'n', 'g'});
  ASSERT_EQ(chdir(folder.c_str()), 0);
  uint32_t handle = Open(u"data/se/spout.wav");
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(RoutedIsInArchive(handle), 1);
  EXPECT_EQ(LoadWhole(handle), routing::DataFiles()[0].data);
  EXPECT_EQ(RoutedClose(handle), 0);
  for (const char16_t* path : {u"data/se/extra.txt", u"Animal/forest/Parts.png"}) {
    handle = Open(path);
    ASSERT_NE(handle, 0u) << fixture::Cp932(path);
    EXPECT_EQ(RoutedIsInArchive(handle), 0);
    EXPECT_EQ(RoutedClose(handle), 0);
  }
  EXPECT_EQ(FileGetAttributes(u"Animal/forest"), 0x10);
}

// An archive whose names are UTF-16 or UTF-8 serves them, characters of
// four bytes included. A name inside holding a byte that is no UTF-8 (a
// lone surrogate in the path) is not looked up in either: no character of
// the code page stands for it, so the plain file beside serves, even where
// a UTF-16 archive holds that surrogate.
TEST_F(Table, ArchivesOfUnicodeNamesServeEveryCharacter) {
  const std::u16string deep = u"\U0001F600/\u732B.txt", odd = u"caf\xDCE9.txt";
  for (uint32_t codePage : {1200u, 65001u}) {
    const std::string folder = root + "/cp" + std::to_string(codePage);
    std::vector<fixture::File> files = {{deep, fixture::Text(50, 1)}};
    if (codePage == 1200) files.push_back({odd, fixture::Text(60, 2)});
    routing::WriteFile(folder + "/data.bin", fixture::Build(files, nullptr, 0, 255, codePage));
    routing::WriteFile(folder + "/data/caf\xE9.txt", Bytes{'p', 'l', 'a', 'i', 'n'});
    ASSERT_EQ(chdir(folder.c_str()), 0);
    uint32_t handle = Open((u"data/" + deep).c_str());
    ASSERT_NE(handle, 0u) << codePage;
    EXPECT_EQ(RoutedIsInArchive(handle), 1) << codePage;
    EXPECT_EQ(LoadWhole(handle), files[0].data) << codePage;
    EXPECT_EQ(RoutedClose(handle), 0);
    handle = Open((u"data/" + odd).c_str());
    ASSERT_NE(handle, 0u) << codePage;
    EXPECT_EQ(RoutedIsInArchive(handle), 0) << codePage;
    EXPECT_EQ(LoadWhole(handle), (Bytes{'p', 'l', 'a', 'i', 'n'})) << codePage;
    EXPECT_EQ(RoutedClose(handle), 0);
  }
}

// Another file put in place of an open archive (an update written while the
// game runs) is never read with the tables of the one that was opened: the
// entries are still served, with the bytes of the archive that was opened,
// through handles opened before the replacement and after it.
TEST_F(Table, AnArchiveFileReplacedWhileOpenServesTheFileItOpened) {
  uint32_t before = Open(u"data/ten.bin");
  ASSERT_EQ(RoutedIsInArchive(before), 1);
  // The same layout, one stored entry's bytes changed: read with the old
  // tables, the new bytes would be served as the entry.
  std::vector<fixture::File> other = routing::DataFiles();
  for (fixture::File& f : other) {
    if (f.path == u"ten.bin") f.data = fixture::Noise(f.data.size(), 50);
  }
  routing::WriteArchive("replacement.bin", other);
  ASSERT_EQ(rename("replacement.bin", "data.bin"), 0);
  const Bytes ten = routing::DataFiles()[5].data;
  ASSERT_NE(ten, other[5].data);
  EXPECT_EQ(LoadWhole(before), ten);
  EXPECT_EQ(RoutedClose(before), 0);
  struct Case {
    const char16_t* path;
    Bytes data;
  };
  const Case cases[] = {
      {u"data/ten.bin", ten},                                        // stored plain
      {u"data/se/spout.wav", routing::DataFiles()[0].data},          // coded
      {u"data/texture/thousand.txt", routing::DataFiles()[3].data},  // coded
  };
  for (const Case& c : cases) {
    uint32_t handle = Open(c.path);
    ASSERT_NE(handle, 0u) << fixture::Cp932(c.path);
    EXPECT_EQ(RoutedIsInArchive(handle), 1) << fixture::Cp932(c.path);
    EXPECT_EQ(LoadWhole(handle), c.data) << fixture::Cp932(c.path);
    EXPECT_EQ(RoutedClose(handle), 0);
  }
}

TEST_F(Table, AFifoOrFolderNamedLikeAnAssetFailsTheOpenAtOnce) {
  ASSERT_EQ(mkfifo("Animal/pipe.png", 0644), 0);
  ASSERT_EQ(mkdir("Animal/folder.png", 0755), 0);
  EXPECT_EQ(Open(u"Animal/pipe.png"), 0u);
  EXPECT_EQ(Open(u"Animal/folder.png"), 0u);
  EXPECT_EQ(ArchiveManager.handleCount, 0);
}

TEST_F(Table, WholeFileSequenceAndTheEndFlag) {
  for (const char16_t* path : {u"data/texture/thousand.txt", u"data/se/spout.wav"}) {
    // The same bytes as an archive handle and as a plain handle.
    uint32_t archived = Open(path);
    ASSERT_EQ(RoutedIsInArchive(archived), 1);
    Bytes expected = LoadWhole(archived);
    routing::WriteFile("plain.bin", expected);
    uint32_t plain = Open(u"plain.bin");
    ASSERT_EQ(RoutedIsInArchive(plain), 0);
    for (uint32_t handle : {archived, plain}) {
      SCOPED_TRACE(handle == plain ? "plain" : "archive");
      EXPECT_EQ(LoadWhole(handle), expected);
      EXPECT_EQ(RoutedEof(handle), 0) << "a read that stops at the end leaves the flag clear";
      uint8_t byte;
      EXPECT_EQ(RoutedRead(&byte, 1, 1, handle), 0u);
      EXPECT_EQ(RoutedEof(handle), -1);
      EXPECT_EQ(RoutedIdleCheck(handle), 1);
      // Seeks clamp and clear the flag.
      EXPECT_EQ(RoutedSeek(handle, -5, 0), 0);
      EXPECT_EQ(RoutedTell(handle), 0);
      EXPECT_EQ(RoutedSeek(handle, 1 << 30, 1), 0);
      EXPECT_EQ(RoutedTell(handle), int64_t(expected.size()));
      EXPECT_EQ(RoutedEof(handle), 0);
      // Ten items of four with six bytes left.
      uint8_t out[40];
      ASSERT_EQ(RoutedSeek(handle, -6, 2), 0);
      EXPECT_EQ(RoutedRead(out, 4, 10, handle), 1u);
      EXPECT_EQ(Bytes(out, out + 4), Bytes(expected.end() - 6, expected.end() - 2));
      EXPECT_EQ(RoutedTell(handle), int64_t(expected.size()) - (handle == plain ? 2 : 0));
      EXPECT_EQ(RoutedRead(out, 0, 10, handle), 0u) << "item size 0";
      // Sizes whose product overflows (to 2 when it wraps): an archive
      // handle copies what is left, as for any request of more; a plain
      // handle reads no part of an item. Neither counts an item.
      ASSERT_EQ(RoutedSeek(handle, -6, 2), 0);
      EXPECT_EQ(RoutedRead(out, (uint64_t(1) << 63) + 1, 2, handle), 0u);
      if (handle == archived) {
        EXPECT_EQ(RoutedTell(handle), int64_t(expected.size()));
        EXPECT_EQ(Bytes(out, out + 6), Bytes(expected.end() - 6, expected.end()));
      } else {
        EXPECT_EQ(RoutedTell(handle), int64_t(expected.size()) - 6);
      }
    }
    // Origin 7: from the start on an archive handle, refused on a plain one.
    EXPECT_EQ(RoutedSeek(archived, 3, 7), 0);
    EXPECT_EQ(RoutedTell(archived), 3);
    EXPECT_EQ(RoutedSeek(plain, 3, 7), -1);
    EXPECT_EQ(RoutedClose(archived), 0);
    EXPECT_EQ(RoutedClose(plain), 0);
  }
  // An empty entry: size 0, a read of it gives nothing without fault.
  uint32_t empty = Open(u"data/empty.txt");
  ASSERT_EQ(RoutedIsInArchive(empty), 1);
  EXPECT_EQ(RoutedSeek(empty, 0, 2), 0);
  EXPECT_EQ(RoutedTell(empty), 0);
  uint8_t byte = 0x55;
  EXPECT_EQ(RoutedRead(&byte, 0, 1, empty), 0u);
  EXPECT_EQ(RoutedRead(&byte, 1, 1, empty), 0u);
  EXPECT_EQ(byte, 0x55);
  EXPECT_EQ(RoutedClose(empty), 0);
}

TEST_F(Table, InvalidHandlesAreRefusedNeverTakenAsEntryZero) {
  uint32_t live = Open(u"data/ten.bin");
  ASSERT_EQ(live, RoutedHandleTag);
  uint32_t closed = Open(u"data/se/get.wav");
  ASSERT_EQ(RoutedClose(closed), 0);
  const uint32_t bad[] = {
      0,                              // a failed open
      0x00000000u + (live & 0xFFFu),  // index of a live entry, no tag
      0x70000000u,                    // wrong tag
      0xE0000000u,                    // the platform's plain-set tag
      closed,                         // a free entry
      RoutedHandleTag + uint32_t(RoutedHandleCount),
      0xFFFFFFFFu,
  };
  for (uint32_t handle : bad) {
    SCOPED_TRACE(handle);
    uint8_t out[4] = {1, 2, 3, 4};
    EXPECT_EQ(RoutedTell(handle), -1);
    EXPECT_EQ(RoutedSeek(handle, 0, 0), -1);
    EXPECT_EQ(RoutedRead(out, 1, 4, handle), ~uint64_t(0));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(RoutedEof(handle), -1);
    EXPECT_EQ(RoutedIdleCheck(handle), -1);
    EXPECT_EQ(RoutedIsInArchive(handle), -1);
    EXPECT_EQ(RoutedClose(handle), -1);
  }
  EXPECT_EQ(RoutedIsInArchive(live), 1) << "the live handle is untouched";
  EXPECT_EQ(ArchiveManager.handleCount, 1);
  EXPECT_EQ(RoutedClose(live), 0);
}

TEST_F(Table, ReferenceCountsReturnToZero) {
  std::vector<uint32_t> handles;
  for (const char16_t* path : {u"data/se/spout.wav", u"data/se/get.wav", u"data/bgm/title.mp3",
                               u"Animal/list.txt", u"data/se/extra.txt", u"outer/inner/a.txt"}) {
    handles.push_back(Open(path));
    ASSERT_NE(handles.back(), 0u);
  }
  intptr_t find = RoutedFindFirst(u"data/se/*.wav", nullptr);
  ASSERT_NE(find, -1);
  int data = -1;
  for (int i = 0; i < ArchiveSlotCount; i++) {
    if (ArchiveManager.slots[i] && SlotPath(i) == root + "/data.bin") data = i;
  }
  ASSERT_GE(data, 0);
  EXPECT_EQ(ArchiveManager.slots[data]->refCount, 4) << "three handles and a find";
  EXPECT_EQ(ArchiveManager.handleCount, 6);
  for (uint32_t handle : handles) EXPECT_EQ(RoutedClose(handle), 0);
  EXPECT_EQ(RoutedFindClose(find), 0);
  EXPECT_EQ(ArchiveManager.handleCount, 0);
  for (int i = 0; i < ArchiveSlotCount; i++) {
    if (ArchiveManager.slots[i]) {
      EXPECT_EQ(ArchiveManager.slots[i]->refCount, 0) << SlotPath(i);
    }
  }
  EXPECT_EQ(ArchiveManager.archiveCount, 2) << "data.bin and outer.bin stay open";
}

TEST_F(Table, FindsListArchiveAndDiskFolders) {
  auto list = [](const char16_t* pattern) {
    std::set<std::string> names;
    FindInfo info;
    intptr_t find = RoutedFindFirst(pattern, &info);
    if (find == -1) return names;
    do {
      std::u16string name = info.name;
      names.insert(fixture::Cp932(name) + (info.isDirectory ? "/" : ""));
    } while (RoutedFindNext(find, &info) == 0 && names.size() < 100);
    EXPECT_EQ(RoutedFindClose(find), 0);
    return names;
  };
  EXPECT_EQ(list(u"data/se/*.wav"), (std::set<std::string>{"spout.wav", "get.wav"}));
  EXPECT_EQ(list(u"data/texture/T*.*"), (std::set<std::string>{"titlelogo.png", "thousand.txt"}));
  EXPECT_EQ(list(u"data/*.bin"), (std::set<std::string>{"ten.bin"}));
  EXPECT_EQ(list(u"Animal/*.txt"), (std::set<std::string>{"list.txt"}));
  EXPECT_TRUE(list(u"data/se/*.png").empty());
  EXPECT_TRUE(list(u"nowhere/*.png").empty());
  EXPECT_EQ(RoutedFindNext(-1, nullptr), -1);
  for (int i = 0; i < ArchiveSlotCount; i++) {
    if (ArchiveManager.slots[i]) {
      EXPECT_EQ(ArchiveManager.slots[i]->refCount, 0) << SlotPath(i);
    }
  }
}

TEST_F(Table, CurrentDirectoryQueriesStayInsideTheirBuffers) {
  // A working directory longer than the unsized slot's bound.
  std::string deep = root;
  std::string step(200, 'd');
  while (deep.size() < size_t(RouterPathUnits) + 100) {
    deep += "/" + step;
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  std::vector<char16_t> buffer(RouterPathUnits + 64, u'#');
  EXPECT_EQ(RoutedGetCurrentDir(buffer.data()), -1);
  for (size_t i = RouterPathUnits; i < buffer.size(); i++) ASSERT_EQ(buffer[i], u'#') << i;
  std::fill(buffer.begin(), buffer.end(), u'#');
  EXPECT_EQ(RoutedGetCurrentDirSized(buffer.data(), 10), -1);
  for (size_t i = 5; i < buffer.size(); i++) ASSERT_EQ(buffer[i], u'#') << i;
  // Setting takes the whole path, and a failure is reported.
  EXPECT_EQ(RoutedSetCurrentDir(routing::Wide(root).c_str()), 0);
  EXPECT_EQ(RoutedGetCurrentDirSized(buffer.data(), int64_t(buffer.size() * 2)), 0);
  EXPECT_EQ(std::u16string(buffer.data()), routing::Wide(root));
  EXPECT_EQ(RoutedSetCurrentDir(routing::Wide(deep).c_str()), 0);
  EXPECT_EQ(RoutedSetCurrentDir(u"no such folder"), -1);
  ASSERT_EQ(chdir(root.c_str()), 0);
  // Opens with the long folder around still route and fall back safely.
  std::u16string longOpen = routing::Wide(deep.substr(root.size() + 1) + "/x.png");
  EXPECT_EQ(Open(longOpen.c_str()), 0u);
}

TEST_F(Table, AHandleLeftOpenAcrossTheEndDropsNoForeignReference) {
  uint32_t stale = Open(u"data/se/get.wav");
  ASSERT_EQ(RoutedIsInArchive(stale), 1);
  Bytes before = LoadWhole(stale);
  int slot = -1;
  uint32_t fresh = RestartWithAnotherArchive(&slot);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(ArchiveManager.slots[slot]->refCount, 1);
  // The stale handle still reads what it had, and its close leaves the new
  // archive's count alone.
  EXPECT_EQ(LoadWhole(stale), before);
  EXPECT_EQ(RoutedClose(stale), 0);
  EXPECT_EQ(ArchiveManager.slots[slot]->refCount, 1);
  EXPECT_EQ(RoutedClose(fresh), 0);
  EXPECT_EQ(ArchiveManager.slots[slot]->refCount, 0);
}

// A handle opened with background decoding keeps the stored bytes for its
// first use, and their decode needs the archive's tables. Left undecoded
// across the library's end, whose close of every archive took them, it
// answers every operation as an invalid handle does, and its close releases
// it. One whose decode ran before the end reads on like any other.
TEST_F(Table, ABackgroundHandleLeftUndecodedAcrossTheEndAnswersFailure) {
  uint32_t undecoded = uint32_t(table->open(u"data/se/get.wav", 0, 1, 1));
  uint32_t decoded = uint32_t(table->open(u"data/texture/thousand.txt", 0, 1, 1));
  ASSERT_EQ(RoutedIsInArchive(undecoded), 1);
  ASSERT_EQ(RoutedIsInArchive(decoded), 1);
  EXPECT_EQ(RoutedIdleCheck(decoded), 1);
  SysEnd();
  ASSERT_EQ(SysStart(), 0);
  char byte = 0;
  EXPECT_EQ(RoutedRead(&byte, 1, 1, undecoded), ~uint64_t(0));
  EXPECT_EQ(RoutedTell(undecoded), -1);
  EXPECT_EQ(RoutedSeek(undecoded, 0, 2), -1);
  EXPECT_EQ(RoutedEof(undecoded), -1);
  EXPECT_EQ(RoutedIdleCheck(undecoded), -1);
  EXPECT_EQ(RoutedIsInArchive(undecoded), -1);
  EXPECT_EQ(LoadWhole(decoded), routing::DataFiles()[3].data);
  EXPECT_EQ(RoutedClose(undecoded), 0);
  EXPECT_EQ(RoutedClose(undecoded), -1);
  EXPECT_EQ(RoutedClose(decoded), 0);
  EXPECT_EQ(ArchiveManager.handleCount, 0);
}

TEST_F(Table, FindsLeftOpenAcrossTheEndAreDetached) {
  FindInfo info;
  intptr_t stale = RoutedFindFirst(u"data/se/*.wav", &info);
  ASSERT_NE(stale, -1);
  routing::WriteFile("Animal/second.txt", Bytes{'2'});
  intptr_t disk = RoutedFindFirst(u"Animal/*.txt", &info);
  ASSERT_NE(disk, -1);
  int slot = -1;
  uint32_t fresh = RestartWithAnotherArchive(&slot);
  ASSERT_GE(slot, 0);
  // The archive find answers failure and leaves the new archive's count
  // alone; the disk find goes on.
  EXPECT_EQ(RoutedFindNext(stale, &info), -1);
  EXPECT_EQ(RoutedFindClose(stale), -1);
  EXPECT_EQ(ArchiveManager.slots[slot]->refCount, 1);
  EXPECT_EQ(RoutedFindNext(disk, &info), 0);
  EXPECT_EQ(RoutedFindClose(disk), 0);
  EXPECT_EQ(RoutedClose(fresh), 0);
  EXPECT_EQ(ArchiveManager.slots[slot]->refCount, 0);
}

TEST_F(Table, TheFileReaderGoesThroughTheTable) {
  int handle = FileOpen(u"data/texture/thousand.txt", 0);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(FileSize(handle), 1000);
  std::vector<uint8_t> out(1000);
  EXPECT_EQ(FileRead(out.data(), 1000, handle), 1000);
  EXPECT_EQ(out, routing::DataFiles()[3].data);
  EXPECT_EQ(ArchiveManager.handleCount, 1);
  EXPECT_EQ(DeleteHandle(handle), 0);
  EXPECT_EQ(ArchiveManager.handleCount, 0);
}

}  // namespace
