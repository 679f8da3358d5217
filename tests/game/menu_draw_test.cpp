// The menu screens' draw calls: the title pictures, each screen's texts with
// the highlighted item, the ranking rows with their dates and colours, and
// the version text; and the texts the menus warm the text cache with.
#include "game/menu_draw.h"

#include <gtest/gtest.h>

#include <string>

#include "game/animal_sets.h"
#include "game/assets.h"
#include "game/board.h"
#include "game/menus.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/game_fixture.h"

namespace {

// Each case starts from the GameTest set-up, then makes the three fonts and the two menu colours
// the screens draw with. It also gives the title pictures the fixed handles 11 and 12, so the
// first two draw calls can be checked by handle.
class MenuDrawTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    BigFont = FontCreate(u"Meiryo", 96, 3);
    MediumFont = FontCreate(u"Meiryo", 36, 3);
    SmallFont = FontCreate(u"Meiryo", 24, 2);
    TextColor = GfxColor(255, 255, 255);
    HighlightColor = GfxColor(80, 200, 255);
    TitleBackgroundTexture = 11;
    TitleLogoTexture = 12;
  }
  // Scans the frame's recorded draw calls and returns the first text call whose string matches
  // exactly, or null. A text drawn twice is found only at its first draw. The pointer is valid
  // only until the calls are cleared.
  const FakeDrawCall* Text(const std::u16string& text) {
    for (const FakeDrawCall& call : FakeDrawCalls())
      if (call.op == FakeOpDrawText && call.text == text) return &call;
    return nullptr;
  }
  // The left edge that centres a text on the 1280-pixel-wide screen: 640 less half the text's
  // width in that font. For example, a 200-pixel text starts at 540.
  int CentredX(const std::u16string& text, int font) {
    return 640 - FontTextWidth(text.c_str(), -1, font) / 2;
  }
};

TEST_F(MenuDrawTest, EveryScreenStartsWithThePicturesAndEndsWithTheVersion) {
  // Walks every screen value from Title to RankingHard, so the screens must be numbered
  // contiguously between those two.
  for (int screen = Title; screen <= RankingHard; screen++) {
    FakeClearDrawCalls();
    CurrentMenuScreen = screen;
    DrawMenus();
    const auto& calls = FakeDrawCalls();
    // At least three calls, so the two pictures and the version text are three different calls.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].image, 11);
    EXPECT_EQ(calls[1].image, 12);
    EXPECT_EQ(calls[0].x, 0);
    EXPECT_EQ(calls[1].transparent, 1);
    EXPECT_EQ(calls.back().text, u"Ver.1.11");
    EXPECT_EQ(calls.back().x, 1100);
    EXPECT_EQ(calls.back().y, 170);
  }
}

TEST_F(MenuDrawTest, MainMenuHighlightsTheCursorAndDescribesIt) {
  const std::u16string items[] = {u"ゲームスタート", u"ハイスコアランキング", u"おしまい"};
  const std::u16string descriptions[] = {u"ゲームを開始します。", u"ハイスコアランキングを見ます。",
                                         u"ゲームを終了します。"};
  CurrentMenuScreen = MainMenu;
  // Each of the three cursor places highlights one item and picks one description line.
  for (int cursor = 0; cursor < 3; cursor++) {
    FakeClearDrawCalls();
    MenuCursor = cursor;
    DrawMenus();
    const FakeDrawCall* description = Text(descriptions[cursor]);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->y, 200);
    EXPECT_EQ(description->x, CentredX(descriptions[cursor], SmallFont));
    for (int i = 0; i < 3; i++) {
      const FakeDrawCall* item = Text(items[i]);
      ASSERT_NE(item, nullptr);
      // The items stand 50 pixels apart: 300, 350 and 400.
      EXPECT_EQ(item->y, 300 + 50 * i);
      EXPECT_EQ(item->font, MediumFont);
      EXPECT_EQ(item->colour, i == cursor ? HighlightColor : TextColor);
    }
  }
}

TEST_F(MenuDrawTest, AnimalSetsStandInStepsOf44) {
  CurrentMenuScreen = AnimalSelect;
  // Eight one-letter names, A to H, with the cursor on the last; its row is at 300 + 44 × 7 = 608.
  AnimalCatalogue.count = 8;
  for (int i = 0; i < 8; i++) {
    AnimalCatalogue.displayName[i][0] = static_cast<char16_t>(u'A' + i);
    AnimalCatalogue.displayName[i][1] = 0;
  }
  MenuCursor = 7;
  DrawMenus();
  for (int i = 0; i < 8; i++) {
    const FakeDrawCall* name = Text(std::u16string(1, static_cast<char16_t>(u'A' + i)));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->y, 300 + 44 * i);
    EXPECT_EQ(name->colour, i == 7 ? HighlightColor : TextColor);
  }
  EXPECT_NE(Text(u"好きな動物を選んでください。"), nullptr);
  // The back hint sits above the list, at 240, rather than under it.
  EXPECT_EQ(Text(u"Xキーで戻る")->y, 240);
}

TEST_F(MenuDrawTest, ModeDescriptionsFollowTheCursor) {
  CurrentMenuScreen = ModeSelect;
  MenuCursor = 2;
  DrawMenus();
  EXPECT_EQ(Text(u"むずかしいモードです。")->y, 200);
  EXPECT_EQ(Text(u"2ターンに1回アニマルが噴き出す。稀に消すことができないブロックが出現する。")->y, 230);
  EXPECT_EQ(Text(u"アニマルの初期落下速度はとても速い。稀に高得点を狙えるアニマルが出現する。")->y, 260);
  EXPECT_EQ(Text(u"むずかしい")->colour, HighlightColor);
}

TEST_F(MenuDrawTest, RulesScreenHasItsHeadingAndSixLines) {
  CurrentMenuScreen = Rules;
  DrawMenus();
  EXPECT_EQ(Text(u"ルール")->y, 200);
  EXPECT_EQ(Text(u"カーソルキーでアニマルを動かし、")->y, 300);
  EXPECT_EQ(Text(u"Enterキーでゲームがはじまるよ♪")->y, 550);
}

TEST_F(MenuDrawTest, RankingRowsShowScoresDatesAndPlaceColours) {
  CurrentMenuScreen = RankingNormal;
  // The capped score is drawn as sixteen nines. Only the first row has a date set; the others show
  // an all-zero date.
  ScoreTable.scores[0][Normal] = ScoreCap;
  ScoreTable.times[0][Normal] = {2026, 12, 5, 9, 7, 3};
  ScoreTable.scores[1][Normal] = 6400;
  DrawMenus();
  EXPECT_EQ(Text(u"ハイスコアランキング ふつうモード")->y, 200);
  const std::u16string first = u"01位 スコア 9999999999999999 (2026/12/05 09:07:03)";
  const FakeDrawCall* row = Text(first);
  ASSERT_NE(row, nullptr);
  // Rows run 32 pixels apart from 260, so the tenth is at 260 + 32 × 9 = 548.
  EXPECT_EQ(row->y, 260);
  EXPECT_EQ(row->x, CentredX(first, SmallFont));
  EXPECT_EQ(row->colour, GfxColor(252, 176, 63));
  EXPECT_EQ(Text(u"02位 スコア 0000000000006400 (0000/00/00 00:00:00)")->colour, GfxColor(160, 160, 160));
  EXPECT_EQ(Text(u"03位 スコア 0000000000000000 (0000/00/00 00:00:00)")->colour, GfxColor(160, 72, 48));
  const FakeDrawCall* last = Text(u"10位 スコア 0000000000000000 (0000/00/00 00:00:00)");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->y, 548);
  // Only the first three places get their own colours; the tenth is drawn in plain white.
  EXPECT_EQ(last->colour, GfxColor(255, 255, 255));
  EXPECT_EQ(Text(u"Enterキーで戻る")->y, 630);
}

// Matches a draw call's text and font against the warmed list. Colour is not compared, since the
// cache keeps one entry per text and font.
bool Warmed(const FakeDrawCall& call) {
  for (const FakeWarmedText& text : FakeWarmedTexts())
    if (text.text == call.text && text.font == call.font) return true;
  return false;
}

// The lists the menus warm the text cache from, the fixed texts and the
// rankings' rows, are those of what the screens draw: every text of every
// screen at any cursor place, in its font (the cache keeps a text once for
// all its colours), but the animal sets' names, which are drawn as soon as
// they are read.
TEST_F(MenuDrawTest, EveryTextAScreenDrawsAtAnyCursorPlaceIsWarmed) {
  // A non-zero score with a date in the third mode, so that one ranking has a row that differs
  // from the empty rows.
  ScoreTable.scores[0][2] = 123456;
  ScoreTable.times[0][2] = {2026, 12, 15, 22, 5, 9};
  AnimalCatalogue.count = 2;
  WarmMenuTexts();
  WarmRankingRows();
  EXPECT_TRUE(FakeDrawCalls().empty());  // warming draws nothing
  for (int screen = Title; screen <= RankingHard; screen++) {
    // Four cursor places reach past the last item of every screen checked here, so each
    // highlighted variant is drawn.
    for (MenuCursor = 0; MenuCursor < 4; MenuCursor++) {
      FakeClearDrawCalls();
      CurrentMenuScreen = screen;
      DrawMenus();
      for (const FakeDrawCall& call : FakeDrawCalls()) {
        // Non-text calls are skipped, as are the animal names, which start at y 300 on the animal
        // screen.
        if (call.op != FakeOpDrawText || (screen == AnimalSelect && call.y >= 300)) continue;
        EXPECT_TRUE(Warmed(call)) << "screen " << screen << ": not warmed";
      }
    }
  }
}

}  // namespace
