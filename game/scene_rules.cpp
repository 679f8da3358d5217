// The values the scenes share, the key-press rule and the white fade (see
// scene_rules.h). A press is taken by marking the key as held in the
// previous frame, which the loop overwrites at the end of every frame. The
// fade's alpha moves by 10 a frame; the scenes switch once the rise has
// passed 245.
#include "game/scene_rules.h"

#include "platform/platform.h"

int32_t CurrentScene;
KeyboardStateRecord KeyboardState;
FadeRecord Fade;
int BigFont, MediumFont, SmallFont;
uint32_t TextColor, HighlightColor, FadeColor;
int32_t MusicVolume;
int64_t ShownHighScore;
int32_t PinchBlink;

void ResetSceneState(void) {
  CurrentScene = Boot;
  KeyboardState = KeyboardStateRecord{};
  Fade = FadeRecord{};
  BigFont = MediumFont = SmallFont = 0;
  TextColor = HighlightColor = FadeColor = 0;
  MusicVolume = 0;
  ShownHighScore = 0;
  PinchBlink = 0;
}

int TakeKeyPress(int key) {
  if (key < 0 || key > 255) return 0;
  if (KeyboardState.down[key] != 1 || KeyboardState.previous[key] != 0) return 0;
  KeyboardState.previous[key] = 1;
  return 1;
}

void StartFadeOut(void) {
  Fade.mode = FadeOut;
  Fade.alpha = 0;
}

int FadeAtSwitchPoint(void) {
  return Fade.mode == FadeOut && Fade.alpha >= 245;
}

// Alpha rises by 10 to 255, then falls by 10 to 0; one frame of FadeEnding
// without overlay leads back to FadeNone.
void StepFade(void) {
  int32_t before = Fade.mode;
  if (before == FadeOut) {
    Fade.alpha += 10;
    if (Fade.alpha >= 255) {
      Fade.alpha = 255;
      Fade.mode = FadeIn;
    }
  } else if (before == FadeIn) {
    Fade.alpha -= 10;
    if (Fade.alpha <= 0) {
      Fade.mode = FadeEnding;
      Fade.alpha = 0;
    }
  } else if (before == FadeEnding) {
    Fade.mode = FadeNone;
  }
  if (before == FadeOut || before == FadeIn) {
    GfxSetClipRect(-1, -1, ScreenWidth, ScreenHeight);
    GfxSetBlend(BlendAlpha, Fade.alpha);
    GfxFillRect(0, 0, ScreenWidth, ScreenHeight, FadeColor);
    GfxSetBlend(BlendNone, 0);
  }
}
