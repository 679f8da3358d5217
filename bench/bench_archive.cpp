// The archive reader's costs: the open of an archive of the game's assets
// (the generated assets in the build's stage/data, packed here with the
// writer; a synthetic tree of the same kind when they have not been built)
// with a lookup of every entry, the cost of one lookup in a directory of
// many entries, and a streamed read of a large plain entry against reading
// the same bytes from a plain file in the same run.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/stream.h"
#include "archive/writer.h"
#include "platform/platform.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Source {
  std::u16string path;  // inside the archive
  std::string inner;    // code page 932, '\' separators, as the router hands it over
  Bytes data;
  int plain = 0;
};

// Walks folder and everything below it, adding one Source for each entry that is not a directory.
// prefix carries the path inside the archive, '/' after each directory name. An entry that stat or
// fopen refuses is skipped. The order is whatever readdir gives, so the archive's entry order can
// differ between file systems.
void Collect(const std::string& folder, const std::string& prefix, std::vector<Source>* out) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (struct dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Collect(path, prefix + name + "/", out);
      continue;
    }
    Source s;
    std::string inner = prefix + name;
    // Each byte is widened to one UTF-16 code unit, so a byte above 0x7F becomes the code unit of
    // the same value rather than a decoded character.
    s.path.assign(inner.begin(), inner.end());
    for (char& c : inner)
      if (c == '/') c = '\\';
    s.inner = inner;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) continue;
    s.data.resize((size_t)st.st_size);
    // A short read empties the data, but the file is still added, as an empty file.
    if (fread(s.data.data(), 1, s.data.size(), f) != s.data.size()) s.data.clear();
    fclose(f);
    // The size test keeps a file named just ".png" or ".mp3" from being marked plain; plain files
    // go to the writer as storePlain and are stored without coding.
    s.plain =
        name.size() > 4 && (name.substr(name.size() - 4) == ".png" || name.substr(name.size() - 4) == ".mp3");
    out->push_back(std::move(s));
  }
  closedir(dir);
}

// A linear congruential generator, so the same n and seed always give the same bytes. Text mode
// draws from a 12-character alphabet, which compresses well. Otherwise each byte is bits 8 to 15
// of the state, which hardly compresses.
Bytes Pseudo(size_t n, uint32_t seed, int text) {
  Bytes out(n);
  for (auto& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = text ? (uint8_t)("abcdefgh ,.\n"[(seed >> 8) % 12]) : (uint8_t)(seed >> 8);
  }
  return out;
}

// The generated assets beside this program (build/bench/.. /stage/data), or
// a tree like them.
std::vector<Source> AssetSources(std::string* origin) {
  char self[4096] = {0};
  // readlink does not terminate the string, so n gives the length. The stage folder is the
  // executable's folder plus "/../stage/data", for example /x/build/bench/bench_archive gives
  // /x/build/bench/../stage/data.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::vector<Source> sources;
  if (n > 0) {
    std::string dir(self, (size_t)n);
    dir = dir.substr(0, dir.find_last_of('/'));
    std::string stage = dir + "/../stage/data";
    Collect(stage, "", &sources);
    *origin = stage;
  }
  // A missing or empty stage folder leaves sources empty and falls through to the synthetic tree.
  if (!sources.empty()) return sources;
  *origin = "synthetic";
  const char* names[] = {"bgm/title.mp3",      "bgm/gamemain.mp3",   "se/get.mp3",
                         "se/select1.mp3",     "se/spout.wav",       "texture/titlelogo.png",
                         "texture/frame1.png", "texture/frame2.png", "Animal/list.txt"};
  size_t sizes[] = {800000, 1200000, 12000, 4000, 48000, 200000, 60000, 60000, 2000};
  for (int i = 0; i < 9; i++) {
    Source s;
    std::string inner = names[i];
    s.path.assign(inner.begin(), inner.end());
    for (char& c : inner)
      if (c == '/') c = '\\';
    s.inner = inner;
    // Only index 4 (.wav) and index 8 (.txt) are coded, the same split Collect makes by extension,
    // and only they get compressible text.
    s.plain = i != 4 && i != 8;
    s.data = Pseudo(sizes[i], (uint32_t)i, !s.plain);
    sources.push_back(std::move(s));
  }
  return sources;
}

std::string SaveArchive(const std::vector<Source>& sources, const std::string& name) {
  std::vector<WriterEntry> entries;
  for (const Source& s : sources) {
    WriterEntry e = {};
    e.path = s.path.c_str();
    e.data = s.data.data();
    e.size = s.data.size();
    e.storePlain = s.plain;
    entries.push_back(e);
  }
  // Default key string, no flags, Huffman over the whole file, code page 932 and one worker for
  // each processor.
  WriterOptions options = {nullptr, 0, HuffmanWholeKiB, 0, 0};
  // The process id keeps concurrent runs from writing over each other's archives. Any writer
  // failure aborts, since the benchmarks depend on the archive.
  std::string path = "/tmp/zumbelo_bench_" + std::to_string(getpid()) + "_" + name;
  if (WriteArchiveFile(entries.data(), entries.size(), &options, nullptr, path.c_str(), nullptr) != WriterOk)
    abort();
  return path;
}

std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

struct Fixture {
  std::vector<Source> assets;
  std::string assetArchive;
  std::vector<Source> many;  // 4000 files in 4 directories
  std::string manyArchive;
  std::string bigArchive, bigPlain;
  static constexpr size_t BigSize = 64u << 20;

  Fixture() {
    CharInitCodes();
    std::string origin;
    assets = AssetSources(&origin);
    fprintf(stderr, "assets: %zu files from %s\n", assets.size(), origin.c_str());
    assetArchive = SaveArchive(assets, "assets.bin");
    for (int i = 0; i < 4000; i++) {
      Source s;
      // For i = 5 this gives "DIR1/FILE5.PNG". "DIRn" is always four characters, so inner[4] is
      // the '/' turned into '\'. i % 4 puts 1000 files in each directory.
      std::string inner = "DIR" + std::to_string(i % 4) + "/FILE" + std::to_string(i) + ".PNG";
      s.path = Wide(inner);
      inner[4] = '\\';
      s.inner = inner;
      s.data = Pseudo(16, (uint32_t)i, 0);
      s.plain = 1;
      many.push_back(std::move(s));
    }
    manyArchive = SaveArchive(many, "many.bin");
    Source big;
    big.path = u"BGM/LONG.MP3";
    big.inner = "BGM\\LONG.MP3";
    big.data = Pseudo(BigSize, 99, 0);
    big.plain = 1;
    // The 64 MiB entry is plain, so streaming it reads stored bytes without decoding. The same
    // bytes go to bigPlain, so both reads cover identical data.
    bigArchive = SaveArchive({big}, "big.bin");
    bigPlain = "/tmp/zumbelo_bench_" + std::to_string(getpid()) + "_big.raw";
    FILE* f = fopen(bigPlain.c_str(), "wb");
    fwrite(big.data.data(), 1, big.data.size(), f);
    fclose(f);
  }
  ~Fixture() {
    // The fixture is static, so this runs at process exit and removes every temporary file made
    // above.
    for (const std::string& p : {assetArchive, manyArchive, bigArchive, bigPlain}) unlink(p.c_str());
  }
};

Fixture& Get() {
  // It is built on the first call only, so packing happens once, outside the timed loops, and
  // every benchmark shares it.
  static Fixture fixture;
  return fixture;
}

void BM_OpenAssetsAndLookUpEveryEntry(benchmark::State& state) {
  Fixture& f = Get();
  std::u16string path = Wide(f.assetArchive);
  // Each iteration opens, looks up every asset and closes, so the time covers parsing the table,
  // not only lookups.
  for (auto _ : state) {
    Archive archive = {};
    if (OpenArchiveFile(&archive, path.c_str(), nullptr) != 0) abort();
    for (const Source& s : f.assets) {
      if (FindFileEntry(&archive, s.inner.c_str(), nullptr) == nullptr) abort();
    }
    CloseArchive(&archive);
  }
  state.counters["entries"] = (double)f.assets.size();
}
BENCHMARK(BM_OpenAssetsAndLookUpEveryEntry);

void BM_LookUpAsset(benchmark::State& state) {
  Fixture& f = Get();
  Archive archive = {};
  if (OpenArchiveFile(&archive, Wide(f.assetArchive).c_str(), nullptr) != 0) abort();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindFileEntry(&archive, f.assets[i].inner.c_str(), nullptr));
    if (++i == f.assets.size()) i = 0;
  }
  CloseArchive(&archive);
}
BENCHMARK(BM_LookUpAsset);

// One lookup in a directory of 1000 entries, spread over every position.
void BM_LookUpInALargeDirectory(benchmark::State& state) {
  Fixture& f = Get();
  Archive archive = {};
  if (OpenArchiveFile(&archive, Wide(f.manyArchive).c_str(), nullptr) != 0) abort();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindFileEntry(&archive, f.many[i].inner.c_str(), nullptr));
    // 7 shares no factor with 4000, so i reaches every entry before repeating (0, 7, 14, …).
    // Successive lookups also move between directories and positions.
    i = (i + 7) % f.many.size();
  }
  CloseArchive(&archive);
}
BENCHMARK(BM_LookUpInALargeDirectory);

constexpr uint64_t ReadChunk = 64 * 1024;

void BM_StreamedPlainEntry(benchmark::State& state) {
  Fixture& f = Get();
  Archive archive = {};
  if (OpenArchiveFile(&archive, Wide(f.bigArchive).c_str(), nullptr) != 0) abort();
  Bytes buffer(ReadChunk);
  for (auto _ : state) {
    EntryStream stream;
    // The stream is reopened in each iteration, so every pass reads the entry from its first byte.
    if (OpenEntryStream(&stream, &archive, "BGM\\LONG.MP3", 0) != 0) abort();
    uint64_t total = 0;
    int64_t n;
    while ((n = ReadEntryStream(&stream, buffer.data(), ReadChunk)) > 0) total += (uint64_t)n;
    // A total short of BigSize aborts, so a run that read less cannot report a higher throughput.
    if (total != Fixture::BigSize) abort();
    CloseEntryStream(&stream);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)Fixture::BigSize);
  CloseArchive(&archive);
}
BENCHMARK(BM_StreamedPlainEntry)->Unit(benchmark::kMillisecond);

void BM_PlainFileSameBytes(benchmark::State& state) {
  Fixture& f = Get();
  std::u16string path = Wide(f.bigPlain);
  Bytes buffer(ReadChunk);
  for (auto _ : state) {
    // The PlainFile is zeroed before FilePlainOpen, as the Archive structs above start from {}.
    PlainFile* file = (PlainFile*)MemAlloc(sizeof(PlainFile));
    memset(file, 0, sizeof *file);
    if (FilePlainOpen(file, path.c_str(), 0) != 0) abort();
    uint64_t total = 0, n;
    while ((n = FilePlainRead(buffer.data(), 1, ReadChunk, file)) > 0) total += n;
    if (total != Fixture::BigSize) abort();
    FilePlainClose(file);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)Fixture::BigSize);
}
BENCHMARK(BM_PlainFileSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
