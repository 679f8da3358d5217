// In-memory archives: the image deciphered in place while open and byte for
// byte as before after the close, files located in the image, code page
// 932 whatever the header says, archives without a key, a directory chain
// deeper than any recursion would survive, and table offsets outside the
// image.
#include "archive/memory.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/archive.h"
#include "archive/stream.h"
#include "archive_fixture.h"

namespace {

using fixture::Bytes;
using fixture::Cp932;

TEST(MemoryArchives, TheImageIsRestoredAtTheClose) {
  CharInitCodes();
  std::vector<fixture::File> files = fixture::StandardFiles();
  for (uint8_t kib : {255, 1}) {
    Bytes image = fixture::Build(files, nullptr, 0, kib), original = image;
    Archive archive = {};
    ASSERT_EQ(OpenArchiveMemory(&archive, image.data(), (int64_t)image.size(), nullptr, u"built-in"), 0);
    EXPECT_EQ(archive.fromMemory, 1u);
    EXPECT_EQ(archive.imageSupplied, 1u);
    EXPECT_EQ(archive.file, nullptr);
    EXPECT_EQ(std::u16string(archive.path), u"built-in");
    EXPECT_NE(image, original);  // deciphered in place
    EXPECT_EQ(FinishBackgroundArchiveLoad(&archive), 1);

    // A plain file reads straight from the image.
    int64_t offset = -1;
    uint64_t size = 0;
    ASSERT_EQ(GetMemoryEntryLocation(&archive, "texture\\titlelogo.png", &offset, &size), 0);
    const Bytes& logo = fixture::FindFile(files, u"TEXTURE/TitleLogo.png")->data;
    EXPECT_EQ(size, logo.size());
    EXPECT_EQ(offset, (int64_t)(archive.header.dataBase +
                                LoadLe64(FindFileEntry(&archive, "TEXTURE/TITLELOGO.PNG", nullptr) + 40)));
    EXPECT_EQ(Bytes(image.begin() + offset, image.begin() + offset + (int64_t)size), logo);
    EXPECT_EQ(GetMemoryEntryLocation(&archive, "TEXTURE", &offset, &size), -1);
    EXPECT_EQ(GetMemoryEntryLocation(&archive, "NOSUCH.PNG", nullptr, nullptr), -1);
    EXPECT_EQ(GetMemoryEntryLocation(&archive, std::string(5000, 'A').c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(GetMemoryEntryLocation(&archive, "EMPTY.TXT", nullptr, &size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(archive.currentDir, archive.dirTable);

    // Streams decode from the image without changing it.
    for (const fixture::File& f : files) {
      if (f.dir) continue;
      EntryStream stream;
      ASSERT_EQ(OpenEntryStream(&stream, &archive, Cp932(f.path).c_str(), 0), 0);
      Bytes got(f.data.size());
      EXPECT_EQ(ReadEntryStream(&stream, got.data(), got.size()), (int64_t)got.size());
      EXPECT_EQ(got, f.data);
      CloseEntryStream(&stream);
    }
    // A second open is refused and changes nothing.
    EXPECT_EQ(OpenArchiveMemory(&archive, image.data(), (int64_t)image.size(), nullptr, nullptr),
              ArchiveCannotRead);
    EXPECT_EQ(CloseArchive(&archive), 0);
    EXPECT_EQ(image, original);
    Archive zero = {};
    EXPECT_EQ(memcmp(&archive, &zero, sizeof zero), 0);
  }
}

TEST(MemoryArchives, NamesAreCodePage932AndArchivesWithoutAKeyStayUntouched) {
  CharInitCodes();
  std::vector<fixture::File> files = {{u"ア/ヂ.txt", fixture::Text(500, 1)},
                                      {u"P.BIN", fixture::Noise(99, 2), 0, 1}};
  Bytes image = fixture::Build(files);
  StoreLe32(image.data() + 40, 65001);
  Bytes original = image;
  Archive archive = {};
  ASSERT_EQ(OpenArchiveMemory(&archive, image.data(), (int64_t)image.size(), nullptr, nullptr), 0);
  EXPECT_EQ(archive.codePage, 932u);
  EXPECT_EQ(archive.header.codePage, 0u);
  EXPECT_NE(FindFileEntry(&archive, Cp932(u"ア\\ヂ.TXT").c_str(), nullptr), nullptr);
  CloseArchive(&archive);
  EXPECT_EQ(image, original);

  Bytes noKey = fixture::Build(files, nullptr, ArchiveFlagNoKey), before = noKey;
  ASSERT_EQ(OpenArchiveMemory(&archive, noKey.data(), (int64_t)noKey.size(), "any key at all", nullptr), 0);
  EXPECT_EQ(noKey, before);
  uint8_t scratch[FileKeyStringBufferSize];
  EXPECT_EQ(XorMemoryImageFiles(&archive, archive.dirTable, scratch), -1);
  EXPECT_EQ(noKey, before);
  int64_t offset;
  uint64_t size;
  ASSERT_EQ(GetMemoryEntryLocation(&archive, "P.BIN", &offset, &size), 0);
  EXPECT_EQ(Bytes(noKey.begin() + offset, noKey.begin() + offset + (int64_t)size), files[1].data);
  CloseArchive(&archive);
  EXPECT_EQ(noKey, before);

  // A file archive is no memory archive.
  std::u16string path = fixture::Save(image, "memory_as_file");
  ASSERT_EQ(OpenArchiveFile(&archive, path.c_str(), nullptr), 0);
  EXPECT_EQ(XorMemoryImageFiles(&archive, archive.dirTable, scratch), -1);
  CloseArchive(&archive);
}

TEST(MemoryArchives, ADirectoryChainDeeperThanTheStackIsWalkedWithoutRecursion) {
  CharInitCodes();
  // 40000 nested directories, a file at every 1000th level and at the
  // bottom; the open's checks and the in-place deciphering walk them all.
  std::vector<fixture::File> files;
  std::u16string path;
  for (int level = 0; level < 40000; level++) {
    path += u"d/";
    if (level % 1000 == 999) files.push_back({path + u"f", fixture::Text(50, (uint32_t)level)});
  }
  Bytes image = fixture::Build(files), original = image;
  Archive archive = {};
  ASSERT_EQ(OpenArchiveMemory(&archive, image.data(), (int64_t)image.size(), nullptr, nullptr), 0);
  std::string bottom = Cp932(files.back().path);
  EntryStream stream;
  ASSERT_EQ(OpenEntryStream(&stream, &archive, bottom.c_str(), 0), 0);
  Bytes got(50);
  EXPECT_EQ(ReadEntryStream(&stream, got.data(), 50), 50);
  EXPECT_EQ(got, files.back().data);
  CloseEntryStream(&stream);
  CloseArchive(&archive);
  EXPECT_EQ(image, original);
}

TEST(MemoryArchives, ImagesTooShortOrWithTablesOutsideThemFailWithTheImageUnchanged) {
  CharInitCodes();
  Bytes image = fixture::Build({{u"A.TXT", fixture::Text(300, 1)}, {u"B.BIN", fixture::Noise(300, 2), 0, 1}});
  Archive archive = {}, zero = {};
  // Table offsets past the end (also by more than 4 GiB, which a 32-bit
  // size would wrap back into the image) and negative as signed values.
  uint64_t tableOffset = LoadLe64(image.data() + 16);
  uint64_t size = image.size();
  // Past the end the table is empty: damaged. At 0 or 64 (negative values
  // clamp to 0) the bytes taken for it are others, which deciphered look as
  // a wrong key does.
  for (uint64_t bad : std::vector<uint64_t>{size, size + 1, tableOffset + (1ull << 32), size + (1ull << 32),
                                            1ull << 63, ~0ull, 0, 64}) {
    Bytes patched = image;
    StoreLe64(patched.data() + 16, bad);
    Bytes before = patched;
    int result = OpenArchiveMemory(&archive, patched.data(), (int64_t)patched.size(), nullptr, nullptr);
    if (bad == 0 || bad == 64 || (int64_t)bad < 0) {
      EXPECT_TRUE(result == ArchiveDamaged || result == ArchiveWrongKey) << bad << ": " << result;
    } else {
      EXPECT_EQ(result, ArchiveDamaged) << bad;
    }
    EXPECT_EQ(memcmp(&archive, &zero, sizeof zero), 0);
    EXPECT_EQ(patched, before);
  }
  // Sizes shorter than the image.
  struct Short {
    int64_t size;
    int result;
  } cuts[] = {{-1, ArchiveCannotRead},
              {0, ArchiveNotAnArchive},
              {3, ArchiveNotAnArchive},
              {4, ArchiveDamaged},
              {63, ArchiveDamaged},
              {64, ArchiveDamaged},
              {(int64_t)tableOffset, ArchiveDamaged},
              {(int64_t)size - 1, ArchiveDamaged}};
  for (const Short& cut : cuts) {
    Bytes before = image;
    EXPECT_EQ(OpenArchiveMemory(&archive, image.data(), cut.size, nullptr, nullptr), cut.result) << cut.size;
    EXPECT_EQ(image, before);
  }
  EXPECT_EQ(OpenArchiveMemory(&archive, nullptr, 100, nullptr, nullptr), ArchiveCannotRead);
  ASSERT_EQ(OpenArchiveMemory(&archive, image.data(), (int64_t)image.size(), nullptr, nullptr), 0);
  CloseArchive(&archive);
}

}  // namespace
