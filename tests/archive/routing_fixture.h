// A game folder for the router's and the file table's tests: a fresh folder
// of its own (tests run in parallel in one build folder), made the working
// directory while a test runs, holding data.bin built with the archive
// writer, plain files beside it, an archive that does not open and two
// nested archives. The library is started on the recording fake with the
// archive layer plugged in, as the game does.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/manager.h"
#include "archive/routed_table.h"
#include "archive/settings.h"
#include "archive_fixture.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"

namespace routing {

using fixture::Bytes;
using fixture::File;

// UTF-8 to UTF-16.
inline std::u16string Wide(const std::string& text) {
  CharInitCodes();
  std::vector<char16_t> out(text.size() + 1);
  StrConvert(text.c_str(), -1, EncodingUtf8, out.data(), int64_t(out.size() * 2), WideEncoding);
  return std::u16string(out.data());
}

inline void WriteFile(const std::string& path, const Bytes& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                          ? std::filesystem::path(".")
                                          : std::filesystem::path(path).parent_path());
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

inline void WriteArchive(const std::string& path, const std::vector<File>& files) {
  WriteFile(path, fixture::Build(files));
}

// The files of data.bin, by their path inside.
inline std::vector<File> DataFiles() {
  return {
      {u"SE/spout.wav", fixture::Skewed(6000, 21)},
      {u"SE/get.wav", fixture::Text(20000, 22)},
      {u"TEXTURE/titlelogo.png", fixture::Noise(3000, 23), 0, 1},
      {u"TEXTURE/thousand.txt", fixture::Text(1000, 24)},
      {u"BGM/title.mp3", fixture::Noise(5000, 25), 0, 1},
      {u"ten.bin", fixture::Noise(10, 26), 0, 1},
      {u"empty.txt", {}},
      {u"ソ表/能.txt", fixture::Text(300, 27)},
  };
}

class GameFolder : public ::testing::Test {
 protected:
  std::string root;  // the game folder, absolute
  std::string start;

  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    start = cwd;
    std::string pattern = start + "/routing_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root = name.data();
    ASSERT_EQ(chdir(root.c_str()), 0);

    WriteArchive("data.bin", DataFiles());
    // A folder beside its archive: the archive still serves what it holds;
    // what it lacks comes from here.
    WriteFile("data/se/spout.wav", Bytes{'d', 'i', 's', 'k'});
    WriteFile("data/se/extra.txt", Bytes{'e', 'x', 't', 'r', 'a'});
    WriteFile("Animal/list.txt", Bytes{'l', 'i', 's', 't'});
    // Named like an archive but not one: the plain files serve.
    WriteFile("broken.bin", fixture::Noise(200, 31));
    WriteFile("broken/x.txt", Bytes{'p', 'l', 'a', 'i', 'n'});
    // Two archives on one path: the shallower one wins.
    WriteArchive("outer.bin", {{u"inner/a.txt", fixture::Text(64, 32)}});
    WriteArchive("outer/inner.bin", {{u"a.txt", fixture::Text(64, 33)}});

    FakeReset();
    ArchiveKeyString.given = 0;
    SetArchiveExtension(u"bin");
    SysSetFileLayer(ArchiveLayerStart, ArchiveLayerEnd);
    ASSERT_EQ(SysStart(), 0);
  }

  void TearDown() override {
    SysEnd();
    SysSetFileLayer(nullptr, nullptr);
    FileSetAccessTable(nullptr);
    ASSERT_EQ(chdir(start.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // The path of a used slot, as UTF-8 bytes (the fixture's names are ASCII).
  static std::string SlotPath(int slot) {
    std::string out;
    const ArchiveSlot* record = ArchiveManager.slots[slot];
    if (record == nullptr) return "<free>";
    for (const char16_t* p = record->path; *p != 0; p++) out += char(*p);
    return out;
  }
};

}  // namespace routing
