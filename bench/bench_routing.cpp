// Routing benchmark: every asset the loading screen loads, read whole through
// the archive-aware file table once from data.bin and once from the same
// files unpacked as plain files, in one run (the target: through the archive
// no slower than 1.2 times the plain files; the ratio benchmark reports it);
// and the cost of routing an open that no archive serves.
//
// The assets are the generated ones when ZUMBELO_BENCH_ASSETS names their
// folder (the one holding data/), else stand-ins of the same paths and sizes:
// noise for the images and MP3s and a WAV of skewed bytes. data.bin is laid
// out as the packer lays it out: images and MP3s stored as they are, the WAV
// coded.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/manager.h"
#include "archive/routed_table.h"
#include "archive/settings.h"
#include "archive/writer.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"

namespace {

struct Asset {
  const char* path;  // as the game asks for it
  size_t size;       // of the stand-in
};

// What the loading screen loads, and the two images start-up loads first.
const Asset LoadedAssets[] = {
    {"data/texture/titlelogo.png", 83476}, {"data/texture/titlebackground.png", 126897},
    {"data/texture/frame1.png", 98660},    {"data/texture/frame2.png", 88548},
    {"data/texture/frame3.png", 81192},    {"data/bgm/title.mp3", 835918},
    {"data/bgm/gamemain.mp3", 1201110},    {"data/se/select1.mp3", 4178},
    {"data/se/select2.mp3", 15463},        {"data/se/get.mp3", 12119},
    {"data/se/spout.wav", 48554},          {"data/se/gameover.mp3", 48900},
    {"data/texture/velzora.png", 10950},   {"data/texture/wait.png", 13565},
};

std::string archiveFolder, plainFolder, workFolder;
std::vector<std::u16string> paths;

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

std::vector<uint8_t> StandIn(const Asset& asset, uint32_t seed) {
  std::vector<uint8_t> out(asset.size);
  bool wav = std::string(asset.path).ends_with(".wav");
  for (uint8_t& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = wav ? uint8_t('0' + (seed >> 8) % 64) : uint8_t(seed >> 8);
  }
  return out;
}

std::vector<uint8_t> ReadDisk(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  fclose(f);
  return out;
}

void WriteDisk(const std::string& path, const std::vector<uint8_t>& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

// The archive folder holds data.bin only; the plain folder the same files
// unpacked under data/.
int Prepare() {
  char pattern[] = "/tmp/zumbelo-bench-routing-XXXXXX";
  if (!mkdtemp(pattern)) return -1;
  workFolder = pattern;
  archiveFolder = workFolder + "/archive";
  plainFolder = workFolder + "/plain";
  std::filesystem::create_directories(archiveFolder);
  const char* source = getenv("ZUMBELO_BENCH_ASSETS");
  std::vector<std::vector<uint8_t>> contents;
  std::vector<std::u16string> inside;
  uint32_t seed = 7;
  for (const Asset& asset : LoadedAssets) {
    std::vector<uint8_t> data =
        source ? ReadDisk(std::string(source) + "/" + asset.path) : StandIn(asset, seed++);
    if (data.empty()) {
      fprintf(stderr, "missing asset %s\n", asset.path);
      return -1;
    }
    WriteDisk(plainFolder + "/" + asset.path, data);
    contents.push_back(data);
    inside.push_back(Wide(std::string(asset.path).substr(5)));
    paths.push_back(Wide(asset.path));
  }
  std::vector<WriterEntry> entries;
  for (size_t i = 0; i < contents.size(); i++) {
    WriterEntry entry = {};
    entry.path = inside[i].c_str();
    entry.data = contents[i].data();
    entry.size = contents[i].size();
    // As the packer lays out data.bin: images and MP3s, compressed already,
    // are stored as they are.
    std::string name = LoadedAssets[i].path;
    entry.storePlain = name.ends_with(".png") || name.ends_with(".mp3");
    entries.push_back(entry);
  }
  WriterOptions options = {nullptr, 0, 255, 0, 0};
  std::string archive = archiveFolder + "/data.bin";
  if (WriteArchiveFile(entries.data(), entries.size(), &options, nullptr, archive.c_str(), nullptr) !=
      WriterOk)
    return -1;
  return 0;
}

int64_t LoadAll() {
  int64_t bytes = 0;
  for (const std::u16string& path : paths) {
    uint8_t* data = nullptr;
    int64_t size = 0;
    if (FileLoadWhole(path.c_str(), &data, &size) != 0) return -1;
    bytes += size;
    MemFree(data);
  }
  return bytes;
}

void LoadFrom(benchmark::State& state, const std::string& folder) {
  if (chdir(folder.c_str()) != 0) {
    state.SkipWithError("no folder");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    int64_t got = LoadAll();
    if (got < 0) {
      state.SkipWithError("a load failed");
      return;
    }
    bytes += got;
  }
  state.SetBytesProcessed(bytes);
}

void BM_LoadingScreenAssetsFromArchive(benchmark::State& state) {
  LoadFrom(state, archiveFolder);
}
BENCHMARK(BM_LoadingScreenAssetsFromArchive)->Unit(benchmark::kMillisecond);

void BM_LoadingScreenAssetsFromPlainFiles(benchmark::State& state) {
  LoadFrom(state, plainFolder);
}
BENCHMARK(BM_LoadingScreenAssetsFromPlainFiles)->Unit(benchmark::kMillisecond);

// Both in turn within each iteration, so the ratio is taken under the same
// conditions: archive time over plain time.
void BM_ArchiveOverPlainRatio(benchmark::State& state) {
  double archiveSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    for (int which = 0; which < 2; which++) {
      if (chdir((which == 0 ? archiveFolder : plainFolder).c_str()) != 0) {
        state.SkipWithError("no folder");
        return;
      }
      auto begin = std::chrono::steady_clock::now();
      if (LoadAll() < 0) {
        state.SkipWithError("a load failed");
        return;
      }
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      (which == 0 ? archiveSeconds : plainSeconds) += seconds;
    }
  }
  state.counters["ratio"] = plainSeconds > 0 ? archiveSeconds / plainSeconds : 0;
}
BENCHMARK(BM_ArchiveOverPlainRatio)->Unit(benchmark::kMillisecond);

// An open that no archive serves: the walk tries every directory of the
// path, then the plain file opens.
void BM_RoutedOpenOfAPlainFile(benchmark::State& state) {
  if (chdir(plainFolder.c_str()) != 0) {
    state.SkipWithError("no folder");
    return;
  }
  for (auto _ : state) {
    uint64_t handle = RoutedOpen(u"data/se/get.mp3", 0, 1, 0);
    if (handle == 0) {
      state.SkipWithError("open failed");
      return;
    }
    RoutedClose(uint32_t(handle));
  }
}
BENCHMARK(BM_RoutedOpenOfAPlainFile);

// The same open through the platform's plain set, for comparison.
void BM_PlainSetOpen(benchmark::State& state) {
  if (chdir(plainFolder.c_str()) != 0) {
    state.SkipWithError("no folder");
    return;
  }
  for (auto _ : state) {
    uint64_t handle = FilePlainAccessTable.open(u"data/se/get.mp3", 0, 1, 0);
    if (handle == 0) {
      state.SkipWithError("open failed");
      return;
    }
    FilePlainAccessTable.close(uint32_t(handle));
  }
}
BENCHMARK(BM_PlainSetOpen);

// The router alone: a path under no archive, and one the cache serves.
void BM_LocateUnserved(benchmark::State& state) {
  if (chdir(plainFolder.c_str()) != 0) {
    state.SkipWithError("no folder");
    return;
  }
  int slot = -1;
  for (auto _ : state) benchmark::DoNotOptimize(LocateArchive(u"data/se/get.mp3", &slot, nullptr));
}
BENCHMARK(BM_LocateUnserved);

void BM_LocateCached(benchmark::State& state) {
  if (chdir(archiveFolder.c_str()) != 0) {
    state.SkipWithError("no folder");
    return;
  }
  int slot = -1;
  char name[InsideNameBytes];
  for (auto _ : state) {
    if (LocateArchive(u"data/se/get.mp3", &slot, name) != 0) {
      state.SkipWithError("not routed");
      return;
    }
    ReleaseArchive(slot);
  }
}
BENCHMARK(BM_LocateCached);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char start[4096];
  if (!getcwd(start, sizeof start)) return 1;
  if (Prepare() != 0) {
    fprintf(stderr, "could not prepare the asset folders\n");
    return 1;
  }
  FakeReset();
  SetArchiveExtension(u"bin");
  SysSetFileLayer(ArchiveLayerStart, ArchiveLayerEnd);
  if (SysStart() != 0) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SysEnd();
  if (chdir(start) != 0) return 1;
  std::error_code ignored;
  std::filesystem::remove_all(workFolder, ignored);
  return 0;
}
