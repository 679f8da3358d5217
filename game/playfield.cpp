// Drawing of the play field (see playfield.h): the white fill, the mode's
// frame or the optional background image, every piece of the well at its
// drawn position, a glow added over each bonus animal, and the falling pair
// once its countdown has run out. It only reads the play state.
#include "game/playfield.h"

#include "game/assets.h"
#include "game/board.h"
#include "game/new_game.h"
#include "game/pair.h"
#include "game/play_state.h"
#include "game/scene_rules.h"
#include "platform/platform.h"

namespace {

constexpr int GlowStrength = 120;
constexpr float GlowScale = 3.0f;

// The frame of each mode, drawn when no background image replaces it.
int ModeFrame(void) {
  switch (CurrentModeIndex()) {
    case Normal:
      return Frame2Texture;
    case Hard:
      return Frame3Texture;
    default:
      return Frame1Texture;
  }
}

void DrawTile(float x, float y, int kind) {
  GfxDrawImagePart(static_cast<int>(x) + BoardOffsetX, static_cast<int>(y) + BoardOffsetY, CellSize * kind, 0,
                   CellSize, CellSize, PartsImage);
}

}  // namespace

void DrawBoard(void) {
  GfxFillRect(0, 0, ScreenWidth, ScreenHeight, GfxColor(255, 255, 255));

  if (UseBackgroundImage == 0) {
    GfxDrawImage(0, 0, ModeFrame(), 1);
  } else {
    GfxDrawImage(0, 0, BackgroundImage, 0);
  }

  for (int c = 1; c <= 10; c++) {
    for (int r = 2; r <= 11; r++) {
      if (Board[r][c] >= 1) DrawTile(CellMotion.drawnX[r][c], CellMotion.drawnY[r][c], Board[r][c]);
    }
  }

  GfxSetBlend(BlendAdd, GlowStrength);
  for (int c = 1; c <= 10; c++) {
    for (int r = 2; r <= 11; r++) {
      if (Board[r][c] != BonusAnimal) continue;
      int glow = GfxDeriveImage(CellSize * BonusGlow, 0, CellSize, CellSize, PartsImage);
      GfxDrawImageScaled(static_cast<int>(CellMotion.drawnX[r][c]) + BoardOffsetX + CellSize / 2,
                         static_cast<int>(CellMotion.drawnY[r][c]) + BoardOffsetY + CellSize / 2, GlowScale,
                         0.0f, glow);
      DeleteHandle(glow);
    }
  }
  GfxSetBlend(BlendNone, 0);

  if (Countdown == 0 && (PlayPhase == Falling || PlayPhase == Landed)) {
    DrawTile(FallingPair.x1, FallingPair.y1, FallingPair.kind1);
    DrawTile(FallingPair.x2, FallingPair.y2, FallingPair.kind2);
  }
}
