// The HUD's draw calls: labels and zero-padded scores, the preview's slide
// to the spawn and where it comes to rest, and the banners.
#include "game/hud.h"

#include <gtest/gtest.h>

#include <string>

#include "game/board.h"
#include "game/play_state.h"
#include "game/resolve.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/game_fixture.h"

namespace {

class HudTest : public GameTest {
 protected:
  // Fonts are created here so that draw calls can be matched to them by handle. NextPair starts at
  // the preview's resting positions.
  void SetUp() override {
    GameTest::SetUp();
    BigFont = FontCreate(u"Meiryo", 96, 3);
    MediumFont = FontCreate(u"Meiryo", 36, 3);
    SmallFont = FontCreate(u"Meiryo", 24, 2);
    PartsImage = 7001;
    NextPair = {1, 2, 758.0f, 400.0f, 822.0f, 400.0f};
  }
  // Returns the first text draw with exactly this text, or null; later draws of the same text are
  // not looked at.
  const FakeDrawCall* Text(const std::u16string& text) {
    for (const FakeDrawCall& call : FakeDrawCalls())
      if (call.op == FakeOpDrawText && call.text == text) return &call;
    return nullptr;
  }
  // Collects image-part draws in call order, which are the preview's two pieces.
  std::vector<FakeDrawCall> Parts() {
    std::vector<FakeDrawCall> out;
    for (const FakeDrawCall& call : FakeDrawCalls())
      if (call.op == FakeOpDrawImagePart) out.push_back(call);
    return out;
  }
};

TEST_F(HudTest, LabelsAndScoresAtTheirPlaces) {
  // ScoreCap is drawn as sixteen nines, and a score of 0 is padded to sixteen zeros.
  ShownHighScore = ScoreCap;
  Score = 0;
  CurrentGameMode = Hard;
  DrawHud();
  struct Expect {
    std::u16string text;
    int x, y;
  } expected[] = {{u"ハイスコア", 876, 48},        {u"9999999999999999", 750, 96}, {u"スコア", 912, 188},
                  {u"0000000000000000", 750, 236}, {u"ネクスト", 726, 350},        {u"レベル", 1000, 350},
                  {u"むずかしい", 1000, 400}};
  for (const Expect& e : expected) {
    const FakeDrawCall* call = Text(e.text);
    ASSERT_NE(call, nullptr) << std::string(e.text.begin(), e.text.end());
    EXPECT_EQ(call->x, e.x);
    EXPECT_EQ(call->y, e.y);
    EXPECT_EQ(call->font, MediumFont);
    EXPECT_EQ(call->colour, GfxColor(255, 255, 255));
  }
}

TEST_F(HudTest, PreviewSlidesToTheSpawnAndIsDrawnThereOnItsLastStep) {
  struct Case {
    int mode, steps;
  } cases[] = {{Easy, 59}, {Normal, 29}, {Hard, 14}};
  for (const Case& c : cases) {
    CurrentGameMode = c.mode;
    NextPair = {3, 4, 758.0f, 400.0f, 822.0f, 400.0f};
    // Countdown runs from the mode's step count down to 1. The draw calls are cleared each step,
    // so only the last step's parts are checked.
    for (int step = 0; step < c.steps; step++) {
      FakeClearDrawCalls();
      Countdown = c.steps - step;
      DrawHud();
    }
    auto parts = Parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].x, 288) << c.mode;
    EXPECT_EQ(parts[0].y, 0) << c.mode;
    EXPECT_EQ(parts[1].x, 352) << c.mode;
    EXPECT_EQ(parts[1].y, 0) << c.mode;
    // The source x is 64 × kind: 192 for kind 3 and 256 for kind 4.
    EXPECT_EQ(parts[0].srcX, 192);
    EXPECT_EQ(parts[1].srcX, 256);
    // With the countdown at 0 the preview stands still.
    Countdown = 0;
    float x = NextPair.previewX1;
    DrawHud();
    EXPECT_EQ(NextPair.previewX1, x);
  }
}

TEST_F(HudTest, PreviewIsHiddenInGameOver) {
  PlayPhase = GameOver;
  DrawHud();
  EXPECT_TRUE(Parts().empty());
  const FakeDrawCall* banner = Text(u"ゲームオーバー");
  ASSERT_NE(banner, nullptr);
  // Centred on x 352 by its width: 7 units of 96 pixels.
  EXPECT_EQ(banner->x, 352 - 7 * 96 / 2);
  EXPECT_EQ(banner->y, 360);
}

TEST_F(HudTest, PinchWarningBlinksByTheCounter) {
  Pinch = 1;
  // The warning shows while PinchBlink is at most 30, so 0, 1 and 30 show it and 31 and 60 do not.
  for (int blink : {0, 1, 30, 31, 60}) {
    FakeClearDrawCalls();
    PinchBlink = blink;
    DrawHud();
    const FakeDrawCall* warning = Text(u"ピンチ!!!");
    EXPECT_EQ(warning != nullptr, blink <= 30) << blink;
    if (warning) {
      EXPECT_EQ(warning->colour, GfxColor(255, 200, 0));
      // Three full-width units at 96 pixels and three '!' at 48: (288 + 144) / 2 = 216, so x is
      // 136.
      EXPECT_EQ(warning->x, 352 - (3 * 96 + 3 * 48) / 2);
    }
  }
}

TEST_F(HudTest, PauseHidesTheWarningAndShowsFourCentredTexts) {
  Pinch = 1;
  Paused = 1;
  DrawHud();
  EXPECT_EQ(Text(u"ピンチ!!!"), nullptr);
  struct Expect {
    std::u16string text;
    int y, font;
  } expected[] = {{u"一時停止中", 360, BigFont},
                  {u"Tabキーで一時停止解除", 460, MediumFont},
                  {u"Pキーでタイトル画面へ戻る", 510, SmallFont},
                  {u"(セーブデータは保存されません。)", 540, SmallFont}};
  for (const Expect& e : expected) {
    const FakeDrawCall* call = Text(e.text);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->y, e.y);
    EXPECT_EQ(call->font, e.font);
    // Each pause text is centred on 352 by its measured width, halved.
    EXPECT_EQ(call->x, 352 - FontTextWidth(e.text.c_str(), -1, e.font) / 2);
  }
}

// The list the head-up display warms the text cache from holds every text
// it draws in its font, the scores a game starts with included.
TEST_F(HudTest, EveryTextAGameStartsWithIsWarmed) {
  // A Normal high score gives that mode's score text a value of its own, which the warm-up must
  // also cover.
  ScoreTable.scores[0][Normal] = 4321;
  WarmHudTexts();
  WarmHudScores();
  // Warming fills the text cache without drawing.
  EXPECT_TRUE(FakeDrawCalls().empty());
  auto warmed = [](const FakeDrawCall& call) {
    for (const FakeWarmedText& text : FakeWarmedTexts())
      if (text.text == call.text && text.font == call.font) return true;
    return false;
  };
  struct State {
    int mode, pinch, phase, paused;
  } states[] = {
      {Easy, 0, Falling, 0}, {Normal, 1, Falling, 0}, {Hard, 0, GameOver, 0}, {Hard, 0, Falling, 1}};
  for (const State& state : states) {
    FakeClearDrawCalls();
    CurrentGameMode = state.mode;
    ShownHighScore = ScoreTable.scores[0][state.mode];
    Pinch = state.pinch;
    PlayPhase = state.phase;
    Paused = state.paused;
    DrawHud();
    for (const FakeDrawCall& call : FakeDrawCalls()) {
      if (call.op != FakeOpDrawText) continue;
      EXPECT_TRUE(warmed(call)) << "mode " << state.mode << ": a text is not warmed";
    }
  }
}

}  // namespace
