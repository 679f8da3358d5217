// The archive's codecs side by side with zlib's inflate and LZ4 on the same
// data: MB/s of output for every decoder (LZ, Huffman, the archive's
// Huffman-over-LZ pipeline, inflate of a default and of a Huffman-only
// deflate stream, LZ4_decompress_safe), MB/s of input for the encoders,
// GB/s for the cipher, and the compression ratio of each (stored bytes /
// original bytes). Corpora: text (this repository's sources), binary (this
// program), raw pixels (a picture drawn here), and, when a build has
// generated them, the game's assets the packer codes (everything but PNG
// and MP3), with a benchmark that packs all of the game's assets.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/cipher.h"
#include "archive/huffman.h"
#include "archive/lz.h"
#include "archive/writer.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Reads the whole file into memory; a path that cannot be opened gives an empty vector.
Bytes Load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Returns nonzero for .png and .mp3 files, matching the extension in any letter case. These files
// are excluded from the assets corpus and are marked as such in each packed entry.
int IsCompressedAsset(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = (char)tolower(c);
  return ext == ".png" || ext == ".mp3";
}

// Joins the .cpp, .h and .txt files under the listed source folders into one corpus. Folders that
// are absent are skipped.
Bytes SourceText() {
  Bytes text;
  for (const char* folder : {"archive", "game", "platform", "tests", "tools"}) {
    fs::path dir = fs::path(ZUMBELO_SOURCE_DIR) / folder;
    if (!fs::exists(dir)) continue;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".txt")) files.push_back(e.path());
    }
    // Sorting the paths makes the corpus byte-identical from run to run, so ratios and speeds can
    // be compared between runs.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      Bytes b = Load(f);
      text.insert(text.end(), b.begin(), b.end());
    }
  }
  return text;
}

// A 1024 x 1024 RGBA picture: gradients, flat shapes with hard edges, and a
// little noise, as the game's drawn assets are.
Bytes Pixels() {
  const int w = 1024, h = 1024;
  // The pixels are interleaved as four bytes per pixel, row after row, which is 4 MiB in all.
  Bytes p((size_t)w * h * 4);
  // A fixed seed makes the noise, and so the ratios, the same in every run.
  std::mt19937 rng(1);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      uint8_t* q = &p[((size_t)y * w + x) * 4];
      // The circle has its centre at (400, 500) and a radius of 200.
      int inCircle = (x - 400) * (x - 400) + (y - 500) * (y - 500) < 200 * 200;
      int inBox = x > 650 && x < 900 && y > 100 && y < 400;
      // Outside the shapes, red and green follow x/4 and y/4; at x = 100, y = 40 they are 25 and
      // 10.
      q[0] = inCircle ? 240 : (uint8_t)(x / 4);
      q[1] = inBox ? 30 : (uint8_t)(y / 4);
      q[2] = (uint8_t)((x + y) / 8 + (rng() % 4));
      // Outside the shapes, alpha alternates in stripes 32 pixels wide: 0 when x % 64 < 32,
      // otherwise 255.
      q[3] = inCircle || inBox ? 255 : (x % 64 < 32 ? 0 : 255);
    }
  }
  return p;
}

// The generated assets of this build, unpacked (the build keeps them in
// assets/data before packing them into data.bin); none when not built.
fs::path AssetFolder() {
  // An empty path tells AssetFiles, and through it Register, that no assets are available.
  fs::path own = fs::path(ZUMBELO_BINARY_DIR) / "assets/data";
  if (fs::exists(own)) return own;
  return {};
}

std::vector<fs::path> AssetFiles() {
  std::vector<fs::path> files;
  fs::path folder = AssetFolder();
  if (folder.empty()) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  // The sort fixes the order in which the assets are concatenated and packed.
  std::sort(files.begin(), files.end());
  return files;
}

struct Corpus {
  std::string name;
  Bytes raw;
  // Each field is the raw bytes coded once in Register, before timing starts. lzHuffman is the
  // Huffman coding of lz, not of raw.
  Bytes lz, huffman, lzHuffman, deflate, deflateHuffman, lz4;
};

Bytes LzOf(const Bytes& raw) {
  // The output is sized to LzEncodeBound and then shrunk to the byte count LzEncode returns.
  Bytes out(LzEncodeBound(raw.size()));
  out.resize((size_t)LzEncode(raw.data(), raw.size(), out.data(), out.size()));
  return out;
}

Bytes HuffmanOf(const Bytes& raw) {
  // Twice the input plus 4096 bytes is the room given to HuffmanEncode here, in the encode
  // benchmark and in the fuzzer.
  Bytes out(raw.size() * 2 + 4096);
  out.resize((size_t)HuffmanEncode(raw.data(), raw.size(), out.data(), out.size()));
  return out;
}

Bytes DeflateOf(const Bytes& raw, int strategy) {
  z_stream z = {};
  // The stream uses level 6, a 15-bit window with a zlib header, and memLevel 8. The header is
  // what lets inflateInit read it back with its defaults.
  deflateInit2(&z, 6, Z_DEFLATED, 15, 8, strategy);
  // deflateBound gives enough room for a single Z_FINISH call to finish the whole stream.
  Bytes out(deflateBound(&z, raw.size()));
  z.next_in = const_cast<uint8_t*>(raw.data());
  z.avail_in = (uInt)raw.size();
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  deflate(&z, Z_FINISH);
  // total_out is the compressed length, so the vector is trimmed to exactly the stored stream.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes Lz4Of(const Bytes& raw) {
  // LZ4_compressBound gives enough room for LZ4_compress_default to succeed on any input.
  Bytes out((size_t)LZ4_compressBound((int)raw.size()));
  out.resize((size_t)LZ4_compress_default((const char*)raw.data(), (char*)out.data(), (int)raw.size(),
                                          (int)out.size()));
  return out;
}

// Filled once by Register and never freed. The benchmarks hold pointers into this vector, so it
// must not grow after they are registered.
std::vector<Corpus>* corpora;

// The output buffer must already be the raw size, because inflate runs in a single call with
// Z_FINISH.
void Inflate(const Bytes& stream, Bytes* out) {
  z_stream z = {};
  inflateInit(&z);
  z.next_in = const_cast<uint8_t*>(stream.data());
  z.avail_in = (uInt)stream.size();
  z.next_out = out->data();
  z.avail_out = (uInt)out->size();
  // Any result other than Z_STREAM_END, such as too small an output or a corrupt stream, stops the
  // run.
  if (inflate(&z, Z_FINISH) != Z_STREAM_END) abort();
  inflateEnd(&z);
}

void Report(benchmark::State& state, const Corpus& c, const Bytes& stored) {
  // Bytes are counted from the raw size for every benchmark that uses this. Decoders therefore
  // report MB/s of output and encoders MB/s of input.
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)c.raw.size());
  // The ratio is stored bytes over raw bytes: 400,000 stored from 1,048,576 raw gives about 0.38.
  state.counters["ratio"] = (double)stored.size() / (double)c.raw.size();
}

void LzDecodeBench(benchmark::State& state, const Corpus* c) {
  Bytes out(c->raw.size());
  uint32_t size;
  for (auto _ : state) {
    if (LzDecode(c->lz.data(), c->lz.size(), out.data(), out.size(), &size) != 0) abort();
    // Prevents the decoded output from being treated as unused and the decode from being dropped.
    benchmark::DoNotOptimize(out.data());
  }
  // The result is checked once, after the timed loop, so the comparison is not counted in the
  // timing.
  if (out != c->raw) abort();
  Report(state, *c, c->lz);
}

void HuffmanDecodeBench(benchmark::State& state, const Corpus* c) {
  Bytes out(c->raw.size());
  uint64_t size;
  for (auto _ : state) {
    if (HuffmanDecode(c->huffman.data(), c->huffman.size(), out.data(), out.size(), &size) != 0) abort();
    benchmark::DoNotOptimize(out.data());
  }
  if (out != c->raw) abort();
  Report(state, *c, c->huffman);
}

void LzHuffmanDecodeBench(benchmark::State& state, const Corpus* c) {
  // The intermediate buffer takes the LZ stream back from Huffman, so it is sized to that stream.
  Bytes lz(c->lz.size()), out(c->raw.size());
  uint64_t size;
  uint32_t outSize;
  for (auto _ : state) {
    if (HuffmanDecode(c->lzHuffman.data(), c->lzHuffman.size(), lz.data(), lz.size(), &size) != 0) abort();
    // Each timed iteration runs both stages in reverse of how Register built the stream: Huffman
    // first, then LZ.
    if (LzDecode(lz.data(), lz.size(), out.data(), out.size(), &outSize) != 0) abort();
    benchmark::DoNotOptimize(out.data());
  }
  if (out != c->raw) abort();
  Report(state, *c, c->lzHuffman);
}

// Serves both the default and the Huffman-only deflate streams. Register chooses which one by
// passing the stream pointer.
void InflateBench(benchmark::State& state, const Corpus* c, const Bytes* stream) {
  Bytes out(c->raw.size());
  for (auto _ : state) {
    Inflate(*stream, &out);
    benchmark::DoNotOptimize(out.data());
  }
  if (out != c->raw) abort();
  Report(state, *c, *stream);
}

void Lz4DecodeBench(benchmark::State& state, const Corpus* c) {
  Bytes out(c->raw.size());
  for (auto _ : state) {
    int n = LZ4_decompress_safe((const char*)c->lz4.data(), (char*)out.data(), (int)c->lz4.size(),
                                (int)out.size());
    // LZ4_decompress_safe returns the decoded length, or a negative number on error. Anything
    // other than the full raw size stops the run.
    if (n != (int)out.size()) abort();
    benchmark::DoNotOptimize(out.data());
  }
  if (out != c->raw) abort();
  Report(state, *c, c->lz4);
}

void LzEncodeBench(benchmark::State& state, const Corpus* c) {
  Bytes out(LzEncodeBound(c->raw.size()));
  int64_t n = 0;
  // The stream from the last iteration is the one measured for the ratio.
  for (auto _ : state) n = LzEncode(c->raw.data(), c->raw.size(), out.data(), out.size());
  out.resize((size_t)n);
  Report(state, *c, out);
}

void HuffmanEncodeBench(benchmark::State& state, const Corpus* c) {
  Bytes out(c->raw.size() * 2 + 4096);
  int64_t n = 0;
  for (auto _ : state) n = HuffmanEncode(c->raw.data(), c->raw.size(), out.data(), out.size());
  out.resize((size_t)n);
  Report(state, *c, out);
}

void CipherBench(benchmark::State& state) {
  // Works on a 16 MiB buffer of constant bytes; the codecs are not involved.
  Bytes data(16 << 20, 0x5A);
  const uint8_t key[7] = {1, 2, 3, 4, 5, 6, 7};
  for (auto _ : state) {
    // Starting three bytes in means the cipher begins at an address that is not word-aligned.
    XorWithKey(data.data() + 3, (int64_t)data.size() - 3, 12345, key);
    benchmark::DoNotOptimize(data.data());
  }
  // Only the bytes actually passed to XorWithKey are counted.
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(data.size() - 3));
}

// Packing every generated asset, the way the packer does it.
void PackAssetsBench(benchmark::State& state, std::vector<fs::path> files) {
  // Recomputed here so that each entry's name is its path relative to the asset folder.
  fs::path folder = AssetFolder();
  std::vector<Bytes> data;
  std::vector<std::u16string> paths;
  uint64_t total = 0;
  for (const fs::path& f : files) {
    data.push_back(Load(f));
    total += data.back().size();
    // generic_string gives forward slashes on every platform, for example "texture/x.png".
    std::string relative = fs::relative(f, folder).generic_string();
    // Each char becomes one char16_t unit.
    paths.push_back(std::u16string(relative.begin(), relative.end()));
  }
  std::vector<WriterEntry> entries;
  // The entries are built in a separate loop, after paths and data have stopped growing. Their
  // c_str() and data() pointers would not survive a reallocation.
  for (size_t i = 0; i < files.size(); i++) {
    entries.push_back(
        {paths[i].c_str(), data[i].data(), data[i].size(), 0, 0, 0, 0, IsCompressedAsset(files[i])});
  }
  uint64_t archiveSize = 0;
  for (auto _ : state) {
    uint8_t* image;
    // Passes null options, so the packer's defaults are used. The image is freed each iteration,
    // and archiveSize keeps the size from the last pass.
    if (WriteArchiveMemory(entries.data(), entries.size(), nullptr, &image, &archiveSize, nullptr) !=
        WriterOk)
      abort();
    MemFree(image);
  }
  // Throughput is counted in input bytes. ratio is the archive size over the total size of the
  // assets.
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)total);
  state.counters["ratio"] = (double)archiveSize / (double)total;
  state.counters["files"] = (double)files.size();
}

void Register() {
  // All corpora are added before any address is taken at the registration loop below, so those
  // pointers stay valid.
  corpora = new std::vector<Corpus>();
  auto add = [](const std::string& name, Bytes raw) {
    Corpus c;
    c.name = name;
    c.raw = std::move(raw);
    corpora->push_back(std::move(c));
  };
  add("text", SourceText());
  // On Linux this path names the running executable, which serves as the binary corpus.
  add("binary", Load("/proc/self/exe"));
  add("pixels", Pixels());
  std::vector<fs::path> assets = AssetFiles();
  Bytes coded;
  for (const fs::path& f : assets) {
    // PNG and MP3 files are left out. The remaining assets are joined in sorted order to form one
    // corpus.
    if (IsCompressedAsset(f)) continue;
    Bytes b = Load(f);
    coded.insert(coded.end(), b.begin(), b.end());
  }
  if (!coded.empty()) add("assets", coded);

  // Every stream is coded once, up front. Because this happens before benchmark::Initialize, a
  // benchmark filter does not skip this work.
  for (Corpus& c : *corpora) {
    c.lz = LzOf(c.raw);
    c.huffman = HuffmanOf(c.raw);
    c.lzHuffman = HuffmanOf(c.lz);
    c.deflate = DeflateOf(c.raw, Z_DEFAULT_STRATEGY);
    c.deflateHuffman = DeflateOf(c.raw, Z_HUFFMAN_ONLY);
    c.lz4 = Lz4Of(c.raw);
  }
  for (const Corpus& c : *corpora) {
    const Corpus* p = &c;
    benchmark::RegisterBenchmark(("LzDecode/" + c.name).c_str(), LzDecodeBench, p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Lz4DecompressSafe/" + c.name).c_str(), Lz4DecodeBench, p)
        ->Unit(benchmark::kMillisecond);
    // Inflate and InflateHuffmanOnly share one function and differ only in the stream they are
    // given.
    benchmark::RegisterBenchmark(("Inflate/" + c.name).c_str(), InflateBench, p, &p->deflate)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("HuffmanDecode/" + c.name).c_str(), HuffmanDecodeBench, p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("InflateHuffmanOnly/" + c.name).c_str(), InflateBench, p,
                                 &p->deflateHuffman)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("HuffmanOverLzDecode/" + c.name).c_str(), LzHuffmanDecodeBench, p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("LzEncode/" + c.name).c_str(), LzEncodeBench, p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("HuffmanEncode/" + c.name).c_str(), HuffmanEncodeBench, p)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("XorWithKey", CipherBench)->Unit(benchmark::kMillisecond);
  if (!assets.empty()) {
    // The asset list is bound by value, so the benchmark keeps its own copy.
    benchmark::RegisterBenchmark("PackAllAssets", PackAssetsBench, assets)->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before Register, which codes and registers everything.
  CharInitCodes();
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
