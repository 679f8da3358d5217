// The play screen's head-up display (see hud.h): the scores, the next pair
// with its slide towards the spawn during a countdown, the mode, and the
// pinch, game-over and pause banners. Drawn over the play field every frame
// of a game; it writes only the preview positions.
#include "game/hud.h"

#include <iterator>

#include "game/board.h"
#include "game/play_state.h"
#include "game/resolve.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "game/text.h"
#include "platform/platform.h"

namespace {

// The x on which DrawCentred centres the banners; it is also the preview's second target x.
constexpr int HudCentreX = 352;
// Sixteen digits, zero-padded, so every score has the same width: 1234 draws as 0000000000001234.
// WarmHudScores formats with it too, so the warmed texts match the drawn ones.
constexpr char16_t ScoreFormat[] = u"%016lld";

// Horizontal and vertical slide rates of the preview, per mode.
constexpr float SlideRateX[3] = {0.1666f, 0.2f, 0.4f};
// Both tables are indexed by CurrentModeIndex: Easy, Normal, Hard.
constexpr float SlideRateY[3] = {0.2f, 0.25f, 0.4f};

// Integer halving: a 201-pixel text starts at 352 - 100 = 252.
void DrawCentred(int y, const char16_t* text, uint32_t colour, int font) {
  int width = FontTextWidth(text, -1, font);
  FontDrawText(HudCentreX - width / 2, y, text, colour, font);
}

}  // namespace

void DrawHud(void) {
  uint32_t white = GfxColor(255, 255, 255);
  FontDrawText(876, 48, TextHighScoreLabel, white, MediumFont);
  FontDrawFormat(750, 96, white, MediumFont, ScoreFormat, static_cast<long long>(ShownHighScore));
  FontDrawText(912, 188, TextScoreLabel, white, MediumFont);
  FontDrawFormat(750, 236, white, MediumFont, ScoreFormat, static_cast<long long>(Score));
  FontDrawText(726, 350, TextNextLabel, white, MediumFont);

  int32_t mode = CurrentModeIndex();
  // During a countdown, each frame moves each preview piece a mode-dependent fraction of its
  // remaining distance towards (288, 0) and (352, 0). On Easy the first x goes from 758 to 758 +
  // (288 - 758) × 0.1666 ≈ 679.7.
  if (Countdown >= 1) {
    float rx = SlideRateX[mode];
    float ry = SlideRateY[mode];
    NextPair.previewX1 += (288.0f - NextPair.previewX1) * rx;
    NextPair.previewY1 += (0.0f - NextPair.previewY1) * ry;
    NextPair.previewX2 += (352.0f - NextPair.previewX2) * rx;
    NextPair.previewY2 += (0.0f - NextPair.previewY2) * ry;
  }
  // The preview is hidden once the game is over. Each kind's tile is the 64-pixel square at x = 64
  // × kind in row 0 of the set's image.
  if (PlayPhase != GameOver) {
    GfxDrawImagePart(static_cast<int>(NextPair.previewX1), static_cast<int>(NextPair.previewY1),
                     CellSize * NextPair.kind1, 0, CellSize, CellSize, PartsImage);
    GfxDrawImagePart(static_cast<int>(NextPair.previewX2), static_cast<int>(NextPair.previewY2),
                     CellSize * NextPair.kind2, 0, CellSize, CellSize, PartsImage);
  }

  FontDrawText(1000, 350, TextLevelLabel, GfxColor(255, 255, 255), MediumFont);
  FontDrawText(1000, 400, TextModeNames[mode], GfxColor(255, 255, 255), MediumFont);

  // Pausing replaces the pinch and game-over banners. The pinch banner shows only while PinchBlink
  // is at most 30, which makes it blink.
  if (Paused == 0) {
    if (Pinch == 1 && PinchBlink <= 30) DrawCentred(360, TextPinchBanner, GfxColor(255, 200, 0), BigFont);
    if (PlayPhase == GameOver) DrawCentred(360, TextGameOverBanner, GfxColor(255, 255, 255), BigFont);
  } else {
    DrawCentred(360, TextPauseLines[0], GfxColor(255, 255, 255), BigFont);
    DrawCentred(460, TextPauseLines[1], GfxColor(255, 255, 255), MediumFont);
    DrawCentred(510, TextPauseLines[2], GfxColor(255, 255, 255), SmallFont);
    DrawCentred(540, TextPauseLines[3], GfxColor(255, 255, 255), SmallFont);
  }
}

// Warms each text in the font DrawHud draws it with, grouped by that font.
void WarmHudTexts(void) {
  const char16_t* const medium[] = {TextHighScoreLabel, TextScoreLabel,   TextNextLabel,
                                    TextLevelLabel,     TextModeNames[0], TextModeNames[1],
                                    TextModeNames[2],   TextPauseLines[1]};
  const char16_t* const big[] = {TextPinchBanner, TextGameOverBanner, TextPauseLines[0]};
  const char16_t* const small[] = {TextPauseLines[2], TextPauseLines[3]};
  FontWarmTexts(MediumFont, medium, int(std::size(medium)));
  FontWarmTexts(BigFont, big, int(std::size(big)));
  FontWarmTexts(SmallFont, small, int(std::size(small)));
}

void WarmHudScores(void) {
  char16_t texts[4][32];
  const char16_t* list[4];
  for (int i = 0; i < 4; i++) {
    // Warms the formats of a zero score and the first three entries of the first score row.
    long long score = i == 0 ? 0 : static_cast<long long>(ScoreTable.scores[0][i - 1]);
    FormatTextInto(texts[i], 32, ScoreFormat, score);
    list[i] = texts[i];
  }
  FontWarmTexts(MediumFont, list, 4);
}
