// The loading screen (see loading.h).
#include "game/loading.h"

#include "game/hud.h"
#include "game/menu_draw.h"
#include "game/reports.h"
#include "game/scores.h"
#include "game/state.h"
#include "game/text.h"
#include "platform/platform.h"

static const char16_t* const TexturePaths[5] = {
    u"data/texture/titlelogo.png", u"data/texture/titlebackground.png", u"data/texture/frame1.png",
    u"data/texture/frame2.png",    u"data/texture/frame3.png",
};
static const char16_t* const MusicPaths[2] = {u"data/bgm/title.mp3", u"data/bgm/gamemain.mp3"};
static const char16_t* const EffectPaths[5] = {
    u"data/se/select1.mp3", u"data/se/select2.mp3",  u"data/se/get.mp3",
    u"data/se/spout.wav",   u"data/se/gameover.mp3",
};

void BeginAssetLoads(void) {
  AsyncSetEnabled(1);
  for (int i = 0; i < 5; i++) TextureHandles[i] = GfxLoadImage(TexturePaths[i], 1);
  for (int i = 0; i < 2; i++) MusicHandles[i] = SndLoad(MusicPaths[i]);
  for (int i = 0; i < 5; i++) EffectHandles[i] = SndLoad(EffectPaths[i]);
  // The texts too, so that no later frame pays for rasterising one.
  PrepareMenuTexts();
  PrepareHudTexts();
  AsyncSetEnabled(0);
  LoadingProgress.total = AsyncPendingCount();
  LoadingProgress.target = 0;
  CurrentScene = Loading;
}

// The first failed load in the order textures, music, effects ends the
// program with its report; a load still running is no failure.
static void CheckFailedLoads(void) {
  for (int i = 0; i < 5; i++) {
    if (AsyncHandleState(TextureHandles[i]) == -1) FailTextureLoad();
  }
  for (int i = 0; i < 2; i++) {
    if (AsyncHandleState(MusicHandles[i]) == -1) FailMusicLoad();
  }
  for (int i = 0; i < 5; i++) {
    if (AsyncHandleState(EffectHandles[i]) == -1) FailSoundEffectLoad();
  }
}

// A sub-image of the picture drawn centred on (x, y), then released.
static void DrawPicturePart(int image, int srcX, int width, int height, int x, int y) {
  int part = GfxDeriveImage(srcX, 0, width, height, image);
  GfxDrawImageScaled(x, y, 1.0f, 0.0f, part);
  DeleteHandle(part);
}

void UpdateLoadingScreen(void) {
  CheckFailedLoads();

  // The bar moves a fifth of the remaining distance towards last frame's
  // target; the pictures ride on its end.
  LoadingProgress.shown += (LoadingProgress.target - LoadingProgress.shown) * 0.2f;
  int end = static_cast<int>(LoadingProgress.shown);
  DrawPicturePart(RunnerImage, static_cast<int>(LoadingRunnerStep % 6) * 40, 40, 80, end, 648);
  DrawPicturePart(WaitImage, 0, 200, 120, end, 540);

  // When every load had finished before the total was taken there is nothing
  // to share out: the bar heads for its full length.
  int pending = AsyncPendingCount();
  if (LoadingProgress.total > 0) {
    float total = static_cast<float>(LoadingProgress.total);
    LoadingProgress.target = (total - static_cast<float>(pending)) / total * 1280.0f;
  } else {
    LoadingProgress.target = 1280.0f;
  }

  GfxFillRect(0, 688, end, 720, GfxColor(0, 255, 192));

  double percent = static_cast<double>(LoadingProgress.target / 1280.0f) * 100.0;
  int width = FontFormatWidth(SmallFont, TextLoadingFormat, percent);
  FontDrawFormat(640 - width / 2, 690, TextColor, SmallFont, TextLoadingFormat, percent);

  // Each runner frame shows for three frames.
  if (LoadingRunnerTick == 2) {
    LoadingRunnerStep++;
    LoadingRunnerTick = 0;
  } else {
    LoadingRunnerTick++;
  }

  if (AsyncPendingCount() != 0) return;
  // A load may have failed after the check at the top of this frame; the
  // menus must never start with a failed handle.
  CheckFailedLoads();
  LoadOrCreateSave();
  PrepareRankingTexts();
  CurrentScene = Menus;
  CurrentMenuScreen = Title;
  MusicVolume = 128;
  SndSetVolume(128, TitleMusic);
  SndSetVolume(MusicVolume, GameMainMusic);
}
