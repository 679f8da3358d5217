// The play phases (see phases.h). A turn: the new pair waits at its spawn
// for the countdown, falls under the player's keys, lands and is locked into
// the board in the same frame; the well then eases to rest and is resolved
// step by step until a step erases nothing (the turn end sets up the next
// pair) or a piece rests in the top row of the spawn columns (game over).
#include "game/phases.h"

#include <math.h>

#include "game/assets.h"
#include "game/board.h"
#include "game/gravity.h"
#include "game/menus.h"
#include "game/pair.h"
#include "game/play_state.h"
#include "game/resolve.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "platform/platform.h"

constexpr int32_t GameOverWait = 300;
// The rows of the spawn columns that the pinch looks at: the well's second
// to fourth.
constexpr int32_t PinchTopRow = WellTopRow + 1;
constexpr int32_t PinchBottomRow = WellTopRow + 3;

int32_t PinchInWell(void) {
  for (int32_t row = PinchTopRow; row <= PinchBottomRow; row++) {
    for (int32_t column = SpawnLeftColumn; column <= SpawnRightColumn; column++) {
      if (Board[row][column] >= 1) return 1;
    }
  }
  return 0;
}

bool GameOverReached(void) {
  return Board[WellTopRow][SpawnLeftColumn] >= 1 || Board[WellTopRow][SpawnRightColumn] >= 1;
}

namespace {

// The end of the game: the game music gives way to the game-over sound, the
// game-over wait starts and the pinch is over.
void EndGame(void) {
  if (SndIsPlaying(GameMainMusic) == 1) {
    SndStop(GameMainMusic);
    SndPlay(GameOverSound, PlayNoWait, 1);
  }
  PlayPhase = GameOver;
  Countdown = GameOverWait;
  Pinch = 0;
}

// The fall and the landing test by phase; true when the pair has landed.
bool PairHasLanded(void) {
  if (PlayPhase == Falling && Countdown == 0) return FallPair() || TestLanding();
  if (PlayPhase == Falling && Countdown > 0) return TestLanding();
  return PlayPhase == Landed;
}

// Tab, and P while paused; true when the player has just quit.
bool PauseAndQuit(void) {
  if (PlayPhase == GameOver || Countdown != 0) return false;
  if (TakeKeyPress(KeyTab)) Paused = 1 - Paused;
  if (Paused == 1 && TakeKeyPress(KeyP)) {
    Paused = 0;
    PlayPhase = Leaving;
    if (Fade.mode == FadeNone) StartFadeOut();
    return true;
  }
  return false;
}

// The steps of a frame that stand still while paused and are skipped in the
// frame in which the player quits: control, pinch, fall and lock, settling
// and resolve, the game-over wait.
void RunTurn(void) {
  if (Paused == 1) return;

  if ((PlayPhase == Falling || PlayPhase == Landed) && Countdown == 0) ControlPair();

  if (Countdown > 0 && (PlayPhase == Falling || PlayPhase == Landed || PlayPhase == Settling)) {
    Pinch = PinchInWell();
  }

  if ((PlayPhase == Falling || PlayPhase == Landed) && PairHasLanded()) {
    PlayPhase = Landed;
    LockPair();
  }

  if (PlayPhase == Settling && CountSettledCells() == WellCells) {
    ResolveStep();
    if (ClearedCount > 0) ApplyGravity();
    if (GameOverReached()) EndGame();
  }

  if (PlayPhase == GameOver) {
    Countdown--;
    if (Countdown <= 0 && Fade.mode == FadeNone) {
      StartFadeOut();
      RecordScore();
    }
  }
}

}  // namespace

void UpdatePlay(void) {
  bool quit = PauseAndQuit();
  if (!quit) RunTurn();

  if (Paused == 0) {
    EaseCells();
    if (Countdown > 0) {
      Countdown--;
      if (Countdown == 0) RollNextPair();
    }
  }

  if (FadeAtSwitchPoint() && (PlayPhase == Leaving || PlayPhase == GameOver)) SwitchToMenus();
}

void LockPair(void) {
  const FallingPairRecord& pair = FallingPair;
  // An animal with its top edge above the well is lost.
  if (pair.y1 >= WellTopY && pair.y1 < WellBottomY) {
    Board[static_cast<int32_t>(pair.y1) / CellSize][static_cast<int32_t>(pair.x1) / CellSize] = pair.kind1;
  }
  if (pair.y2 >= WellTopY && pair.y2 < WellBottomY) {
    Board[static_cast<int32_t>(pair.y2) / CellSize][static_cast<int32_t>(pair.x2) / CellSize] = pair.kind2;
  }
  // Every movement still in progress in the well ends at once.
  for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) PutCellAtRest(row, column);
  }
  ApplyGravity();
  PlayPhase = Settling;
}

int32_t CountSettledCells(void) {
  int32_t settled = 0;
  for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
      if (fabsf(CellMotion.drawnY[row][column] - CellMotion.targetY[row][column]) < SnapDistance) {
        CellMotion.drawnX[row][column] = CellMotion.targetX[row][column];
        CellMotion.drawnY[row][column] = CellMotion.targetY[row][column];
        settled++;
      }
    }
  }
  return settled;
}

void RollNextPair(void) {
  DrawNextPairKinds(3);
  // Every third spout count the pair may hold sweepers; the draws above are
  // made all the same.
  if (SpoutCount % 3 == 2) DrawNextPairKinds(7);
  NextPair.previewX1 = PreviewRest.x1;
  NextPair.previewX2 = PreviewRest.x2;
  NextPair.previewY1 = PreviewRest.y1;
  NextPair.previewY2 = PreviewRest.y2;
}

void SwitchToMenus(void) {
  if (PlayPhase == GameOver) {
    static const int32_t ranking[3] = {RankingEasy, RankingNormal, RankingHard};
    CurrentMenuScreen = ranking[CurrentModeIndex()];
  } else {
    CurrentMenuScreen = Title;
    if (SndIsPlaying(GameMainMusic) == 1) SndStop(GameMainMusic);
  }
  // A pause switched on during the fade-out after quitting would otherwise
  // hold the next game's start countdown for good.
  Paused = 0;
  CurrentScene = Menus;
}
