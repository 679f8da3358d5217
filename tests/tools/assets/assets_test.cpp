// The asset generator: runs zumbelo-assets twice into folders of its own
// and checks what the game relies on. Every picture loads through the game
// library with the size the game draws it at; the animal tiles differ in
// outline as well as colour; the glow is black at its edge; the menu band
// of the title background is dark and calm under white text; the well of
// each play frame is opaque and dark. The MP3s are clean chains of MPEG-1
// layer III frames led by a LAME tag frame whose delay and padding give the
// exact length, music lasting at least 30 seconds; the spout WAV is 16-bit
// PCM starting and ending at silence; the animal list reads as the game
// reads it and names folders that hold their tiles; and a second run
// writes the same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/internal.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"

namespace {

std::string First, Second;  // the two output folders

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every file the game and the lead expect.
const char* const Files[] = {
    "data/texture/velzora.png",
    "data/texture/wait.png",
    "data/texture/titlelogo.png",
    "data/texture/titlebackground.png",
    "data/texture/frame1.png",
    "data/texture/frame2.png",
    "data/texture/frame3.png",
    "data/bgm/title.mp3",
    "data/bgm/gamemain.mp3",
    "data/se/select1.mp3",
    "data/se/select2.mp3",
    "data/se/get.mp3",
    "data/se/gameover.mp3",
    "data/se/spout.wav",
    "Animal/list.txt",
    "Animal/forest/Parts.png",
    "Animal/sea/Parts.png",
    "Animal/farm/Parts.png",
    "icon/zumbelo.png",
};

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  float Luma(int x, int y) const {
    const uint8_t* p = At(x, y);
    return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
  }
};

Image Decode(const std::string& path) {
  std::vector<uint8_t> bytes = ReadAll(path);
  DecodedImage decoded{};
  Image image;
  if (PngDecode(bytes.data(), static_cast<int64_t>(bytes.size()), &decoded) != 0) return image;
  image.width = decoded.width;
  image.height = decoded.height;
  image.rgba.assign(decoded.pixels, decoded.pixels + static_cast<size_t>(decoded.width) * decoded.height * 4);
  DecodedImageFree(&decoded);
  return image;
}

class AssetsTest : public ::testing::Test {
 protected:
  // ctest runs every test in a process of its own, so the two runs are
  // made once per build of the generator and kept in this test's folder,
  // under a lock that test processes running side by side share.
  static void SetUpTestSuite() {
    const char* bin = getenv("ZUMBELO_BINARY_DIR");
    std::string tool = std::string(bin ? bin : "../../..") + "/tools/assets/zumbelo-assets";
    struct stat st;
    if (stat(tool.c_str(), &st) != 0) return;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return;
    std::string base = std::string(cwd) + "/generated_assets";
    std::string key = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                      std::to_string(st.st_mtim.tv_nsec);
    int lock = open((base + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock < 0) return;
    flock(lock, LOCK_EX);
    if (ReadText(base + "/stamp") != key) {
      (void)!system(("rm -rf '" + base + "'").c_str());
      mkdir(base.c_str(), 0755);
      // Both runs at once: under the sanitizers one run takes many seconds.
      int firstResult = -1, secondResult = -1;
      std::thread other([&] { secondResult = system((tool + " '" + base + "/b'").c_str()); });
      firstResult = system((tool + " '" + base + "/a'").c_str());
      other.join();
      if (firstResult == 0 && secondResult == 0) {
        std::ofstream(base + "/stamp") << key;
      }
    }
    if (ReadText(base + "/stamp") == key) {
      First = base + "/a";
      Second = base + "/b";
    }
    flock(lock, LOCK_UN);
    close(lock);
  }
  void SetUp() override {
    ASSERT_FALSE(First.empty()) << "zumbelo-assets did not run (is it built?)";
    FakeReset();
  }
  static std::string Path(const char* name) { return First + "/" + name; }
};

TEST_F(AssetsTest, TwoRunsWriteTheSameBytes) {
  ASSERT_FALSE(Second.empty());
  for (const char* name : Files) {
    std::vector<uint8_t> a = ReadAll(First + "/" + name), b = ReadAll(Second + "/" + name);
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_TRUE(a == b) << name << " differs between two runs";
  }
}

TEST_F(AssetsTest, PicturesLoadThroughTheLibraryWithTheirSizes) {
  struct Case {
    const char* path;
    int width, height;  // exact, or the least when atLeast
    bool atLeast;
  };
  const Case cases[] = {
      {"data/texture/velzora.png", 240, 80, true},   {"data/texture/wait.png", 200, 120, true},
      {"data/texture/frame1.png", 1280, 720, false}, {"data/texture/frame2.png", 1280, 720, false},
      {"data/texture/frame3.png", 1280, 720, false}, {"Animal/forest/Parts.png", 768, 64, false},
      {"Animal/sea/Parts.png", 768, 64, false},      {"Animal/farm/Parts.png", 768, 64, false},
      {"icon/zumbelo.png", 256, 256, false},
  };
  for (const Case& c : cases) {
    int image = GfxLoadImage(Wide(Path(c.path)).c_str(), 1);
    ASSERT_NE(image, -1) << c.path;
    int width = 0, height = 0;
    ASSERT_EQ(GfxImageSize(image, &width, &height), 0) << c.path;
    if (c.atLeast) {
      EXPECT_GE(width, c.width) << c.path;
      EXPECT_GE(height, c.height) << c.path;
    } else {
      EXPECT_EQ(width, c.width) << c.path;
      EXPECT_EQ(height, c.height) << c.path;
    }
  }
  // The menu pictures are drawn from the top-left corner over the screen.
  for (const char* path : {"data/texture/titlelogo.png", "data/texture/titlebackground.png"}) {
    int image = GfxLoadImage(Wide(Path(path)).c_str(), 1);
    ASSERT_NE(image, -1) << path;
    int width = 0, height = 0;
    ASSERT_EQ(GfxImageSize(image, &width, &height), 0);
    EXPECT_GT(width, 0);
    EXPECT_LE(width, 1280) << path;
    EXPECT_LE(height, 720) << path;
  }
}

TEST_F(AssetsTest, RunnerFramesAllShowTheFigureAndChangeFromFrameToFrame) {
  Image runner = Decode(Path("data/texture/velzora.png"));
  ASSERT_GE(runner.width, 240);
  std::vector<std::vector<uint8_t>> masks(6);
  for (int k = 0; k < 6; k++) {
    int opaque = 0, lowest = -1;
    for (int y = 0; y < 80; y++)
      for (int x = 0; x < 40; x++) {
        bool on = runner.At(40 * k + x, y)[3] > 128;
        masks[k].push_back(on);
        opaque += on;
        if (on) lowest = y;
      }
    EXPECT_GT(opaque, 300) << "frame " << k;
    EXPECT_GE(lowest, 74) << "frame " << k << " floats above the bar";
  }
  for (int k = 0; k < 6; k++) EXPECT_NE(masks[k], masks[(k + 1) % 6]) << "frames " << k << " and " << k + 1;
}

TEST_F(AssetsTest, AnimalTilesDifferInOutlineAndTheGlowFadesToBlack) {
  for (const char* set : {"forest", "sea", "farm"}) {
    Image parts = Decode(Path((std::string("Animal/") + set + "/Parts.png").c_str()));
    ASSERT_EQ(parts.width, 768) << set;
    auto covered = [&](int tile, int x, int y) { return parts.At(64 * tile + x, y)[3] > 128; };
    // Kinds 1..4 and the bonus animal: each pair of outlines differs in a
    // good part of the tile (pixels covered by one of the two only).
    const int kinds[] = {1, 2, 3, 4, 10};
    for (int i = 0; i < 5; i++)
      for (int j = i + 1; j < 5; j++) {
        int one = 0;
        for (int y = 0; y < 64; y++)
          for (int x = 0; x < 64; x++) one += covered(kinds[i], x, y) != covered(kinds[j], x, y);
        EXPECT_GE(one, 64 * 64 / 10) << set << ": tiles " << kinds[i] << " and " << kinds[j] << " look alike";
      }
    // Every piece tile has something to show; tile 0 is never drawn.
    for (int tile = 1; tile <= 10; tile++) {
      int opaque = 0;
      for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) opaque += covered(tile, x, y);
      EXPECT_GT(opaque, 1200) << set << " tile " << tile;
    }
    // The glow: opaque black at the edge, bright in the middle.
    EXPECT_EQ(parts.At(704, 0)[0] + parts.At(704, 0)[1] + parts.At(704, 0)[2], 0) << set;
    EXPECT_EQ(parts.At(704 + 32, 0)[0], 0) << set;
    EXPECT_GT(parts.Luma(704 + 32, 32), 0.7f) << set;
  }
}

TEST_F(AssetsTest, MenuBandIsDarkAndCalmAndTheWellIsOpaqueAndDark) {
  Image back = Decode(Path("data/texture/titlebackground.png"));
  ASSERT_EQ(back.width, 1280);
  double sum = 0, sum2 = 0;
  int n = 0;
  for (int y = 200; y < 660; y += 2)
    for (int x = 190; x < 1090; x += 2) {
      double l = back.Luma(x, y);
      sum += l;
      sum2 += l * l;
      n++;
    }
  double mean = sum / n, spread = std::sqrt(sum2 / n - mean * mean);
  EXPECT_LT(mean, 0.45) << "white menu text needs a darker band";
  EXPECT_LT(spread, 0.08) << "the band behind the menu texts is busy";
  // The logo leaves that band alone.
  Image logo = Decode(Path("data/texture/titlelogo.png"));
  for (int y = 200; y < logo.height; y++)
    for (int x = 0; x < logo.width; x += 4) ASSERT_EQ(logo.At(x, y)[3], 0) << x << "," << y;

  for (const char* frame :
       {"data/texture/frame1.png", "data/texture/frame2.png", "data/texture/frame3.png"}) {
    Image f = Decode(Path(frame));
    ASSERT_EQ(f.width, 1280) << frame;
    for (int y = 44; y < 676; y += 8)
      for (int x = 36; x < 668; x += 8) {
        ASSERT_EQ(f.At(x, y)[3], 255) << frame << " " << x << "," << y;
        ASSERT_LT(f.Luma(x, y), 0.3f) << frame << " " << x << "," << y;
      }
  }
}

// ---- Sound -------------------------------------------------------------------

struct Mp3Info {
  bool ok = false;
  std::string error;
  int sampleRate = 0, channels = 0, frames = 0;
  int tagFrames = 0, delay = 0, padding = 0;
  double Seconds() const { return (tagFrames * 1152.0 - delay - padding) / sampleRate; }
};

Mp3Info ReadMp3(const std::vector<uint8_t>& b) {
  static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int rates[4] = {44100, 48000, 32000, 0};
  Mp3Info info;
  size_t at = 0;
  while (at < b.size()) {
    if (at + 4 > b.size() || b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0) {
      info.error = "no frame sync at " + std::to_string(at);
      return info;
    }
    int version = (b[at + 1] >> 3) & 3, layer = (b[at + 1] >> 1) & 3;
    int rate = rates[(b[at + 2] >> 2) & 3], bitrate = kbps[b[at + 2] >> 4];
    if (version != 3 || layer != 1 || rate == 0 || bitrate == 0) {
      info.error = "not an MPEG-1 layer III frame at " + std::to_string(at);
      return info;
    }
    if (at == 0) {
      info.sampleRate = rate;
      info.channels = (b[3] >> 6) == 3 ? 1 : 2;
    }
    at += 144000 * bitrate / rate + ((b[at + 2] >> 1) & 1);
    info.frames++;
  }
  if (at != b.size()) {
    info.error = "the last frame is cut short";
    return info;
  }
  // The tag frame: "Info" or "Xing" after the side information, then the
  // LAME extension with the encoder delay and padding.
  size_t tag = 4 + (info.channels == 1 ? 17 : 32);
  std::string id(b.begin() + tag, b.begin() + tag + 4);
  if (id != "Info" && id != "Xing") {
    info.error = "no Info/Xing tag in the first frame";
    return info;
  }
  auto be32 = [&](size_t p) {
    return static_cast<int>((uint32_t{b[p]} << 24) | (uint32_t{b[p + 1]} << 16) | (uint32_t{b[p + 2]} << 8) |
                            b[p + 3]);
  };
  int flags = be32(tag + 4);
  size_t p = tag + 8;
  if (!(flags & 1)) {
    info.error = "the tag has no frame count";
    return info;
  }
  info.tagFrames = be32(p);
  p += 4;
  if (flags & 2) p += 4;
  if (flags & 4) p += 100;
  if (flags & 8) p += 4;
  if (std::string(b.begin() + p, b.begin() + p + 4) != "LAME") {
    info.error = "no LAME extension in the tag";
    return info;
  }
  info.delay = (b[p + 21] << 4) | (b[p + 22] >> 4);
  info.padding = ((b[p + 22] & 0x0F) << 8) | b[p + 23];
  info.ok = true;
  return info;
}

TEST_F(AssetsTest, Mp3sAreFramesWithATagThatGivesTheirLength) {
  struct Case {
    const char* path;
    double minSeconds, maxSeconds;
  };
  const Case cases[] = {
      {"data/bgm/title.mp3", 30, 600},  {"data/bgm/gamemain.mp3", 30, 600}, {"data/se/select1.mp3", 0.05, 3},
      {"data/se/select2.mp3", 0.05, 3}, {"data/se/get.mp3", 0.05, 3},       {"data/se/gameover.mp3", 0.5, 8},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = ReadAll(Path(c.path));
    Mp3Info info = ReadMp3(bytes);
    ASSERT_TRUE(info.ok) << c.path << ": " << info.error;
    EXPECT_EQ(info.sampleRate, 44100) << c.path;
    // The tag counts the audio frames that follow it.
    EXPECT_EQ(info.tagFrames, info.frames - 1) << c.path;
    EXPECT_GT(info.delay, 0) << c.path;
    EXPECT_LT(info.padding, 1152 + 1152) << c.path;
    EXPECT_GE(info.Seconds(), c.minSeconds) << c.path;
    EXPECT_LE(info.Seconds(), c.maxSeconds) << c.path;
    int sound = SndLoad(Wide(Path(c.path)).c_str());
    EXPECT_NE(sound, -1) << c.path;
    EXPECT_EQ(AsyncHandleState(sound), 0) << c.path;
  }
}

// Decodes with Debian's lame program when it is installed: the decoded
// length must be exactly the tag's, and the step across the loop point no
// bigger than the music's ordinary steps.
TEST_F(AssetsTest, MusicDecodesToItsExactLengthAndJoinsAtTheLoopPoint) {
  if (system("command -v lame > /dev/null 2>&1") != 0) GTEST_SKIP() << "the lame program is not installed";
  for (const char* path : {"data/bgm/title.mp3", "data/bgm/gamemain.mp3"}) {
    Mp3Info info = ReadMp3(ReadAll(Path(path)));
    ASSERT_TRUE(info.ok) << path;
    std::string wav = "assets_test_decoded.wav";
    ASSERT_EQ(system(("lame --quiet --decode '" + Path(path) + "' '" + wav + "'").c_str()), 0);
    std::vector<uint8_t> b = ReadAll(wav);
    ASSERT_GT(b.size(), 44u);
    size_t samples = (b.size() - 44) / 2;
    int frames = static_cast<int>(samples / info.channels);
    EXPECT_EQ(frames, info.tagFrames * 1152 - info.delay - info.padding) << path;
    auto at = [&](size_t i) { return static_cast<int16_t>(b[44 + 2 * i] | (b[45 + 2 * i] << 8)) / 32768.0; };
    double typical = 0;
    for (size_t i = info.channels; i < samples; i++) typical += std::fabs(at(i) - at(i - info.channels));
    typical /= samples;
    for (int ch = 0; ch < info.channels; ch++) {
      double join = std::fabs(at(ch) - at(samples - info.channels + ch));
      EXPECT_LT(join, 4 * typical + 0.01) << path << " clicks at its loop point";
    }
  }
}

TEST_F(AssetsTest, SpoutIsSixteenBitPcmFromSilenceToSilence) {
  std::vector<uint8_t> b = ReadAll(Path("data/se/spout.wav"));
  ASSERT_GE(b.size(), 44u);
  auto u16 = [&](size_t p) { return b[p] | (b[p + 1] << 8); };
  auto u32 = [&](size_t p) { return static_cast<uint32_t>(u16(p) | (u16(p + 2) << 16)); };
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1);  // PCM
  int channels = u16(22);
  EXPECT_TRUE(channels == 1 || channels == 2);
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 44100u * channels * 2);
  EXPECT_EQ(u16(32), channels * 2);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  uint32_t size = u32(40);
  ASSERT_EQ(size, b.size() - 44);
  double seconds = size / (2.0 * channels * 44100);
  EXPECT_GT(seconds, 0.1);
  EXPECT_LT(seconds, 3.0);
  auto sample = [&](size_t i) { return std::abs(static_cast<int16_t>(u16(44 + 2 * i))); };
  EXPECT_LT(sample(0), 300);
  EXPECT_LT(sample(size / 2 - 1), 300);
  int sound = SndLoad(Wide(Path("data/se/spout.wav")).c_str());
  EXPECT_EQ(AsyncHandleState(sound), 0);
}

// ---- The animal list ---------------------------------------------------------

TEST_F(AssetsTest, AnimalListReadsAsTheGameReadsIt) {
  std::vector<uint8_t> b = ReadAll(Path("Animal/list.txt"));
  ASSERT_GE(b.size(), 2u);
  ASSERT_EQ(b.size() % 2, 0u);
  std::vector<char16_t> units;
  for (size_t i = 0; i + 1 < b.size(); i += 2) units.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
  ASSERT_EQ(units[0], 0xFEFF);
  // Lines: every one ends with CR LF, the last included; no lone CR or LF.
  std::vector<std::u16string> lines;
  std::u16string line;
  for (size_t i = 1; i < units.size(); i++) {
    if (units[i] == u'\r') {
      ASSERT_LT(i + 1, units.size());
      ASSERT_EQ(units[i + 1], u'\n');
      lines.push_back(line);
      line.clear();
      i++;
    } else {
      ASSERT_NE(units[i], u'\n') << "a LF without CR";
      line.push_back(units[i]);
    }
  }
  EXPECT_TRUE(line.empty()) << "the last line has no CR LF";
  ASSERT_EQ(lines.size() % 2, 0u);
  ASSERT_GE(lines.size(), 6u);
  ASSERT_LE(lines.size(), 16u);
  for (size_t i = 0; i < lines.size(); i += 2) {
    const std::u16string& folder = lines[i];
    const std::u16string& display = lines[i + 1];
    ASSERT_FALSE(folder.empty());
    ASSERT_FALSE(display.empty());
    EXPECT_EQ(folder.find(u' '), std::u16string::npos);
    EXPECT_EQ(display.find(u' '), std::u16string::npos);
    bool japanese = false;
    for (char16_t u : display) japanese |= u >= 0x3040;
    EXPECT_TRUE(japanese) << "display name of set " << i / 2;
    std::string name;
    for (char16_t u : folder) {
      ASSERT_LT(u, 0x80);
      name += static_cast<char>(u);
    }
    EXPECT_TRUE(IsDirectory(First + "/Animal/" + name)) << name;
    Image parts = Decode(First + "/Animal/" + name + "/Parts.png");
    EXPECT_EQ(parts.width, 768) << name;
    EXPECT_EQ(parts.height, 64) << name;
  }
}

}  // namespace
