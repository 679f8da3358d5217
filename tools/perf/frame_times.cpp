// Frame times of the game's busiest screens on the real renderer. Run in a
// folder holding the staged game (data.bin, Animal/), it starts the game as
// the program does, then drives each screen for a number of frames and times
// the work of every frame: the window's messages and the loads' finishing
// (SysPumpMessages, as the game's loop runs it before each frame), keyboard
// read, clear, the scene's update and drawing, the white fade and the
// present. The frame wait is not timed: the frames come at the game's pace,
// each then waiting out its slot, or with "back-to-back" as the second
// argument one straight after another (see paced below). The loads the
// game's wait would finish are finished and timed in the next frame's pump.
//
// Prints one line per screen: name, frames, mean, p95 and max in
// milliseconds, the mean time of the present alone, the first frame, the
// worst of the frames after it, the number of frames whose work overran
// the 16.7 ms slot of a frame at 60 per second (each a frame shown late),
// then the mean and p95 of the floor beside the screen: a frame of one
// full-screen picture after each of the screen's frames (after the loading
// screen, whose pictures are still loading, as many in a row), so that the
// screen and its floor see the same machine; last two lines "floor-..." of
// the same figures (with no floor beside them: 0 and 0) for frames that
// draw nothing or one full-screen picture in a row, the machine's floor
// under the game's screens; first the cost of a fresh page of memory, the
// name of the renderer the window got and the times of start-up's two
// parts.
#include <SDL2/SDL.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "archive/routed_table.h"
#include "game/animal_sets.h"
#include "game/assets.h"
#include "game/board.h"
#include "game/hud.h"
#include "game/loading.h"
#include "game/loop.h"
#include "game/menus.h"
#include "game/new_game.h"
#include "game/phases.h"
#include "game/play_state.h"
#include "game/playfield.h"
#include "game/resources.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

// The slot of one frame at 60 frames per second: a frame whose work takes
// longer is shown late.
constexpr double SlotMs = 1000.0 / 60.0;

// Whether each frame then waits out the rest of its 16.7 ms slot as the
// game's loop does (slept, the last 4 ms spun), untimed: the frames of the
// game come at that pace, and the software driver's threads and the X
// server sleep between them. Back to back (the second argument
// "back-to-back") they stay awake, and every frame comes out cheaper.
bool paced = true;

// The present's share of each timed frame, in ms.
std::vector<double> presentTimes;

// The floor frames timed beside the current screen's, in ms.
std::vector<double> besideFloor;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Waits out the rest of the slot of the frame begun at begin, when paced.
void Pace(Clock::time_point begin) {
  if (!paced) return;
  while (Clock::now() - begin < std::chrono::microseconds(16667 - 4000)) SysSleep(1);
  while (Clock::now() - begin < std::chrono::microseconds(16667)) {
  }
}

// One frame's work with the given key held (0 for none); its time in ms.
double TimedFrame(int heldKey) {
  Clock::time_point begin = Clock::now();
  SysPumpMessages();
  InputReadKeyboard(KeyboardState.down);
  memset(KeyboardState.down, 0, sizeof KeyboardState.down);
  if (heldKey != 0) KeyboardState.down[heldKey] = 1;
  GfxClear();
  GameSceneStep();
  StepFade();
  Clock::time_point present = Clock::now();
  GfxPresent();
  Clock::time_point end = Clock::now();
  presentTimes.push_back(Milliseconds(present, end));
  for (int key = 0; key < 256; key++) KeyboardState.previous[key] = KeyboardState.down[key];
  Pace(begin);
  return Milliseconds(begin, end);
}

// One frame of the floor: the clear, the given drawing and the present,
// paced as the game's frames are; its time in ms, its present's kept in
// presents unless null. The window's messages and the keyboard are left to
// the screen's frames around it, which see them as they would without it.
double FloorFrame(void (*draw)(void), std::vector<double>* presents) {
  Clock::time_point begin = Clock::now();
  GfxClear();
  draw();
  Clock::time_point present = Clock::now();
  GfxPresent();
  Clock::time_point end = Clock::now();
  if (presents != nullptr) presents->push_back(Milliseconds(present, end));
  Pace(begin);
  return Milliseconds(begin, end);
}

// The mean and the p95 of times, which it sorts; 0 and 0 for none.
void MeanAndP95(std::vector<double>& times, double* mean, double* p95) {
  *mean = *p95 = 0;
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  size_t at = (times.size() * 95 + 99) / 100;
  if (at > 0) at--;
  *mean = sum / (double)times.size();
  *p95 = times[at];
}

void Report(const char* name, std::vector<double> times) {
  double present = 0;
  for (double t : presentTimes) present += t;
  present = presentTimes.empty() ? 0 : present / (double)presentTimes.size();
  presentTimes.clear();
  double floorMean, floorP95;
  MeanAndP95(besideFloor, &floorMean, &floorP95);
  besideFloor.clear();
  if (times.empty()) {
    printf("%s\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n", name);
    return;
  }
  // The screen's first frame apart: it may draw what no frame before it did.
  double first = times[0], laterMax = 0;
  for (size_t i = 1; i < times.size(); i++) laterMax = std::max(laterMax, times[i]);
  size_t over = 0;
  for (double t : times) over += t > SlotMs;
  double mean, p95;
  MeanAndP95(times, &mean, &p95);
  printf("%s\t%zu\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%zu\t%.3f\t%.3f\n", name, times.size(), mean, p95,
         times.back(), present, first, laterMax, over, floorMean, floorP95);
  fflush(stdout);
}

// The floor the machine sets under every screen, in the same window and at
// the same pace: a frame that draws nothing (the clear and the present
// alone), and one that draws a single full-screen opaque picture, the
// least any screen of the game draws.
void DrawNothing(void) {}
void DrawOnePicture(void) {
  GfxDrawImage(0, 0, TitleBackgroundTexture, 0);
}

void FloorFrames(const char* name, void (*draw)(void), int frames) {
  std::vector<double> times;
  for (int i = 0; i < frames; i++) times.push_back(FloorFrame(draw, &presentTimes));
  Report(name, times);
}

// One of a screen's frames with the given key held, then a floor frame
// beside it; the screen frame's time in ms.
double ScreenFrame(int heldKey) {
  double ms = TimedFrame(heldKey);
  besideFloor.push_back(FloorFrame(DrawOnePicture, nullptr));
  return ms;
}

// A full ranking: ten scores of the widest size in every mode.
void FillRanking(void) {
  for (int place = 0; place < 10; place++) {
    for (int mode = 0; mode < 3; mode++) {
      ScoreTable.scores[place][mode] = ScoreCap - place * 111111111111LL;
      ScoreTable.times[place][mode] = {2026, 12, 28, 23, 59, 58 - place};
    }
  }
}

void MenuScreenFrames(const char* name, int32_t screen, int frames, int fading) {
  CurrentScene = Menus;
  CurrentMenuScreen = screen;
  MenuCursor = 0;
  std::vector<double> times;
  for (int i = 0; i < frames; i++) {
    if (fading) Fade = {FadeIn, 128};
    times.push_back(ScreenFrame(0));
  }
  Fade = {FadeNone, 0};
  Report(name, times);
}

// The well full to the top row of the start area, mixed animals and
// sweepers, ten bonus animals with their glows, settled in place.
void FillBusyBoard(void) {
  for (int row = 3; row <= 11; row++) {
    for (int column = 1; column <= 10; column++) {
      int8_t kind = static_cast<int8_t>((row * 3 + column) % 8 + 1);
      if ((row + column) % 9 == 0) kind = BonusAnimal;
      if ((row * column) % 17 == 5) kind = BlockCell;
      Board[row][column] = kind;
      CellMotion.targetX[row][column] = CellMotion.drawnX[row][column] =
          static_cast<float>(CellSize * column);
      CellMotion.targetY[row][column] = CellMotion.drawnY[row][column] = static_cast<float>(CellSize * row);
    }
  }
}

int CountBonus(void) {
  int n = 0;
  for (int row = 2; row <= 11; row++) {
    for (int column = 1; column <= 10; column++) n += Board[row][column] == BonusAnimal;
  }
  return n;
}

// What fresh memory costs here: the first touch of each 4 KB page of a new
// 4 MB mapping, the best of three, in microseconds per page. A new
// texture's storage is fresh memory, so where a page fault is dear, making a
// large texture is too.
double FreshPageMicroseconds(void) {
  const size_t bytes = 4u << 20, page = 4096;
  double best = 0;
  for (int round = 0; round < 3; round++) {
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return 0;
    volatile char* bytesAt = static_cast<volatile char*>(mapped);
    Clock::time_point begin = Clock::now();
    for (size_t offset = 0; offset < bytes; offset += page) bytesAt[offset] = 1;
    double us =
        std::chrono::duration<double, std::micro>(Clock::now() - begin).count() / double(bytes / page);
    munmap(mapped, bytes);
    if (round == 0 || us < best) best = us;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 300;
  if (frames < 10) frames = 10;
  paced = !(argc > 2 && strcmp(argv[2], "back-to-back") == 0);
  printf("freshpage\t%.2f\n", FreshPageMicroseconds());
  RegisterBuiltinResources();  // as the program does: its icon is decoded, not drawn
  SysSetFileLayer(ArchiveLayerStart, ArchiveLayerEnd);
  Clock::time_point startBegin = Clock::now();
  int started = GameStartUp();
  double startMs = std::chrono::duration<double, std::milli>(Clock::now() - startBegin).count();
  if (started != 0) {
    fprintf(stderr, "start-up failed (run in the staged game's folder)\n");
    return 1;
  }
  SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(1));
  SDL_RendererInfo info = {};
  if (renderer != nullptr) SDL_GetRendererInfo(renderer, &info);
  // Under the OpenGL renderer its context is current here: the GL driver's
  // own name tells a software rasteriser from a device.
  const char* driver = "";
  using GetString = const unsigned char* (*)(unsigned);
  if (info.name != nullptr && strncmp(info.name, "opengl", 6) == 0) {
    GetString getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned GlRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(GlRenderer) : nullptr;
    if (name != nullptr) driver = reinterpret_cast<const char*>(name);
  }
  printf("renderer\t%s%s%s\n", info.name ? info.name : "unknown", *driver ? ", " : "", driver);

  // Start-up's first frames: the loading screen until the title takes over.
  std::vector<double> loading;
  Clock::time_point loadBegin = Clock::now();
  for (int i = 0; i < 3000 && CurrentScene != Menus; i++) loading.push_back(TimedFrame(0));
  double loadMs = Milliseconds(loadBegin, Clock::now());
  // Start-up's parts: GameStartUp (window, library, fonts, the two loading
  // images), then the loading frames up to the title.
  printf("startup\t%.1f\t%.1f\n", startMs, loadMs);
  if (CurrentScene != Menus) {
    fprintf(stderr, "the loading screen did not end\n");
    return 1;
  }
  // The floor's picture is one of those the loading screen loads: its floor
  // frames come straight after it, as many.
  for (size_t i = 0; i < loading.size(); i++) besideFloor.push_back(FloorFrame(DrawOnePicture, nullptr));
  Report("loading", loading);

  // As after a game: new scores, whose rows the title's first frame warms,
  // to be rendered in the background while the title shows.
  FillRanking();
  MenuScreenFrames("title", Title, frames, 0);
  MenuScreenFrames("title+fade", Title, frames, 1);
  MenuScreenFrames("main-menu", MainMenu, frames, 0);
  MenuScreenFrames("rules", Rules, frames, 0);
  MenuScreenFrames("ranking-full", RankingHard, frames, 0);

  // A game as the menus start it: the set list, the new game, the scene.
  LoadAnimalList();
  ChosenAnimalSet = 0;
  CurrentGameMode = Hard;
  StartNewGame();
  CurrentScene = Play;

  // The busiest still frame: a full well with glowing bonus animals, the
  // pair in the air, and the pause banner over it all.
  FillBusyBoard();
  Countdown = 0;
  PlayPhase = Falling;
  Paused = 1;
  std::vector<double> paused;
  for (int i = 0; i < frames; i++) paused.push_back(ScreenFrame(0));
  char name[64];
  snprintf(name, sizeof name, "play-full-board-%d-glows+pause", CountBonus());
  Report(name, paused);

  // The same well running: the pair falls with Down held, locks, resolves,
  // and the game goes on until it ends or the frames run out.
  Paused = 0;
  std::vector<double> running;
  for (int i = 0; i < frames * 2 && CurrentScene == Play; i++) running.push_back(ScreenFrame(KeyDown));
  Report("play-full-board-running", running);

  // A fresh game of Hard played with Down held, to its end.
  StartNewGame();
  CurrentScene = Play;
  Paused = 0;
  std::vector<double> game;
  for (int i = 0; i < frames * 6 && CurrentScene == Play; i++) game.push_back(ScreenFrame(KeyDown));
  Report("play-hard-game", game);

  FloorFrames("floor-nothing", DrawNothing, frames);
  FloorFrames("floor-one-picture", DrawOnePicture, frames);

  GameShutDown();
  return 0;
}
