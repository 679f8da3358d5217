// Navigation through the real frame loop on the recording fake, key press by
// key press: from the title through every menu path into a game and back to
// the title, the rankings of each mode, and ending the program from the main
// menu with exit status 0.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/animal_sets.h"
#include "game/assets.h"
#include "game/board.h"
#include "game/loop.h"
#include "game/menus.h"
#include "game/play_state.h"
#include "game/scene_rules.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

class NavigationTest : public GameTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(EnterTempFolder(&folder_, "navigation"), 0);
    GameTest::SetUp();
    // Two animal sets, the second with its own tiles.
    ASSERT_EQ(mkdir("Animal", 0755), 0);
    ASSERT_EQ(mkdir("Animal/cats", 0755), 0);
    ASSERT_EQ(mkdir("Animal/dogs", 0755), 0);
    ASSERT_EQ(FakeWritePng("Animal/cats/Parts.png", 768, 64, 0x808080FF), 0);
    ASSERT_EQ(FakeWritePng("Animal/dogs/Parts.png", 768, 64, 0x408040FF), 0);
    const char16_t list[] =
        u"\xFEFF"
        u"cats\r\nネコ\r\ndogs\r\nイヌ\r\n";
    FILE* file = fopen("Animal/list.txt", "wb");
    ASSERT_NE(file, nullptr);
    fwrite(list, 1, sizeof(list) - sizeof(char16_t), file);
    fclose(file);

    CurrentScene = Menus;
    TitleMusic = Load("title.mp3");
    GameMainMusic = Load("game.mp3");
    for (int& effect : EffectHandles) effect = Load("effect.mp3");
  }
  void TearDown() override { FakeReset(); }
  int Load(const char* name) {
    FILE* file = fopen(name, "wb");
    fputs("sound", file);
    fclose(file);
    std::string path = name;
    std::u16string wide(path.begin(), path.end());
    return SndLoad(wide.c_str());
  }
  // One frame of the loop with these keys held; false when the loop ended.
  bool Frame(const std::vector<int>& keys = {}) {
    FakePushKeyFrame(keys);
    return GameFrame() == 0;
  }
  // A press: the key down for one frame, then up for one.
  void Press(int key) {
    ASSERT_TRUE(Frame({key}));
    ASSERT_TRUE(Frame());
  }
  void Frames(int n) {
    for (int i = 0; i < n; i++) ASSERT_TRUE(Frame());
  }
  bool Playing(int sound) { return SndIsPlaying(sound) == 1; }

  TempFolder folder_;  // worked in, and removed after each case
};

TEST_F(NavigationTest, ThroughEveryMenuIntoAGameAndBackToTheTitle) {
  Frame();
  EXPECT_TRUE(Playing(TitleMusic));
  Press(KeyEnter);
  ASSERT_EQ(CurrentMenuScreen, MainMenu);

  // The rankings of each mode and back.
  Press(KeyDown);
  Press(KeyEnter);
  ASSERT_EQ(CurrentMenuScreen, RankingMenu);
  for (int mode = 0; mode < 3; mode++) {
    Press(KeyEnter);
    EXPECT_EQ(CurrentMenuScreen, RankingEasy + mode);
    Press(KeyEnter);
    EXPECT_EQ(CurrentMenuScreen, RankingMenu);
    EXPECT_EQ(MenuCursor, mode);
    Press(KeyDown);
  }
  Press(KeyEnter);  // 戻る
  ASSERT_EQ(CurrentMenuScreen, MainMenu);
  EXPECT_EQ(MenuCursor, 1);

  // The animal selection, back with X, again, the second set.
  Press(KeyUp);
  Press(KeyEnter);
  ASSERT_EQ(CurrentMenuScreen, AnimalSelect);
  EXPECT_EQ(AnimalCatalogue.count, 2);
  Press(KeyX);
  ASSERT_EQ(CurrentMenuScreen, MainMenu);
  Press(KeyEnter);
  Press(KeyDown);
  Press(KeyEnter);
  ASSERT_EQ(CurrentMenuScreen, ModeSelect);
  EXPECT_EQ(ChosenAnimalSet, 1);
  Press(KeyDown);
  Press(KeyEnter);
  ASSERT_EQ(CurrentMenuScreen, Rules);
  EXPECT_EQ(CurrentGameMode, Normal);

  // The rules screen's fade hands over to the game at its switch point.
  Press(KeyEnter);
  EXPECT_EQ(Fade.mode, FadeOut);
  int frames = 0;
  while (CurrentScene != Play && frames < 40) {
    ASSERT_TRUE(Frame());
    frames++;
  }
  ASSERT_EQ(CurrentScene, Play);
  EXPECT_EQ(frames, 24);  // the switch comes 25 frames after the press
  EXPECT_EQ(FakeImagePath(PartsImage), u"Animal/dogs/Parts.png");
  EXPECT_FALSE(Playing(TitleMusic));
  EXPECT_TRUE(Playing(GameMainMusic));

  // Wait out the countdown, pause, leave with P to the title.
  Frames(60);
  Press(KeyTab);
  EXPECT_EQ(Paused, 1);
  Press(KeyP);
  EXPECT_EQ(PlayPhase, Leaving);
  EXPECT_EQ(Paused, 0);
  frames = 0;
  while (CurrentScene != Menus && frames < 40) {
    ASSERT_TRUE(Frame());
    frames++;
  }
  ASSERT_EQ(CurrentScene, Menus);
  EXPECT_EQ(CurrentMenuScreen, Title);
  EXPECT_FALSE(Playing(GameMainMusic));
  // Enter is accepted once the fade-in is over, and the title music returns.
  Frames(30);
  EXPECT_TRUE(Playing(TitleMusic));
  Press(KeyEnter);
  EXPECT_EQ(CurrentMenuScreen, MainMenu);
}

TEST_F(NavigationTest, EndingFromTheMainMenuExitsWithStatusZero) {
  Press(KeyEnter);
  Press(KeyDown);
  Press(KeyDown);
  Press(KeyEnter);
  ASSERT_EQ(CurrentScene, Quitting);
  EXPECT_EXIT(
      {
        for (int i = 0; i < 40; i++) Frame();
        exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(NavigationTest, EscapeHeldInTheMenusEndsTheLoop) {
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(Frame({KeyEscape}));
}

}  // namespace
