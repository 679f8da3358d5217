// The handles of the game's assets: its five textures, two music files and
// five sound effects. The loading screen (loading.h) issues their loads and
// fills the tables in this order; every scene after it draws or plays them
// by name. Library handles, 0 until loaded.
#pragma once

extern int TextureHandles[5];
extern int MusicHandles[2];
extern int EffectHandles[5];
// Each handle by its name.
inline int& TitleLogoTexture = TextureHandles[0];
inline int& TitleBackgroundTexture = TextureHandles[1];
inline int& Frame1Texture = TextureHandles[2];
inline int& Frame2Texture = TextureHandles[3];
inline int& Frame3Texture = TextureHandles[4];
inline int& TitleMusic = MusicHandles[0];
inline int& GameMainMusic = MusicHandles[1];
inline int& Select1Sound = EffectHandles[0];
inline int& Select2Sound = EffectHandles[1];
inline int& GetSound = EffectHandles[2];
inline int& SpoutSound = EffectHandles[3];
inline int& GameOverSound = EffectHandles[4];

// Every handle back to 0.
void ResetAssetState(void);
