// The fatal reports: each shows its text in a box captioned with the title,
// ends the library where it had started and exits with status -1 (255).
#include "game/reports.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/game_fixture.h"

namespace {

std::string Utf8(const char16_t* text) {
  char out[4096];
  StrConvert(text, -1, WideEncoding, out, sizeof(out), EncodingUtf8);
  return out;
}

std::string RegexQuote(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\.^$|()[]{}*+?").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// Run inside SysEnd while the library is started (the file layer's end
// hook), so a death test's output shows whether its report ended the library.
void NoteLibraryEnd() {
  fputs("[library ended]", stderr);
}

// All a report's process may write: its box (the fake copies it to standard
// error), then the note of the library's end where the report ends it.
std::string Expected(const char16_t* text, int ends) {
  std::string box = text != nullptr ? "Zumbelo: " + RegexQuote(Utf8(text)) + "\n" : "";
  return "^" + box + (ends ? "\\[library ended\\]" : "") + "$";
}

class ReportsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    SysSetFileLayer(nullptr, NoteLibraryEnd);
    ASSERT_EQ(SysStart(), 0);
  }
  void TearDown() override {
    FakeReset();
    SysSetFileLayer(nullptr, nullptr);
  }
};

TEST_F(ReportsTest, EachReportShowsItsTextAndExitsWithMinusOne) {
  struct Case {
    void (*report)(void);
    const char16_t* text;
    int ends;
  } cases[] = {
      {FailGraphicsInit,
       u"グラフィックスの初期化に失敗しました。\nグラフィックスデバイスが対応していないか、\n"
       u"ソフトが二重起動されている可能性があります。",
       0},
      {FailTextureLoad, u"テクスチャーデータの読み込みに失敗しました。", 1},
      {FailSoundEffectLoad, u"効果音データの読み込みに失敗しました。", 1},
      {FailMusicLoad, u"音楽データの読み込みに失敗しました。", 1},
      {FailSaveWrite, u"セーブデータの書き込みに失敗しました。\nエラー コード0", 1},
      {[] { FailSaveRead(0); }, u"セーブデータの読み込みに失敗しました。\nエラー コード0", 1},
      {[] { FailSaveRead(1); }, u"セーブデータの読み込みに失敗しました。\nエラー コード1", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT({ c.report(); }, ::testing::ExitedWithCode(255), Expected(c.text, c.ends));
  }
}

TEST_F(ReportsTest, AnimalDataReportsNameTheirCodeAndAnUnknownCodeShowsNoBox) {
  for (int code = -1; code <= 7; code++) {
    AnimalErrorCode = code;
    std::u16string text = u"アニマルデータの読み込みに失敗しました。\nエラー コード";
    text += static_cast<char16_t>(u'0' + code);
    bool shown = code >= 0 && code <= 6;
    EXPECT_EXIT({ FailAnimalData(); }, ::testing::ExitedWithCode(255),
                Expected(shown ? text.c_str() : nullptr, 1))
        << "code " << code;
  }
}

TEST_F(ReportsTest, TheMissingArchiveReportOnlyShowsItsBox) {
  ShowMissingArchiveReport();
  ASSERT_EQ(FakeErrorBoxes().size(), 1u);
  EXPECT_EQ(FakeErrorBoxes()[0].caption, u"Zumbelo");
  EXPECT_EQ(
      FakeErrorBoxes()[0].text,
      u"data.bin ファイルが見つかりませんでした。\nゲームを動作させるにはdata.bin のファイルが必要です。");
  EXPECT_EQ(FakeEndCount(), 0);
}

}  // namespace
