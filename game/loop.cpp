// The program's entry and its frame loop (see loop.h). Start-up prepares the
// window, checks that data.bin is there, starts the library and creates what
// the loading screen needs; each frame then reads the keyboard once, runs the
// current scene, steps the fade (scene_rules.h), which draws on top,
// presents and waits out the rest of its slot of a one-second cycle of 60
// frames. Between the update and the drawing of the menus or of a game, the
// frame warms the score texts again when the table changed (score_texts.h).
#include "game/loop.h"

#include "archive/routed_table.h"
#include "archive/settings.h"
#include "game/animal_sets.h"
#include "game/archive_key.h"
#include "game/assets.h"
#include "game/board.h"
#include "game/gravity.h"
#include "game/hud.h"
#include "game/loading.h"
#include "game/menu_draw.h"
#include "game/menus.h"
#include "game/new_game.h"
#include "game/pair.h"
#include "game/phases.h"
#include "game/play_state.h"
#include "game/playfield.h"
#include "game/reports.h"
#include "game/resolve.h"
#include "game/resources.h"
#include "game/scene_rules.h"
#include "game/score_texts.h"
#include "game/scores.h"
#include "game/text.h"
#include "platform/platform.h"

FrameClockRecord FrameClock;
int32_t HalfSizeWindow;

namespace {

// data.bin must be a readable regular file in the working directory. A
// folder or a pipe of that name counts as missing (and is not waited on).
int ArchiveFilePresent(void) {
  DiskFile file;
  if (FileOpenRegular(&file, u"data.bin", FileReading) != FileOpened) return 0;
  FileCloseRegular(&file);
  return 1;
}

}  // namespace

int GameStartUp(void) {
  SysSetScreenMode(ScreenWidth, ScreenHeight, 32, 60);
  SysSetWindowIcon(IconResource);
  SysSetWindowed(1);
  SysSetWindowCaption(TextTitle);

  if (!ArchiveFilePresent()) {
    ShowMissingArchiveReport();
    return -1;
  }

  SysApiLock();
  int started = SysStart();
  SysApiUnlock();
  if (started != 0) FailGraphicsInit();

  // Packed after the start: the packing follows the screen's colour format.
  TextColor = GfxColor(255, 255, 255);
  HighlightColor = GfxColor(80, 200, 255);
  FadeColor = GfxColor(255, 255, 255);

  // Both settings before the first file the library opens for the game.
  SetArchiveExtension(u"bin");
  char16_t keyString[16];
  BuildArchiveKeyString(keyString);
  SetArchiveKeyString(keyString);

  GfxSetDrawTarget(BackBuffer);
  GfxSetClipRect(0, 0, ScreenWidth, ScreenHeight);

  BigFont = FontCreate(TextFontFace, 96, 3);
  MediumFont = FontCreate(TextFontFace, 36, 3);
  SmallFont = FontCreate(TextFontFace, 24, 2);

  RunnerImage = GfxLoadImage(u"data/texture/velzora.png", 1);
  WaitImage = GfxLoadImage(u"data/texture/wait.png", 1);
  if (RunnerImage == -1 || WaitImage == -1) FailTextureLoad();

  CurrentScene = Boot;
  return 0;
}

namespace {

void ApplyMusicVolume(void) {
  SndSetVolume(MusicVolume, TitleMusic);
  SndSetVolume(MusicVolume, GameMainMusic);
}

// A and S held: one step down, then one step up, in every frame while held.
void UpdateMusicVolume(void) {
  if (TitleMusic == 0 || GameMainMusic == 0) return;
  if (KeyboardState.down[KeyA] == 1) {
    if (MusicVolume > 0) MusicVolume--;
    ApplyMusicVolume();
  }
  if (KeyboardState.down[KeyS] == 1) {
    if (MusicVolume < 255) MusicVolume++;
    ApplyMusicVolume();
  }
}

// The count runs 1..60; every 61st frame starts a new cycle with a fresh
// base time, before that frame's scene work.
void UpdateFrameClock(void) {
  if (FrameClock.count == 0) FrameClock.baseMs = TimeNowMs();
  if (FrameClock.count == 60) {
    FrameClock.baseMs = TimeNowMs();
    FrameClock.count = 0;
  }
  FrameClock.count++;
}

// The score never passes the cap; the shown high score is the stored best
// until the score reaches it, and the score from then on.
void UpdateShownHighScore(void) {
  int64_t compared = ShownHighScore > ScoreCap ? ScoreCap : ShownHighScore;
  if (Score > ScoreCap) Score = ScoreCap;
  if (Score < compared) {
    ShownHighScore = ScoreTable.scores[0][CurrentModeIndex()];
  } else {
    ShownHighScore = Score;
  }
}

// While the pinch lasts the counter runs 1..60, 0, 1, ...
void UpdatePinchBlink(void) {
  if (Pinch == 0) {
    PinchBlink = 0;
  } else {
    PinchBlink++;
    if (PinchBlink > 60) PinchBlink = 0;
  }
}

}  // namespace

// The scene current at the start of the frame runs all of its step: one that
// hands over in its update still draws this frame.
void GameSceneStep(void) {
  switch (CurrentScene) {
    case Boot:
      BeginAssetLoads();
      break;
    case Loading:
      UpdateLoadingScreen();
      break;
    case Menus:
    case Quitting:
      UpdateMenus();
      WarmChangedScores();
      DrawMenus();
      break;
    case Play:
      UpdatePlay();
      WarmChangedScores();
      DrawBoard();
      UpdateShownHighScore();
      UpdatePinchBlink();
      DrawHud();
      break;
    default:
      break;
  }
}

namespace {

// Waits until frame `count` of the cycle is due: base + count * 1000 / 60 ms.
// The time since the base is taken as a difference on the 31-bit clock, so
// the clock's wrap neither stalls a frame nor drops pacing. The window's
// messages are handled while all but the last 4 ms are slept away; a closed
// window cuts the wait short. The rest is spun on the high-resolution count.
void WaitForFrameEnd(void) {
  int32_t now = TimeNowMs();
  uint32_t elapsed = (static_cast<uint32_t>(now) - static_cast<uint32_t>(FrameClock.baseMs)) & 0x7FFFFFFFu;
  int64_t wait = static_cast<int64_t>(FrameClock.count) * 1000 / 60 - static_cast<int64_t>(elapsed);
  if (wait <= 0) return;
  uint64_t start = TimeNowTicks();
  if (wait > 4) {
    uint64_t coarse = TimeMsToTicks(wait - 4);
    while (TimeNowTicks() - start < coarse) {
      if (SysPumpMessages() != 0) return;
      SysSleep(1);
    }
  }
  uint64_t whole = TimeMsToTicks(wait);
  while (TimeNowTicks() - start < whole) {
  }
}

}  // namespace

int GameFrame(void) {
  InputReadKeyboard(KeyboardState.down);
  GfxClear();

  if (TakeKeyPress(KeyQ)) HalfSizeWindow = HalfSizeWindow ? 0 : 1;
  SysSetWindowScale(HalfSizeWindow == 1 ? 0.5f : 1.0f, -1.0f);

  UpdateMusicVolume();
  UpdateFrameClock();
  GameSceneStep();
  StepFade();
  GfxPresent();
  WaitForFrameEnd();

  // Escape acts on the held key, and only once loading is over.
  if (KeyboardState.down[KeyEscape] == 1 && CurrentScene >= Menus && CurrentScene <= Quitting) return 1;

  for (int key = 0; key < 256; key++) KeyboardState.previous[key] = KeyboardState.down[key];
  return 0;
}

void GameShutDown(void) {
  GfxDeleteAllImages();
  SndDeleteAll();
  FontDeleteAll();
  SysEnd();
}

void ResetGameState(void) {
  FrameClock = FrameClockRecord{};
  HalfSizeWindow = 0;
  ResetSceneState();
  ResetAssetState();
  ResetLoadingState();
  ResetReportState();
  ResetBoardState();
  ResetResolveState();
  ResetGravityState();
  ResetNewGameState();
  ResetPairState();
  ResetPlayState();
  ResetMenuState();
  ResetScoreState();
  ResetScoreTextState();
  ResetAnimalSetState();
}

int GameMain(void) {
  // Every file the library opens from its start on is routed: what data.bin
  // holds comes from it, the rest from plain files.
  SysSetFileLayer(ArchiveLayerStart, ArchiveLayerEnd);
  if (GameStartUp() != 0) return -1;
  for (;;) {
    SysApiLock();
    int quit = SysPumpMessages();
    SysApiUnlock();
    if (quit != 0) break;
    if (GameFrame() != 0) break;
  }
  GameShutDown();
  return 0;
}
