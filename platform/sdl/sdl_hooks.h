// Test hooks of the SDL backend: read back what was drawn, see which
// renderer and font face are in use, count text rasterisations, get the
// program icon's pixels, and take the one-copy lock in folders of the test's
// choosing. The game never calls these.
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
// A place of the one-copy lock: a folder (null: none), made with mode 0700
// when missing if make is 1.
struct SdlLockPlace {
  const char* folder;
  int make;
};
// Takes the lock on the file name, without waiting, in every usable place
// in order: a folder and a lock file are usable when they are the user's
// own, writable by no one else and not symbolic links; the file is made
// with mode 0600 when missing, and one reached through two places is
// locked once. fds[i] becomes the locked descriptor of place i, or -1.
// Answers the number of places locked (0 when none is usable), or -1 when
// another holder has the lock in one of them: then every fds[i] is -1 and
// nothing stays locked. The game's start passes /run/user/<uid>, the
// .zumbelo folder in the user's home and /tmp/zumbelo-<uid>.
int SdlLockInPlaces(uid_t user, const SdlLockPlace* places, int count, const char* name, int* fds);
