// The loading screen (see loading.h).
#include "game/loading.h"

#include <iterator>

#include "game/assets.h"
#include "game/hud.h"
#include "game/menu_draw.h"
#include "game/menus.h"
#include "game/reports.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "game/text.h"
#include "platform/platform.h"

int RunnerImage, WaitImage;
LoadingProgressRecord LoadingProgress;
uint32_t LoadingRunnerStep;
int32_t LoadingRunnerTick;

void ResetLoadingState(void) {
  RunnerImage = WaitImage = 0;
  LoadingProgress = LoadingProgressRecord{};
  LoadingRunnerStep = 0;
  LoadingRunnerTick = 0;
}

namespace {

const char16_t* const TexturePaths[5] = {
    u"data/texture/titlelogo.png", u"data/texture/titlebackground.png", u"data/texture/frame1.png",
    u"data/texture/frame2.png",    u"data/texture/frame3.png",
};
const char16_t* const MusicPaths[2] = {u"data/bgm/title.mp3", u"data/bgm/gamemain.mp3"};
const char16_t* const EffectPaths[5] = {
    u"data/se/select1.mp3", u"data/se/select2.mp3",  u"data/se/get.mp3",
    u"data/se/spout.wav",   u"data/se/gameover.mp3",
};

// The bar's full length: the width of the screen.
constexpr float FullBar = ScreenWidth;

// The bar's target when pending of the total loads are still running; the
// full length when the total is 0 (every load had finished before it was
// taken), since there is nothing to share out.
float TargetFor(int32_t total, int pending) {
  if (total <= 0) return FullBar;
  float whole = static_cast<float>(total);
  return (whole - static_cast<float>(pending)) / whole * FullBar;
}

// The percentage shown for a target.
double PercentFor(float target) {
  return static_cast<double>(target / FullBar) * 100.0;
}

// The percentages this screen will show, one per load finished and one for
// none.
void WarmPercentages(void) {
  constexpr int MaxTexts = int(std::size(TexturePaths) + std::size(MusicPaths) + std::size(EffectPaths)) + 1;
  constexpr int Units = 32;
  if (LoadingProgress.total < 0 || LoadingProgress.total >= MaxTexts) return;
  char16_t texts[MaxTexts][Units];
  const char16_t* list[MaxTexts];
  int count = LoadingProgress.total + 1;
  for (int finished = 0; finished < count; finished++) {
    double percent = PercentFor(TargetFor(LoadingProgress.total, LoadingProgress.total - finished));
    FormatTextInto(texts[finished], Units, TextLoadingFormat, percent);
    list[finished] = texts[finished];
  }
  FontWarmTexts(SmallFont, list, count);
}

}  // namespace

void BeginAssetLoads(void) {
  AsyncSetEnabled(1);
  for (int i = 0; i < 5; i++) TextureHandles[i] = GfxLoadImage(TexturePaths[i], 1);
  for (int i = 0; i < 2; i++) MusicHandles[i] = SndLoad(MusicPaths[i]);
  for (int i = 0; i < 5; i++) EffectHandles[i] = SndLoad(EffectPaths[i]);
  AsyncSetEnabled(0);
  LoadingProgress.total = AsyncPendingCount();
  LoadingProgress.target = 0;
  CurrentScene = Loading;
  // The texts of this screen and the fixed texts of every screen after it,
  // rendered ahead by the text layer while the assets load; no load counts
  // them, and nothing waits for them. The scores' texts wait for the save,
  // read as loading ends: the first frame after it warms them.
  WarmPercentages();
  WarmMenuTexts();
  WarmHudTexts();
}

namespace {

// The first failed load in the order textures, music, effects ends the
// program with its report; a load still running is no failure.
void CheckFailedLoads(void) {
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
void DrawPicturePart(int image, int srcX, int width, int height, int x, int y) {
  int part = GfxDeriveImage(srcX, 0, width, height, image);
  GfxDrawImageScaled(x, y, 1.0f, 0.0f, part);
  DeleteHandle(part);
}

}  // namespace

void UpdateLoadingScreen(void) {
  CheckFailedLoads();

  // The bar moves a fifth of the remaining distance towards last frame's
  // target; the pictures ride on its end.
  LoadingProgress.shown += (LoadingProgress.target - LoadingProgress.shown) * 0.2f;
  int end = static_cast<int>(LoadingProgress.shown);
  DrawPicturePart(RunnerImage, static_cast<int>(LoadingRunnerStep % 6) * 40, 40, 80, end, 648);
  DrawPicturePart(WaitImage, 0, 200, 120, end, 540);

  LoadingProgress.target = TargetFor(LoadingProgress.total, AsyncPendingCount());

  GfxFillRect(0, 688, end, ScreenHeight, GfxColor(0, 255, 192));

  double percent = PercentFor(LoadingProgress.target);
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
  // The loads finish on the loader threads while this frame runs: the last
  // of them may have failed after the check at the top of the frame and
  // before the count above found none pending. No loading frame follows to
  // report it, so without a second check the failure would go unreported
  // and the menus would start with a failed handle.
  CheckFailedLoads();
  LoadOrCreateSave();
  CurrentScene = Menus;
  CurrentMenuScreen = Title;
  MusicVolume = 128;
  SndSetVolume(128, TitleMusic);
  SndSetVolume(MusicVolume, GameMainMusic);
}
