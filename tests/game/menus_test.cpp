// Menu navigation: each screen's keys, the cursor clamps, the sounds, and the
// hand-overs at the fade's switch point (into a game, out of the program).
#include "game/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/animal_sets.h"
#include "game/assets.h"
#include "game/board.h"
#include "game/scene_rules.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/files.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

class MenusTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The cases call UpdateMenus directly instead of the frame loop, so the scene the menus belong
    // to is set by hand.
    CurrentScene = Menus;
    // Sound handles over small files, so their plays are recorded.
    ASSERT_EQ(MakeTempFolder(&folder_, "menus"), 0);
    int* handles[] = {&TitleMusic, &Select1Sound, &Select2Sound};
    for (int i = 0; i < 3; i++) {
      std::string path = folder_.path + "/s" + std::to_string(i) + ".wav";
      ASSERT_NO_FATAL_FAILURE(WriteFile(path, "RIFF-sound"));
      // Widening each byte into a char16_t gives the UTF-16 path SndLoad takes, which holds for a
      // temp path made only of ASCII characters.
      std::u16string wide(path.begin(), path.end());
      *handles[i] = SndLoad(wide.c_str());
      // A handle of zero or less means the load failed, and Played would then match no play event
      // at all.
      ASSERT_GT(*handles[i], 0);
    }
    // Three animal sets let the animal selection cursor stand on item 2, which the X-and-Enter
    // case starts from.
    AnimalCatalogue.count = 3;
  }
  // One frame of the menus with these keys held (pressed when they were up
  // in the frame before).
  void Frame(std::vector<int> keys = {}) {
    // Clearing the held state first makes every key not listed count as up in this frame.
    MemFill(KeyboardState.down, 0, sizeof(KeyboardState.down));
    for (int key : keys) KeyboardState.down[key] = 1;
    UpdateMenus();
    // Copying this frame's state into previous after the update means a key still held next frame
    // is no longer a new press, so a held Down moves the cursor only once.
    for (int i = 0; i < 256; i++) KeyboardState.previous[i] = KeyboardState.down[i];
  }
  void Release() { Frame(); }
  // Counts play events for one handle over the whole case, since the record is never cleared here:
  // in the clamp case 1 Up plus 4 Downs give 5.
  int Played(int sound) {
    int n = 0;
    for (const FakeSoundEvent& e : FakeSoundEvents())
      if (e.op == FakeSndPlay && e.sound == sound) n++;
    return n;
  }

  TempFolder folder_;  // holds the sounds' files; removed after each case
};

// Both keys are handled in one frame: Enter leaves the title with the confirm sound, then Down
// moves the new main menu's cursor with the move sound.
TEST_F(MenusTest, EnterAndDownOnTheTitleEndOnTheSecondMainMenuItem) {
  Frame({KeyEnter, KeyDown});
  EXPECT_EQ(CurrentMenuScreen, MainMenu);
  EXPECT_EQ(MenuCursor, 1);
  EXPECT_EQ(Played(Select2Sound), 1);
  EXPECT_EQ(Played(Select1Sound), 1);
}

TEST_F(MenusTest, CursorClampsAndStillPlaysTheMoveSound) {
  CurrentMenuScreen = MainMenu;
  Frame({KeyUp});
  EXPECT_EQ(MenuCursor, 0);
  Release();
  // Four Down presses from 0 stop at 2, the last of the main menu's three items, yet each press
  // still plays the move sound.
  for (int i = 0; i < 4; i++) {
    Frame({KeyDown});
    Release();
  }
  EXPECT_EQ(MenuCursor, 2);
  EXPECT_EQ(Played(Select1Sound), 5);
  // A held key moves once.
  CurrentMenuScreen = RankingMenu;
  MenuCursor = 0;
  Frame({KeyDown});
  Frame({KeyDown});
  Frame({KeyDown});
  EXPECT_EQ(MenuCursor, 1);
}

TEST_F(MenusTest, XThenEnterOnAnimalSelectionConfirmsTheFirstSet) {
  CurrentMenuScreen = AnimalSelect;
  MenuCursor = 2;
  // Pressed together, X and Enter leave the animal selection for the mode selection with set 0
  // chosen, not the set under the cursor, and the cursor reset to 0.
  Frame({KeyX, KeyEnter});
  EXPECT_EQ(CurrentMenuScreen, ModeSelect);
  EXPECT_EQ(ChosenAnimalSet, 0);
  EXPECT_EQ(MenuCursor, 0);
}

TEST_F(MenusTest, ModeSelectionSetsTheModeAndOpensTheRules) {
  CurrentMenuScreen = ModeSelect;
  Frame({KeyDown});
  Release();
  Frame({KeyDown});
  Release();
  // X is pressed after a release, so it is a fresh press that the mode selection ignores.
  Frame({KeyX});  // no way back from here
  EXPECT_EQ(CurrentMenuScreen, ModeSelect);
  Frame({KeyEnter});
  EXPECT_EQ(CurrentGameMode, Hard);
  EXPECT_EQ(CurrentMenuScreen, Rules);
  EXPECT_EQ(MenuCursor, 0);
}

TEST_F(MenusTest, RankingsReturnToTheirItemAndBackReturnsToTheMainMenu) {
  for (int mode = 0; mode < 3; mode++) {
    CurrentMenuScreen = RankingMenu;
    MenuCursor = mode;
    Frame({KeyEnter});
    // The three ranking screens are consecutive values starting at RankingEasy, one per ranking
    // menu item.
    EXPECT_EQ(CurrentMenuScreen, RankingEasy + mode);
    Release();
    Frame({KeyEnter});
    EXPECT_EQ(CurrentMenuScreen, RankingMenu);
    EXPECT_EQ(MenuCursor, mode);
    Release();
  }
  // Item 3 is the back item; leaving through it puts the main menu cursor on 1, the rankings item.
  MenuCursor = 3;
  Frame({KeyEnter});
  EXPECT_EQ(CurrentMenuScreen, MainMenu);
  EXPECT_EQ(MenuCursor, 1);
}

TEST_F(MenusTest, TitleAndMainMenuIgnoreKeysWhileAFadeRuns) {
  Fade = {FadeIn, 200};
  Frame({KeyEnter});
  EXPECT_EQ(CurrentMenuScreen, Title);
  EXPECT_EQ(Played(TitleMusic), 0);
  // Releasing first makes the next Enter a new press once the fade is set to none.
  Release();
  Fade = {FadeNone, 0};
  Frame({KeyEnter});
  EXPECT_EQ(CurrentMenuScreen, MainMenu);
  EXPECT_EQ(Played(TitleMusic), 1);
}

TEST_F(MenusTest, RulesStartTheFadeOnceAndASecondEnterIsSilent) {
  CurrentMenuScreen = Rules;
  Frame({KeyEnter});
  EXPECT_EQ(Fade.mode, FadeOut);
  EXPECT_EQ(Played(Select2Sound), 1);
  Release();
  // Moving alpha to a mid-fade value shows whether the second Enter restarts the fade; it stays at
  // 100.
  Fade.alpha = 100;
  Frame({KeyEnter});
  EXPECT_EQ(Fade.alpha, 100);
  EXPECT_EQ(Played(Select2Sound), 1);
}

TEST_F(MenusTest, RankingsStartTheTitleMusicWhateverTheFade) {
  CurrentMenuScreen = RankingNormal;
  Fade = {FadeIn, 120};
  Frame({KeyEnter});
  EXPECT_EQ(Played(TitleMusic), 1);
  EXPECT_EQ(CurrentMenuScreen, RankingMenu);
  // Returning from the Normal ranking leaves the cursor on that mode's item, 1.
  EXPECT_EQ(MenuCursor, 1);
}

TEST_F(MenusTest, EndingFromTheMainMenuExitsWithZeroAtTheSwitchPoint) {
  CurrentMenuScreen = MainMenu;
  MenuCursor = 2;
  Frame({KeyEnter});
  EXPECT_EQ(CurrentScene, Quitting);
  EXPECT_EQ(Fade.mode, FadeOut);
  Release();
  // Choosing to end changes the scene, not the menu screen.
  EXPECT_EQ(CurrentMenuScreen, MainMenu);
  Fade.alpha = 250;
  // EXPECT_EXIT runs the frame in a child process, so the exit with status 0 at the fade's switch
  // point does not end the test run.
  EXPECT_EXIT(Frame(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
