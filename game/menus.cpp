// The menu screens' per-frame logic (see menus.h): which screen is shown,
// the highlighted item, what each key does, the sounds and title music, and
// the two hand-overs on the white fade: into a game from the rules screen,
// and out of the program from the main menu.
#include "game/menus.h"

#include "game/animal_sets.h"
#include "game/assets.h"
#include "game/board.h"
#include "game/new_game.h"
#include "game/scene_rules.h"
#include "platform/platform.h"

int32_t CurrentMenuScreen;
int32_t MenuCursor;

void ResetMenuState(void) {
  CurrentMenuScreen = Title;
  MenuCursor = 0;
}

namespace {

void PlayEffect(int sound) {
  SndPlay(sound, PlayNoWait, 1);
}

void StartTitleMusicIfStopped(void) {
  if (SndIsPlaying(TitleMusic) == 0) SndPlay(TitleMusic, PlayRepeat, 1);
}

// Up and Down move the cursor; the sound plays even when the clamp that
// follows undoes the move.
void MoveCursor(void) {
  if (TakeKeyPress(KeyUp)) {
    PlayEffect(Select1Sound);
    MenuCursor--;
  }
  if (TakeKeyPress(KeyDown)) {
    PlayEffect(Select1Sound);
    MenuCursor++;
  }
}

void ClampCursor(int32_t last) {
  if (MenuCursor < 0) MenuCursor = 0;
  if (MenuCursor > last) MenuCursor = last;
}

void Show(int32_t screen, int32_t cursor) {
  CurrentMenuScreen = screen;
  MenuCursor = cursor;
}

// The title and main-menu handlers: false when a fade runs, which ends the
// screen handling for this frame.
bool HandleTitle(void) {
  if (Fade.mode != FadeNone) return false;
  StartTitleMusicIfStopped();
  if (TakeKeyPress(KeyEnter)) {
    PlayEffect(Select2Sound);
    CurrentMenuScreen = MainMenu;
  }
  return true;
}

bool HandleMainMenu(void) {
  if (Fade.mode != FadeNone) return false;
  MoveCursor();
  ClampCursor(2);
  if (TakeKeyPress(KeyEnter)) {
    PlayEffect(Select2Sound);
    switch (MenuCursor) {
      case 0:
        LoadAnimalList();
        Show(AnimalSelect, 0);
        break;
      case 1:
        Show(RankingMenu, 0);
        break;
      default:
        CurrentScene = Quitting;
        StartFadeOut();
        break;
    }
  }
  return true;
}

void HandleAnimalSelect(void) {
  MoveCursor();
  if (TakeKeyPress(KeyX)) {
    PlayEffect(Select2Sound);
    Show(MainMenu, 0);
  }
  ClampCursor(AnimalCatalogue.count - 1);
  if (TakeKeyPress(KeyEnter)) {
    PlayEffect(Select2Sound);
    ChosenAnimalSet = MenuCursor;
    Show(ModeSelect, 0);
  }
}

void HandleModeSelect(void) {
  MoveCursor();
  ClampCursor(2);
  if (TakeKeyPress(KeyEnter)) {
    PlayEffect(Select2Sound);
    CurrentGameMode = MenuCursor;
    Show(Rules, 0);
  }
}

void HandleRules(void) {
  if (TakeKeyPress(KeyEnter) && Fade.mode == FadeNone) {
    PlayEffect(Select2Sound);
    StartFadeOut();
  }
}

void HandleRankingMenu(void) {
  MoveCursor();
  ClampCursor(3);
  if (TakeKeyPress(KeyEnter)) {
    PlayEffect(Select2Sound);
    if (MenuCursor <= 2) {
      CurrentMenuScreen = RankingEasy + MenuCursor;
    } else {
      Show(MainMenu, 1);
    }
  }
}

void HandleRanking(void) {
  StartTitleMusicIfStopped();
  if (TakeKeyPress(KeyEnter)) {
    PlayEffect(Select2Sound);
    Show(RankingMenu, CurrentMenuScreen - RankingEasy);
  }
}

// Each handler tests the screen once, when it is reached, so a screen set
// by an earlier handler is handled in the same frame when its own handler
// comes later.
void HandleScreens(void) {
  if (CurrentMenuScreen == Title && !HandleTitle()) return;
  if (CurrentMenuScreen == MainMenu && !HandleMainMenu()) return;
  if (CurrentMenuScreen == AnimalSelect) HandleAnimalSelect();
  if (CurrentMenuScreen == ModeSelect) HandleModeSelect();
  if (CurrentMenuScreen == Rules) HandleRules();
  if (CurrentMenuScreen == RankingMenu) HandleRankingMenu();
  if (CurrentMenuScreen >= RankingEasy && CurrentMenuScreen <= RankingHard) HandleRanking();
}

}  // namespace

void UpdateMenus(void) {
  HandleScreens();
  if (FadeAtSwitchPoint()) {
    if (CurrentScene == Quitting) {
      SysEnd();
      SysExit(0);
    }
    StartNewGame();
    CurrentScene = Play;
  }
}
