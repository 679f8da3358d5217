// The fatal reports: each shows its text in a box captioned with the title,
// ends the library where it had started and exits with status -1 (255).
#include "game/reports.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "game/state.h"
#include "game/text.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"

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

// Written by the child on its way out, after the boxes the fake has written.
void PrintBoxesAndEnds() {
  fprintf(stderr, "[boxes %zu ends %d]", FakeErrorBoxes().size(), FakeEndCount());
}

// What a report's child must have written: its box, then the counts.
std::string Expected(const char16_t* text, int ends) {
  std::string boxes = text != nullptr ? "Zumbelo: " + RegexQuote(Utf8(text)) + "\n\\[boxes 1" : "\\[boxes 0";
  return boxes + " ends " + std::to_string(ends) + "\\]";
}

class ReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeReset();
    AnimalErrorCode = 0;
  }
};

TEST_F(ReportsTest, EachReportShowsItsTextAndExitsWithMinusOne) {
  struct Case {
    void (*report)(void);
    const char16_t* text;
    int ends;
  } cases[] = {
      {FailGraphicsInit, TextGraphicsInitFailed, 0},
      {FailTextureLoad, TextTextureLoadFailed, 1},
      {FailSoundEffectLoad, TextSoundEffectLoadFailed, 1},
      {FailMusicLoad, TextMusicLoadFailed, 1},
      {FailSaveWrite, TextSaveWriteFailed, 1},
      {[] { FailSaveRead(0); }, TextSaveReadFailedMagic, 1},
      {[] { FailSaveRead(1); }, TextSaveReadFailedVersion, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          atexit(PrintBoxesAndEnds);
          c.report();
        },
        ::testing::ExitedWithCode(255), Expected(c.text, c.ends));
  }
}

TEST_F(ReportsTest, AnimalDataReportsNameTheirCodeAndAnUnknownCodeShowsNoBox) {
  for (int code = -1; code <= 7; code++) {
    AnimalErrorCode = code;
    const char16_t* text = code >= 0 && code <= 6 ? TextAnimalDataFailed[code] : nullptr;
    EXPECT_EXIT(
        {
          atexit(PrintBoxesAndEnds);
          FailAnimalData();
        },
        ::testing::ExitedWithCode(255), Expected(text, 1))
        << "code " << code;
  }
  EXPECT_EQ(Utf8(TextAnimalDataFailed[4]), "アニマルデータの読み込みに失敗しました。\nエラー コード4");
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
