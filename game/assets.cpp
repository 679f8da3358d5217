// The asset handles (see assets.h).
#include "game/assets.h"

// Zeroes each table, so every named reference in assets.h reads 0 too.
int TextureHandles[5];
int MusicHandles[2];
int EffectHandles[5];

void ResetAssetState(void) {
  for (int& handle : TextureHandles) handle = 0;
  for (int& handle : MusicHandles) handle = 0;
  for (int& handle : EffectHandles) handle = 0;
}
