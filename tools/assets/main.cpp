// zumbelo-assets OUTPUT_DIR: writes every picture and sound of the game into
// the game directory OUTPUT_DIR (data/texture, data/bgm, data/se, the
// animal sets under Animal/ with their list, and the window icon under
// icon/). Each file is made by its own thread; every one of them depends on
// nothing but this program, so the bytes are the same on every run.
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/assets/assets.h"

namespace {

int MakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0) {
        struct stat st;
        if (stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
      }
    }
  }
  return 0;
}

// Animal/list.txt: UTF-16LE with its byte-order mark, two lines per set
// (folder, display name), every line ended by CR LF.
int WriteAnimalList(const std::string& path) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  auto put = [&](const std::u16string& text) {
    for (char16_t u : text) {
      bytes.push_back(static_cast<uint8_t>(u & 0xFF));
      bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    bytes.insert(bytes.end(), {0x0D, 0x00, 0x0A, 0x00});
  };
  for (int i = 0; i < AnimalSetCount; i++) {
    std::string folder = AnimalSets[i].folder;
    put(std::u16string(folder.begin(), folder.end()));
    put(AnimalSets[i].display);
  }
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return -1;
  size_t n = fwrite(bytes.data(), 1, bytes.size(), f);
  return (fclose(f) == 0 && n == bytes.size()) ? 0 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: zumbelo-assets OUTPUT_DIR\n");
    return 2;
  }
  std::string out = argv[1];
  for (const char* dir : {"data/texture", "data/bgm", "data/se", "Animal", "icon"})
    if (MakeDirs(out + "/" + dir) != 0) {
      fprintf(stderr, "zumbelo-assets: cannot create %s/%s\n", out.c_str(), dir);
      return 1;
    }
  for (int i = 0; i < AnimalSetCount; i++)
    if (MakeDirs(out + "/Animal/" + AnimalSets[i].folder) != 0) return 1;

  struct Job {
    std::string path;
    std::function<int(const std::string&)> make;
  };
  auto png = [](Canvas (*draw)()) { return [draw](const std::string& p) { return WritePng(p, draw()); }; };
  auto mp3 = [](Audio (*make)(), int kbps) {
    return [make, kbps](const std::string& p) { return WriteMp3(p, make(), kbps); };
  };
  std::vector<Job> jobs = {
      {"data/bgm/gamemain.mp3", mp3(MakeGameMusic, 160)},
      {"data/bgm/title.mp3", mp3(MakeTitleMusic, 160)},
      {"data/texture/velzora.png", png(MakeRunner)},
      {"data/texture/wait.png", png(MakeWait)},
      {"data/texture/titlelogo.png", png(MakeTitleLogo)},
      {"data/texture/titlebackground.png", png(MakeTitleBackground)},
      {"data/texture/frame1.png", [](const std::string& p) { return WritePng(p, MakeFrame(0)); }},
      {"data/texture/frame2.png", [](const std::string& p) { return WritePng(p, MakeFrame(1)); }},
      {"data/texture/frame3.png", [](const std::string& p) { return WritePng(p, MakeFrame(2)); }},
      {"data/se/select1.mp3", mp3(MakeSelect1, 128)},
      {"data/se/select2.mp3", mp3(MakeSelect2, 128)},
      {"data/se/get.mp3", mp3(MakeGet, 128)},
      {"data/se/gameover.mp3", mp3(MakeGameOver, 128)},
      {"data/se/spout.wav", [](const std::string& p) { return WriteWav(p, MakeSpout()); }},
      {"Animal/list.txt", WriteAnimalList},
      {"icon/zumbelo.png", png(MakeIcon)},
  };
  for (int i = 0; i < AnimalSetCount; i++)
    jobs.push_back({std::string("Animal/") + AnimalSets[i].folder + "/Parts.png",
                    [i](const std::string& p) { return WritePng(p, MakeParts(i)); }});

  // A few workers take the jobs in order; the longest come first.
  std::atomic<size_t> next{0};
  std::atomic<int> failed{0};
  unsigned count = std::thread::hardware_concurrency();
  count = count < 1 ? 1 : count > 8 ? 8 : count;
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < count; w++)
    workers.emplace_back([&] {
      for (size_t j; (j = next++) < jobs.size();) {
        std::string path = out + "/" + jobs[j].path;
        if (jobs[j].make(path) != 0) {
          fprintf(stderr, "zumbelo-assets: cannot write %s\n", path.c_str());
          failed = 1;
        }
      }
    });
  for (std::thread& t : workers) t.join();
  return failed ? 1 : 0;
}
