// The loading screen on the real SDL layer: its total, each step and its
// end count the twelve asset loads and nothing else the library does in the
// background, the warming of texts included. Every load's file open waits at a gate that lets the opens
// through one at a time, so no load finishes before the total is taken and
// each step of the bar can be seen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "game/loading.h"
#include "game/loop.h"
#include "game/menus.h"
#include "game/scene_rules.h"
#include "game/text.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_hooks.h"
#include "tests/platform/sdl_test_support.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

// The gate in front of the file-access table's open.
std::mutex gateLock;
std::condition_variable gateWake;
int admitted = 0;  // opens let through and not yet taken
bool gateOpen = true;
FileAccessTable throughTable;  // the table the gate stands in front of

uint64_t GatedOpen(const char16_t* path, int32_t cache, int32_t unused, int32_t background) {
  {
    std::unique_lock<std::mutex> hold(gateLock);
    gateWake.wait(hold, [] { return gateOpen || admitted > 0; });
    if (!gateOpen) admitted--;
  }
  return throughTable.open(path, cache, unused, background);
}

void SetGate(bool open, int admit) {
  std::lock_guard<std::mutex> hold(gateLock);
  gateOpen = open;
  admitted += admit;
  gateWake.notify_all();
}

// Waits (ten seconds at most) until the library counts that many loads
// pending.
bool PendingBecomes(int count) {
  for (int i = 0; i < 10000 && AsyncPendingCount() != count; i++) SysSleep(1);
  return AsyncPendingCount() == count;
}

class SdlLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    ASSERT_EQ(EnterTempFolder(&folder_, "sdl-loading"), 0);
    for (const char* folder : {"data", "data/texture", "data/bgm", "data/se"})
      ASSERT_EQ(mkdir(folder, 0755), 0);
    std::vector<Rgba> pixels(240 * 120, Rgba{128, 128, 128, 255});
    for (const char* name : {"titlelogo", "titlebackground", "frame1", "frame2", "frame3", "velzora", "wait"})
      WritePng(std::string("data/texture/") + name + ".png", 240, 120, pixels);
    for (const char* path :
         {"data/bgm/title.mp3", "data/bgm/gamemain.mp3", "data/se/select1.mp3", "data/se/select2.mp3",
          "data/se/get.mp3", "data/se/spout.wav", "data/se/gameover.mp3"})
      WriteFile(path, MakeWav(22050, 0.05, 440));

    std::u16string caption = Wide("zumbelo-loading-test-" + std::to_string(getpid()));
    SysSetWindowCaption(caption.c_str());
    ASSERT_EQ(SysStart(), 0);
    GfxSetDrawTarget(BackBuffer);
    GfxSetClipRect(0, 0, 1280, 720);
    TextColor = GfxColor(255, 255, 255);
    HighlightColor = GfxColor(80, 200, 255);
    BigFont = FontCreate(TextFontFace, 96, 3);
    MediumFont = FontCreate(TextFontFace, 36, 3);
    SmallFont = FontCreate(TextFontFace, 24, 2);
    ASSERT_GE(SmallFont, 0);
    RunnerImage = GfxLoadImage(u"data/texture/velzora.png", 1);
    WaitImage = GfxLoadImage(u"data/texture/wait.png", 1);
    ASSERT_GT(RunnerImage, 0);
    ASSERT_GT(WaitImage, 0);

    throughTable = *FileGetAccessTable();
    FileAccessTable gated = throughTable;
    gated.open = GatedOpen;
    SetGate(false, 0);
    FileSetAccessTable(&gated);
  }
  void TearDown() override {
    SdlTextWarmingHold(0);
    SetGate(true, 0);
    FileSetAccessTable(&throughTable);
    SysEnd();
  }
  TempFolder folder_;  // worked in, and removed after each case
};

TEST_F(SdlLoading, TheBarCountsTheTwelveAssetLoadsInTwelfths) {
  // The texts the loading screen warms are held back throughout: the
  // loading ends without them.
  SdlTextWarmingHold(1);
  BeginAssetLoads();
  EXPECT_GT(SdlTextsWarming(), 0);
  ASSERT_EQ(CurrentScene, Loading);
  EXPECT_EQ(LoadingProgress.total, 12);
  UpdateLoadingScreen();
  EXPECT_EQ(LoadingProgress.target, 0.0f);
  for (int finished = 1; finished <= 12; finished++) {
    SetGate(false, 1);
    ASSERT_TRUE(PendingBecomes(12 - finished)) << "load " << finished;
    UpdateLoadingScreen();
    // 8 %, 17 %, 25 %, ... of the bar's 1280 pixels.
    EXPECT_EQ(LoadingProgress.target, float(finished) / 12.0f * 1280.0f) << "load " << finished;
    EXPECT_EQ(CurrentScene, finished < 12 ? Loading : Menus) << "load " << finished;
  }
  EXPECT_EQ(CurrentMenuScreen, Title);
  EXPECT_GT(SdlTextsWarming(), 0);
}

}  // namespace
