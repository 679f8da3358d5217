// Test hooks of the SDL backend: read back what was drawn, see which
// renderer and font face are in use, count text rasterisations, get the
// program icon's pixels, and open the one-copy lock's file in folders of the
// test's choosing. The game never calls these.
#pragma once

#include <stdint.h>
#include <sys/types.h>

// Reads a rectangle of the back buffer (output pixels; at window scale 1.0
// the same as back-buffer pixels) as 0xAARRGGBB values, row by row. Read
// before GfxPresent. 0 or -1.
int SdlReadPixels(int x, int y, int width, int height, uint32_t* argb);
// The name of the renderer in use ("software", "opengl", ...), or "".
const char* SdlRendererName(void);
// The font file and face index fontconfig chose for a font handle; 0 or -1.
int SdlFontFace(int font, char* path, int pathBytes, int* faceIndex);
// The number of texts given a texture since the start (a kept text drawn
// again, in whatever colour, does not count), and the entries now in the
// text cache.
int64_t SdlTextRasterCount(void);
int SdlTextCacheSize(void);
// The texts warmed (FontWarmTexts) that the cache has not taken yet.
int SdlTextsWarming(void);
// Holds the text cache's worker back (1) or lets it go on (0).
void SdlTextWarmingHold(int hold);
// The window icon as 256 x 256 RGBA bytes, rows top to bottom.
void SdlIconPixels(uint8_t* rgba);
// The screen-sized textures made at the start that no picture has taken yet.
int SdlScreenTexturesLeft(void);
// The texts put on the page of warmed texts since the start (none without
// a page, as on the software renderer).
int SdlTextsOnPage(void);
// The mixer channel a sound handle plays on, or -1.
int SdlSoundChannel(int sound);
// The one-copy lock's file name, opened in the first usable of two folders:
// runtime, used as it is, then temp, made with mode 0700 when missing
// (either may be null). A folder and a lock file are usable when they are
// user's own, writable by no one else and not symbolic links; the file is
// made with mode 0600 when missing. The descriptor, not locked yet, or -1.
// The game's start passes /run/user/<uid> and /tmp/zumbelo-<uid>.
int SdlOpenLockFile(uid_t user, const char* runtime, const char* temp, const char* name);
