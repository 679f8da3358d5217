// The frame loop on the recording fake: the key-press rule, window scale,
// music volume, the fade timeline, Escape, the score cap, shown high score
// and pinch blink of a play frame, the score texts warmed after a change, frame pacing on the virtual clock
// (also across the 31-bit clock's wrap) and the ways the start-up fails.
#include "game/loop.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "archive/settings.h"
#include "game/archive_key.h"
#include "game/assets.h"
#include "game/board.h"
#include "game/loading.h"
#include "game/menus.h"
#include "game/play_state.h"
#include "game/resolve.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "game/text.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/files.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// A scene value with no step, so a frame runs only the loop's own work.
constexpr int32_t IdleScene = 5;

// A fresh game whose frames run only the loop's own work.
void IdleGame() {
  ResetFakeAndGame();
  CurrentScene = IdleScene;
}

// Each test runs in a fresh temporary folder.
class LoopTest : public GameTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(EnterTempFolder(&folder_, "loop"), 0);
    IdleGame();
  }
  void TearDown() override { FakeReset(); }
  TempFolder folder_;  // worked in, and removed after each case
};

// What start-up needs in the working folder: data.bin (its content is not
// looked at here) and the two loading-screen images.
void WriteStartFiles() {
  WriteFile("data.bin", "x");
  ASSERT_EQ(mkdir("data", 0755), 0);
  ASSERT_EQ(mkdir("data/texture", 0755), 0);
  ASSERT_EQ(FakeWritePng("data/texture/velzora.png", 240, 80, 0xFF0000FF), 0);
  ASSERT_EQ(FakeWritePng("data/texture/wait.png", 200, 120, 0x00FF00FF), 0);
}

// Run inside SysEnd while the library is started (the file layer's end
// hook), so a death test's output shows that its report ended the library.
void NoteLibraryEnd() {
  fputs("[library ended]", stderr);
}

int OverlayAlpha(const std::vector<FakeDrawCall>& calls, int* fills) {
  int alpha = -1;
  *fills = 0;
  for (const FakeDrawCall& call : calls) {
    if (call.op == FakeOpFillRect && call.blend == BlendAlpha) {
      alpha = call.blendParam;
      (*fills)++;
    }
  }
  return alpha;
}

TEST_F(LoopTest, KeyPressIsTakenOnceAndNotAgainWhileHeld) {
  KeyboardState.down[KeyEnter] = 1;
  EXPECT_EQ(TakeKeyPress(KeyEnter), 1);
  EXPECT_EQ(TakeKeyPress(KeyEnter), 0) << "a later handler in the same frame";
  EXPECT_EQ(KeyboardState.previous[KeyEnter], 1);
  KeyboardState.down[KeyX] = 0;
  EXPECT_EQ(TakeKeyPress(KeyX), 0) << "a key that is up";
  KeyboardState.down[KeyX] = 1;
  KeyboardState.previous[KeyX] = 1;
  EXPECT_EQ(TakeKeyPress(KeyX), 0) << "a key held since the last frame";
}

TEST_F(LoopTest, WindowScaleFlipsOncePerPressOfQ) {
  // Q held for three frames, up, then pressed again for one frame.
  struct Step {
    bool q;
    float scale;
  } steps[] = {{true, 0.5f}, {true, 0.5f}, {true, 0.5f}, {false, 0.5f}, {true, 1.0f}, {false, 1.0f}};
  for (const Step& step : steps) {
    FakePushKeyFrame(step.q ? std::vector<int>{KeyQ} : std::vector<int>{});
    ASSERT_EQ(GameFrame(), 0);
    EXPECT_EQ(FakeWindowScaleX(), step.scale);
  }
}

TEST_F(LoopTest, MusicVolumeStepsWhileHeldWithinItsRange) {
  WriteFile("m.wav", "RIFF");
  struct Case {
    int start;
    std::vector<int> keys;
    int frames;
    bool bothHandles;
    int expected;
    std::vector<int> applied;  // volumes set on the title music, in order
  } cases[] = {
      {128, {KeyA}, 1, true, 127, {127}},
      {128, {KeyS}, 1, true, 129, {129}},
      {128, {KeyA}, 3, true, 125, {127, 126, 125}},
      {0, {KeyA}, 1, true, 0, {0}},
      {255, {KeyS}, 1, true, 255, {255}},
      {0, {KeyA, KeyS}, 1, true, 1, {0, 1}},
      {255, {KeyA, KeyS}, 1, true, 255, {254, 255}},
      {128, {KeyA}, 1, false, 128, {}},
      {128, {}, 1, true, 128, {}},
  };
  for (const Case& c : cases) {
    IdleGame();
    TitleMusic = SndLoad(u"m.wav");
    int gameMusic = SndLoad(u"m.wav");
    ASSERT_GT(TitleMusic, 0);
    GameMainMusic = c.bothHandles ? gameMusic : 0;
    MusicVolume = c.start;
    FakeClearSoundEvents();
    FakePushKeyFrames(c.frames, c.keys);
    for (int i = 0; i < c.frames; i++) ASSERT_EQ(GameFrame(), 0);
    EXPECT_EQ(MusicVolume, c.expected) << "start " << c.start;
    std::vector<int> title, game;
    for (const FakeSoundEvent& event : FakeSoundEvents()) {
      ASSERT_EQ(event.op, FakeSndSetVolume);
      (event.sound == TitleMusic ? title : game).push_back(event.volume);
    }
    EXPECT_EQ(title, c.applied) << "start " << c.start;
    EXPECT_EQ(game, c.applied) << "both music handles get each step";
  }
}

TEST_F(LoopTest, FadeRisesSwitchesAt245FallsAndEndsWithAFrameWithoutOverlay) {
  FadeColor = GfxColor(255, 255, 255);
  StartFadeOut();
  std::vector<int> alphas;
  int switches = 0, switchFrame = -1;
  for (int frame = 0; frame < 54; frame++) {
    // What a scene sees during its step of this frame.
    if (FadeAtSwitchPoint()) {
      switches++;
      switchFrame = frame;
    }
    FakeClearDrawCalls();
    ASSERT_EQ(GameFrame(), 0);
    int fills = 0;
    alphas.push_back(OverlayAlpha(FakeDrawCalls(), &fills));
    if (fills == 1) {
      // The overlay covers the screen in the fade colour and turns blending off.
      const std::vector<FakeDrawCall>& calls = FakeDrawCalls();
      size_t i = 0;
      while (calls[i].op != FakeOpFillRect) i++;
      EXPECT_EQ(calls[i].x2, 1280);
      EXPECT_EQ(calls[i].y2, 720);
      EXPECT_EQ(calls[i].colour, FadeColor);
      ASSERT_EQ(calls[i + 1].op, FakeOpSetBlend);
      EXPECT_EQ(calls[i + 1].blend, BlendNone);
    }
  }
  std::vector<int> expected;
  for (int a = 10; a <= 250; a += 10) expected.push_back(a);  // F .. F+24
  expected.push_back(255);                                    // F+25, the switch
  for (int a = 245; a >= 5; a -= 10) expected.push_back(a);   // F+26 .. F+50
  expected.push_back(0);                                      // F+51, drawn, invisible
  expected.push_back(-1);                                     // F+52, no overlay
  expected.push_back(-1);
  EXPECT_EQ(alphas, expected);
  EXPECT_EQ(switches, 1);
  EXPECT_EQ(switchFrame, 25);
  EXPECT_EQ(Fade.mode, FadeNone);
}

TEST_F(LoopTest, EscapeEndsTheLoopOnlyAfterLoading) {
  struct Case {
    int32_t scene;
    int ends;
  } cases[] = {{Boot, 0}, {Menus, 1}, {Quitting, 1}, {IdleScene, 0}};
  for (const Case& c : cases) {
    IdleGame();
    CurrentScene = c.scene;
    FakePushKeyFrame({KeyEscape});
    EXPECT_EQ(GameFrame(), c.ends) << "scene " << c.scene;
  }
}

// A play frame that changes nothing on its own: the game stands paused.
void PausedGame() {
  PlayPhase = Falling;
  Countdown = 0;
  Paused = 1;
  CurrentScene = Play;
}

// The score's text the HUD drew at a height (the high score at 96, the score
// at 236), or "<none>".
std::u16string ScoreDrawnAt(int y) {
  for (const FakeDrawCall& call : FakeDrawCalls()) {
    if (call.op == FakeOpDrawText && call.x == 750 && call.y == y) return call.text;
  }
  return u"<none>";
}

std::u16string Digits(int64_t value) {
  char text[32];
  snprintf(text, sizeof(text), "%016lld", static_cast<long long>(value));
  return std::u16string(text, text + strlen(text));
}

// After the play update: the score held at the cap, then the shown high
// score, the stored best of the mode played until the score reaches the
// shown value (held at the cap for the comparison), the score from then on;
// the HUD shows both as they then are.
TEST_F(LoopTest, PlayFramesCapTheScoreThenShowTheHighScore) {
  struct Case {
    const char* name;
    int64_t best, shown, score;
    int64_t wantScore, wantShown;
  };
  const Case cases[] = {
      {"below the stored best", 1000, 1000, 200, 200, 1000},
      {"below the shown score", 300, 500, 400, 400, 300},
      {"at the shown score", 300, 500, 500, 500, 500},
      {"past the stored best", 1000, 1000, 1200, 1200, 1200},
      {"score past the cap", 0, 0, ScoreCap + 5, ScoreCap, ScoreCap},
      {"shown past the cap", 7, INT64_MAX, ScoreCap, ScoreCap, ScoreCap},
      {"both past the cap", 7, INT64_MAX, INT64_MAX, ScoreCap, ScoreCap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdleGame();
    PausedGame();
    CurrentGameMode = Normal;
    ScoreTable.scores[0][Normal] = c.best;
    ScoreTable.scores[0][Easy] = c.best + 1;
    ShownHighScore = c.shown;
    Score = c.score;
    GameSceneStep();
    EXPECT_EQ(Score, c.wantScore);
    EXPECT_EQ(ShownHighScore, c.wantShown);
    EXPECT_EQ(ScoreDrawnAt(236), Digits(c.wantScore));
    EXPECT_EQ(ScoreDrawnAt(96), Digits(c.wantShown));
  }
}

// While the pinch lasts the blink counter runs 1, 2, ..., 60, 0, 1, ...: a
// cycle of 61 frames from 1 in the pinch's first frame; without it, 0.
TEST_F(LoopTest, PinchBlinkCountsACycleOfSixtyOneFrames) {
  PausedGame();
  Pinch = 1;
  PinchBlink = 0;
  for (int frame = 1; frame <= 130; frame++) {
    GameSceneStep();
    ASSERT_EQ(PinchBlink, frame % 61) << "frame " << frame;
  }
  Pinch = 0;
  GameSceneStep();
  EXPECT_EQ(PinchBlink, 0);
}

// Scores that change (read at the end of loading, or a game recorded) get
// their rankings' rows and the next game's high score warmed by the next
// frame of the menus or of a game, before the ranking or the game shows
// them; a frame with the scores unchanged warms nothing.
TEST_F(LoopTest, ChangedScoresAreWarmedByTheNextFrameOfEitherScene) {
  BigFont = FontCreate(u"Meiryo", 96, 3);
  MediumFont = FontCreate(u"Meiryo", 36, 3);
  SmallFont = FontCreate(u"Meiryo", 24, 2);
  for (int mode = 0; mode < 3; mode++) {
    if (mode % 2 == 0) {
      CurrentScene = Menus;
    } else {
      PausedGame();
    }
    GameSceneStep();
    FakeWarmedTexts().clear();
    GameSceneStep();
    EXPECT_TRUE(FakeWarmedTexts().empty()) << "mode " << mode;
    ScoreTable.scores[0][mode] = 5000 + mode;
    ScoreTable.times[0][mode] = {2026, 12, 16, 8, 30, mode};
    GameSceneStep();
    std::u16string digits = u"000000000000500" + std::u16string(1, char16_t(u'0' + mode));
    bool row = false, best = false;
    for (const FakeWarmedText& text : FakeWarmedTexts()) {
      row |= text.font == SmallFont && text.text == u"01位 スコア " + digits + u" (2026/12/16 08:30:0" +
                                                        std::u16string(1, char16_t(u'0' + mode)) + u")";
      best |= text.font == MediumFont && text.text == digits;
    }
    EXPECT_TRUE(row) << "mode " << mode << ": the new row is not warmed";
    EXPECT_TRUE(best) << "mode " << mode << ": the new best is not warmed";
  }
}

TEST_F(LoopTest, PreviousKeysCopyTheFrameAtItsEnd) {
  FakePushKeyFrame({KeyZ, KeyDown});
  ASSERT_EQ(GameFrame(), 0);
  for (int key = 0; key < 256; key++) {
    EXPECT_EQ(KeyboardState.previous[key], key == KeyZ || key == KeyDown ? 1 : 0) << key;
  }
}

// Frame c of a one-second cycle ends no earlier than base + c * 1000 / 60 ms
// and, on the fake clock, within about a millisecond after (the clock in
// whole milliseconds lags the microsecond count by less than one).
void ExpectFrameEnd(uint64_t baseUs, int frame, const char* what) {
  uint64_t due = baseUs + uint64_t(frame * 1000 / 60) * 1000;
  EXPECT_GE(FakeClockUs(), due) << what << " frame " << frame;
  EXPECT_LT(FakeClockUs(), due + 1100) << what << " frame " << frame;
}

TEST_F(LoopTest, FramesArePacedToTheirSlotsOfAOneSecondCycle) {
  const uint64_t startsUs[] = {
      5000000,                              // an ordinary clock
      (uint64_t(0x7FFFFFFF) - 40) * 1000,   // the 31-bit clock wraps 40 ms into the cycle
      (uint64_t(0x7FFFFFFF) - 990) * 1000,  // ... and near the cycle's end
  };
  for (uint64_t start : startsUs) {
    IdleGame();
    FakeSetTickStep(1);
    FakeSetClockUs(start);
    for (int frame = 1; frame <= 60; frame++) {
      ASSERT_EQ(GameFrame(), 0);
      ExpectFrameEnd(start, frame, "first cycle");
    }
    // The 61st frame starts a new cycle from its own time.
    uint64_t base = FakeClockUs() / 1000 * 1000;
    ASSERT_EQ(GameFrame(), 0);
    EXPECT_EQ(FrameClock.count, 1);
    ExpectFrameEnd(base, 1, "second cycle");
  }
}

TEST_F(LoopTest, ALateFrameShortensTheWaitsOfTheRestOfItsCycle) {
  FakeSetClockUs(1000000);
  ASSERT_EQ(GameFrame(), 0);
  ASSERT_EQ(GameFrame(), 0);  // ends at base + 33
  FakeAdvanceUs(40000);       // the third frame's work takes 40 ms: base + 73
  uint64_t slept = FakeSleptMs();
  ASSERT_EQ(GameFrame(), 0);  // due at base + 50: no wait
  ASSERT_EQ(GameFrame(), 0);  // due at base + 66: no wait
  EXPECT_EQ(FakeSleptMs(), slept);
  EXPECT_EQ(FakeClockUs() / 1000, 1000u + 73);
  ASSERT_EQ(GameFrame(), 0);  // due at base + 83
  ExpectFrameEnd(1000000, 5, "after the late frame");
}

TEST_F(LoopTest, AClosedWindowCutsTheWaitShort) {
  FakeSetClockUs(1000000);
  FakeCloseWindowAtPump(1);
  ASSERT_EQ(GameFrame(), 0);
  EXPECT_EQ(FakeSleptMs(), 0u);
  EXPECT_LT(FakeClockUs(), 1001000u);
  EXPECT_EQ(FakePumpCount(), 1);
}

TEST_F(LoopTest, TheMainLoopEndsAtThePumpAfterTheWindowClosedDuringAWait) {
  WriteStartFiles();
  // Pump 1 at the top of the first frame; pump 2 inside its wait.
  FakeCloseWindowAtPump(2);
  EXPECT_EQ(GameMain(), 0);
  EXPECT_EQ(CurrentScene, Loading) << "only the Boot frame ran";
  EXPECT_EQ(FakePumpCount(), 3);
  EXPECT_EQ(FakeEndCount(), 1);
}

// Everything a run from the start-up into a game needs besides the start
// files: the assets the loading screen loads and one animal set.
void WriteGameFiles() {
  WriteStartFiles();
  for (const char* folder : {"data/bgm", "data/se", "Animal", "Animal/cats"})
    ASSERT_EQ(mkdir(folder, 0755), 0);
  for (const char* name : {"titlelogo", "titlebackground", "frame1", "frame2", "frame3"})
    ASSERT_EQ(FakeWritePng((std::string("data/texture/") + name + ".png").c_str(), 240, 120, 0x808080FF), 0);
  for (const char* path :
       {"data/bgm/title.mp3", "data/bgm/gamemain.mp3", "data/se/select1.mp3", "data/se/select2.mp3",
        "data/se/get.mp3", "data/se/spout.wav", "data/se/gameover.mp3"})
    WriteFile(path, "RIFF");
  ASSERT_EQ(FakeWritePng("Animal/cats/Parts.png", 768, 64, 0x808080FF), 0);
  // "cats" CR LF "Cats" CR LF in UTF-16 little-endian after the mark.
  std::string list = "\xFF\xFE";
  for (char c : std::string("cats\r\nCats\r\n")) list += std::string(1, c) + '\0';
  WriteFile("Animal/list.txt", list);
}

// What the frames of a run drew, played and showed, one line a record. The
// fake numbers its handles on across a reset, so each handle is written as
// the order in which the run first met it.
std::string RunOfFrames(const std::vector<std::pair<int, std::vector<int>>>& steps) {
  std::map<int, int> met;
  auto id = [&met](int handle) {
    return handle <= 0 ? handle : met.emplace(handle, int(met.size()) + 1).first->second;
  };
  std::string log;
  for (const auto& [frames, keys] : steps) {
    for (int i = 0; i < frames; i++) {
      FakePushKeyFrame(keys);
      EXPECT_EQ(GameFrame(), 0);
      char line[256];
      for (const FakeDrawCall& call : FakeDrawCalls()) {
        snprintf(line, sizeof line, "draw %d %d %d %d %d %d %d %d %08x %d %d %d ", call.op, call.x, call.y,
                 call.x2, call.y2, call.srcX, id(call.image), id(call.rootImage), call.colour, call.blend,
                 call.blendParam, id(call.font));
        log += line + std::string(call.text.begin(), call.text.end()) + "\n";
      }
      for (const FakeSoundEvent& event : FakeSoundEvents()) {
        snprintf(line, sizeof line, "sound %d %d %d\n", event.op, id(event.sound), event.volume);
        log += line;
      }
      snprintf(line, sizeof line, "frame scale %g warmed %zu\n", FakeWindowScaleX(),
               FakeWarmedTexts().size());
      log += line;
      FakeClearDrawCalls();
      FakeClearSoundEvents();
    }
  }
  return log;
}

// A run from the start-up through loading and the menus into a game, left
// paused at half size with the volume lowered, changes the values of every
// part of the game; after the reset the same run plays frame for frame as
// the first, as in a fresh process.
TEST_F(LoopTest, AfterTheResetARunPlaysAsInAFreshProcess) {
  WriteGameFiles();
  const std::vector<std::pair<int, std::vector<int>>> steps = {
      {3, {}}, {1, {KeyQ}},     {2, {KeyA}}, {1, {KeyEnter}},          {1, {}},       {1, {KeyEnter}},
      {1, {}}, {1, {KeyEnter}}, {1, {}},     {1, {KeyDown}},           {1, {}},       {1, {KeyEnter}},
      {1, {}}, {1, {KeyEnter}}, {110, {}},   {20, {KeyDown, KeyLeft}}, {1, {KeyTab}}, {3, {}},
  };
  ASSERT_EQ(GameStartUp(), 0);
  std::string first = RunOfFrames(steps);
  ASSERT_EQ(CurrentScene, Play);
  ASSERT_EQ(Paused, 1);
  ASSERT_EQ(CurrentGameMode, Normal);

  ResetFakeAndGame();
  ASSERT_EQ(GameStartUp(), 0);
  EXPECT_TRUE(RunOfFrames(steps) == first) << "the run after the reset differs";
}

TEST_F(LoopTest, StartUpPreparesTheLibraryTheSettingsFontsAndImages) {
  WriteStartFiles();
  ASSERT_EQ(GameStartUp(), 0);
  EXPECT_EQ(FakeWindowCaption(), u"Zumbelo");
  EXPECT_EQ(FakeStartCount(), 1);
  EXPECT_EQ(TextColor, GfxColor(255, 255, 255));
  EXPECT_EQ(HighlightColor, GfxColor(80, 200, 255));
  EXPECT_EQ(FadeColor, GfxColor(255, 255, 255));
  EXPECT_EQ(std::u16string(ArchiveExtension.text), u"bin");
  EXPECT_EQ(ArchiveExtension.length, 3);
  EXPECT_EQ(ArchiveKeyString.given, 1);
  char16_t key[16];
  BuildArchiveKeyString(key);
  EXPECT_EQ(std::char_traits<char16_t>::length(key), 15u);
  EXPECT_EQ(ArchiveKeyStringTable[15], 0);
  std::string narrow;
  for (char16_t c : std::u16string(key)) narrow += char(c);
  EXPECT_EQ(std::string(ArchiveKeyString.text), narrow) << "the key string is plain ASCII";
  const struct {
    int font, size, edge;
  } fonts[] = {{BigFont, 96, 3}, {MediumFont, 36, 3}, {SmallFont, 24, 2}};
  for (const auto& f : fonts) {
    EXPECT_EQ(FakeFontSize(f.font), f.size);
    EXPECT_EQ(FakeFontEdge(f.font), f.edge);
  }
  EXPECT_EQ(FakeImagePath(RunnerImage), u"data/texture/velzora.png");
  EXPECT_EQ(FakeImagePath(WaitImage), u"data/texture/wait.png");
  EXPECT_EQ(CurrentScene, Boot);
  GameShutDown();
}

TEST_F(LoopTest, WithoutDataBinTheReportIsShownAndNothingStarts) {
  // Missing, or present only as a folder.
  for (int asFolder = 0; asFolder < 2; asFolder++) {
    IdleGame();
    if (asFolder) {
      ASSERT_EQ(mkdir("data.bin", 0755), 0);
    }
    EXPECT_EQ(GameMain(), -1);
    EXPECT_EQ(FakeStartCount(), 0);
    EXPECT_EQ(FakeEndCount(), 0);
    ASSERT_EQ(FakeErrorBoxes().size(), 1u);
    EXPECT_EQ(FakeErrorBoxes()[0].caption, u"Zumbelo");
    EXPECT_EQ(FakeErrorBoxes()[0].text, TextMissingArchive);
  }
}

TEST_F(LoopTest, AFailedLibraryStartShowsTheGraphicsReport) {
  WriteStartFiles();
  FakeSetStartResult(-1);
  EXPECT_EXIT(GameStartUp(), ::testing::ExitedWithCode(255),
              "^Zumbelo: グラフィックスの初期化に失敗しました。\n.*可能性があります。\n$");
}

TEST_F(LoopTest, AMissingLoadingScreenImageShowsTheTextureReport) {
  WriteStartFiles();
  ASSERT_EQ(unlink("data/texture/wait.png"), 0);
  SysSetFileLayer(nullptr, NoteLibraryEnd);
  EXPECT_EXIT(GameStartUp(), ::testing::ExitedWithCode(255),
              "^Zumbelo: テクスチャーデータの読み込みに失敗しました。\n\\[library ended\\]$");
  SysSetFileLayer(nullptr, nullptr);
}

}  // namespace
