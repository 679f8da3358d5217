// The loading screen on the recording fake, with real asset files in a
// temporary working folder and background loads completed by hand: the
// eased bar, the pictures riding on it, the percentage, the end of loading,
// and each failure report, also of a load that fails while a frame draws.
#include "game/loading.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/assets.h"
#include "game/loop.h"
#include "game/menus.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "game/text.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

const char* const ImageFiles[] = {"data/texture/titlelogo.png", "data/texture/titlebackground.png",
                                  "data/texture/frame1.png",    "data/texture/frame2.png",
                                  "data/texture/frame3.png",    "data/texture/velzora.png",
                                  "data/texture/wait.png"};
const char* const SoundFiles[] = {"data/bgm/title.mp3",  "data/bgm/gamemain.mp3", "data/se/select1.mp3",
                                  "data/se/select2.mp3", "data/se/get.mp3",       "data/se/spout.wav",
                                  "data/se/gameover.mp3"};

std::u16string Percent(int value) {
  std::u16string digits;
  for (char c : std::to_string(value)) digits += char16_t(c);
  return u"読み込み中... " + digits + u"％";
}

bool Warmed(const std::u16string& text, int font) {
  for (const FakeWarmedText& warmed : FakeWarmedTexts())
    if (warmed.text == text && warmed.font == font) return true;
  return false;
}

// Set inside a death test's statement, which only its own process runs.
int InDeathTest = 0;

// Run inside SysEnd while the library is started (the file layer's end
// hook): notes what the frame drew before its report and whether save.dat
// exists; a death test's process then removes its own working folder.
void NoteLibraryEnd() {
  struct stat info;
  fprintf(stderr, "[library ended: draws %zu save %d]", FakeDrawCalls().size(),
          stat("save.dat", &info) == 0 ? 1 : 0);
  char cwd[4096];
  if (InDeathTest && getcwd(cwd, sizeof(cwd)) != nullptr && strncmp(cwd, "/tmp/zumbelo-loading-", 21) == 0 &&
      chdir("/") == 0) {
    std::string command = std::string("rm -rf '") + cwd + "'";
    if (system(command.c_str()) != 0) fprintf(stderr, "[left %s]", cwd);
  }
}

class LoadingTest : public GameTest {
 protected:
  void SetUp() override {
    // Death tests run the test again in a fresh process, with a working
    // folder of its own: the background loader's threads would not survive
    // a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(EnterTempFolder(&folder_, "loading"), 0);
    for (const char* folder : {"data", "data/texture", "data/bgm", "data/se"})
      ASSERT_EQ(mkdir(folder, 0755), 0);
    for (const char* path : ImageFiles) ASSERT_EQ(FakeWritePng(path, 240, 120, 0x808080FF), 0);
    for (const char* path : SoundFiles) {
      FILE* file = fopen(path, "wb");
      ASSERT_NE(file, nullptr);
      fputs("sound", file);
      fclose(file);
    }
    GameTest::SetUp();
    // Not the title, so that the end of loading is seen to open it.
    CurrentMenuScreen = MainMenu;
    TextColor = GfxColor(255, 255, 255);
    SmallFont = FontCreate(u"Meiryo", 24, 2);
    RunnerImage = GfxLoadImage(u"data/texture/velzora.png", 1);
    WaitImage = GfxLoadImage(u"data/texture/wait.png", 1);
    ASSERT_GT(RunnerImage, 0);
    ASSERT_GT(WaitImage, 0);
    SysSetFileLayer(nullptr, NoteLibraryEnd);
    ASSERT_EQ(SysStart(), 0);
  }
  void TearDown() override {
    FakeReset();
    SysSetFileLayer(nullptr, nullptr);
  }
  TempFolder folder_;  // worked in, and removed after each case
};

TEST_F(LoadingTest, BootIssuesEveryLoadInTheBackgroundInOrder) {
  FakeAsyncSetManual(1);
  BigFont = FontCreate(u"Meiryo", 96, 3);
  MediumFont = FontCreate(u"Meiryo", 36, 3);
  BeginAssetLoads();
  // The texts of the screens to come are warmed meanwhile.
  EXPECT_TRUE(Warmed(TextTitlePrompt, BigFont));
  EXPECT_TRUE(Warmed(TextHighScoreLabel, MediumFont));
  EXPECT_EQ(CurrentScene, Loading);
  EXPECT_EQ(LoadingProgress.total, 12);
  EXPECT_EQ(LoadingProgress.target, 0.0f);
  EXPECT_EQ(AsyncIsEnabled(), 0);
  EXPECT_EQ(FakeImagePath(TitleLogoTexture), u"data/texture/titlelogo.png");
  EXPECT_EQ(FakeImagePath(Frame3Texture), u"data/texture/frame3.png");
  for (int h : TextureHandles) EXPECT_EQ(AsyncHandleState(h), 1);
  FakeAsyncCompleteAll();
  EXPECT_EQ(FakeSoundPath(TitleMusic), u"data/bgm/title.mp3");
  EXPECT_EQ(FakeSoundPath(GameMainMusic), u"data/bgm/gamemain.mp3");
  EXPECT_EQ(FakeSoundPath(SpoutSound), u"data/se/spout.wav");
  EXPECT_EQ(FakeSoundPath(GameOverSound), u"data/se/gameover.mp3");
}

TEST_F(LoadingTest, FramesShowTheEasedBarThePicturesAndThePercentage) {
  // A size whose half is odd: the fake font measures "読み込み中... 0％" and
  // "... 100％" 221 and 247 pixels wide, and the text is centred with the
  // halving truncated.
  SmallFont = FontCreate(u"Meiryo", 26, 2);
  FakeAsyncSetManual(1);
  BeginAssetLoads();
  struct Frame {
    int complete;  // loads finished before the frame
    int bar;       // eased length drawn
    int percent;
    int textX;
    int runnerFrame;
  } frames[] = {
      {0, 0, 0, 530, 0},    {6, 0, 50, 523, 0},   {3, 128, 75, 523, 0},
      {0, 294, 75, 523, 1}, {2, 427, 92, 523, 1}, {1, 576, 100, 517, 1},  // nothing pending after this frame
  };
  for (size_t f = 0; f < std::size(frames); f++) {
    const Frame& frame = frames[f];
    for (int i = 0; i < frame.complete; i++) ASSERT_EQ(FakeAsyncCompleteNext(), 0);
    FakeClearDrawCalls();
    UpdateLoadingScreen();
    std::vector<FakeDrawCall> pictures, bars, texts;
    for (const FakeDrawCall& call : FakeDrawCalls()) {
      if (call.op == FakeOpDrawImageScaled) pictures.push_back(call);
      if (call.op == FakeOpFillRect) bars.push_back(call);
      if (call.op == FakeOpDrawText) texts.push_back(call);
    }
    ASSERT_EQ(pictures.size(), 2u) << "frame " << f;
    EXPECT_EQ(pictures[0].rootImage, RunnerImage);
    EXPECT_EQ(pictures[0].x, frame.bar) << "frame " << f;
    EXPECT_EQ(pictures[0].y, 648);
    EXPECT_EQ(pictures[0].rootX, 40 * frame.runnerFrame) << "frame " << f;
    EXPECT_EQ(pictures[0].rootWidth, 40);
    EXPECT_EQ(pictures[0].rootHeight, 80);
    EXPECT_EQ(pictures[1].rootImage, WaitImage);
    EXPECT_EQ(pictures[1].x, frame.bar);
    EXPECT_EQ(pictures[1].y, 540);
    EXPECT_EQ(pictures[1].rootX, 0);
    EXPECT_EQ(pictures[1].rootWidth, 200);
    EXPECT_EQ(pictures[1].rootHeight, 120);
    for (const FakeDrawCall& picture : pictures) {
      EXPECT_EQ(picture.scale, 1.0f);
      EXPECT_EQ(picture.angle, 0.0f);
      EXPECT_EQ(GfxImageSize(picture.image, nullptr, nullptr), -1) << "the sub-image is released at once";
    }
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].x, 0);
    EXPECT_EQ(bars[0].y, 688);
    EXPECT_EQ(bars[0].x2, frame.bar) << "frame " << f;
    EXPECT_EQ(bars[0].y2, 720);
    EXPECT_EQ(bars[0].colour, GfxColor(0, 255, 192));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, Percent(frame.percent)) << "frame " << f;
    EXPECT_EQ(texts[0].x, frame.textX) << "frame " << f;
    EXPECT_EQ(texts[0].y, 690);
    EXPECT_EQ(texts[0].font, SmallFont);
    EXPECT_EQ(texts[0].colour, TextColor);
    EXPECT_TRUE(Warmed(texts[0].text, SmallFont)) << "frame " << f;
    EXPECT_EQ(CurrentScene, f + 1 < std::size(frames) ? Loading : Menus) << "frame " << f;
  }
  // The end of loading: the save file read (created here), the title, the
  // music volume.
  EXPECT_EQ(CurrentMenuScreen, Title);
  EXPECT_EQ(MusicVolume, 128);
  EXPECT_EQ(FakeSoundVolume(TitleMusic), 128);
  EXPECT_EQ(FakeSoundVolume(GameMainMusic), 128);
  struct stat info;
  EXPECT_EQ(stat("save.dat", &info), 0);
  EXPECT_EQ(info.st_size, 970);
}

TEST_F(LoadingTest, EachRunnerFrameShowsForThreeFrames) {
  FakeAsyncSetManual(1);
  BeginAssetLoads();
  std::vector<int> shown;
  for (int f = 0; f < 20; f++) {
    FakeClearDrawCalls();
    UpdateLoadingScreen();
    for (const FakeDrawCall& call : FakeDrawCalls()) {
      if (call.op == FakeOpDrawImageScaled && call.rootImage == RunnerImage) shown.push_back(call.rootX / 40);
    }
  }
  std::vector<int> expected = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0};
  EXPECT_EQ(shown, expected);
}

TEST_F(LoadingTest, LoadsThatFinishedBeforeTheTotalWasTakenGiveAFullBar) {
  BeginAssetLoads();  // automatic: every load completes as it is issued
  ASSERT_EQ(LoadingProgress.total, 0);
  FakeClearDrawCalls();
  UpdateLoadingScreen();
  EXPECT_EQ(LoadingProgress.target, 1280.0f);
  bool drewText = false;
  for (const FakeDrawCall& call : FakeDrawCalls()) {
    if (call.op == FakeOpDrawText) {
      EXPECT_EQ(call.text, Percent(100));
      drewText = true;
    }
  }
  EXPECT_TRUE(drewText);
  EXPECT_EQ(CurrentScene, Menus);
}

TEST_F(LoadingTest, AFailedLoadEndsTheProgramWithItsReportBeforeAnythingIsDrawn) {
  struct Case {
    std::vector<const char*> missing;
    const char16_t* text;
  } cases[] = {
      {{"data/texture/titlelogo.png"}, TextTextureLoadFailed},
      {{"data/texture/frame3.png"}, TextTextureLoadFailed},
      {{"data/bgm/gamemain.mp3"}, TextMusicLoadFailed},
      {{"data/se/spout.wav"}, TextSoundEffectLoadFailed},
      {{"data/se/gameover.mp3", "data/bgm/title.mp3"}, TextMusicLoadFailed},
      {{"data/se/get.mp3", "data/bgm/title.mp3", "data/texture/frame2.png"}, TextTextureLoadFailed},
  };
  for (const Case& c : cases) {
    for (const char* path : c.missing) ASSERT_EQ(rename(path, (std::string(path) + ".away").c_str()), 0);
    BeginAssetLoads();
    FakeClearDrawCalls();
    char expected[512];
    StrConvert(c.text, -1, WideEncoding, expected, sizeof(expected), EncodingUtf8);
    EXPECT_EXIT(
        {
          InDeathTest = 1;
          UpdateLoadingScreen();
        },
        ::testing::ExitedWithCode(255),
        std::string("Zumbelo: ") + expected + "\n\\[library ended: draws 0 save 0\\]$")
        << c.missing[0];
    for (const char* path : c.missing) ASSERT_EQ(rename((std::string(path) + ".away").c_str(), path), 0);
  }
}

// The last load fails before the last frame, or while that frame draws its
// text: after the bar's target has been taken with one load pending and
// before the end test finds none. Either way the failure is reported and
// the save file never touched.
TEST_F(LoadingTest, ALoadFailingInTheLastFrameNeverReachesTheMenus) {
  struct Case {
    const char* name;
    int atDraw;  // the frame's draw in which the load fails (0: before the frame)
  } cases[] = {{"before the frame", 0}, {"while the frame draws", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAsyncSetManual(1);
    BeginAssetLoads();
    for (int i = 0; i < 11; i++) ASSERT_EQ(FakeAsyncCompleteNext(), 0);
    UpdateLoadingScreen();
    ASSERT_EQ(CurrentScene, Loading);
    ASSERT_EQ(rename("data/se/gameover.mp3", "data/se/gameover.away"), 0);
    if (c.atDraw == 0) {
      ASSERT_EQ(FakeAsyncCompleteNext(), 0);
    }
    FakeClearDrawCalls();
    EXPECT_EXIT(
        {
          InDeathTest = 1;
          FakeAsyncCompleteNextAtDraw(c.atDraw);
          UpdateLoadingScreen();
        },
        ::testing::ExitedWithCode(255),
        std::string("効果音データの読み込みに失敗しました。\n\\[library ended: draws ") +
            std::to_string(c.atDraw) + " save 0\\]$");
    ASSERT_EQ(rename("data/se/gameover.away", "data/se/gameover.mp3"), 0);
  }
}

TEST_F(LoadingTest, EscapeAndTheVolumeKeysDuringLoadingInTheFrameLoop) {
  // Escape and S held throughout: Escape waits for the end of loading; the
  // volume rises from the second frame on, and loading ends at 128.
  FakeAsyncSetManual(1);
  FakeSetHeldKeys({KeyEscape, KeyS});
  ASSERT_EQ(GameFrame(), 0);  // Boot
  ASSERT_EQ(CurrentScene, Loading);
  for (int f = 0; f < 5; f++) ASSERT_EQ(GameFrame(), 0);
  EXPECT_EQ(MusicVolume, 5);
  FakeAsyncCompleteAll();
  EXPECT_EQ(GameFrame(), 1) << "the frame in which loading ends ends the loop";
  EXPECT_EQ(CurrentScene, Menus);
  EXPECT_EQ(MusicVolume, 128);
  struct stat info;
  EXPECT_EQ(stat("save.dat", &info), 0) << "the save file was created first";
}

}  // namespace
