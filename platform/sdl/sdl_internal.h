// What the SDL backend's modules share among themselves: the window and
// renderer, the event pump, the hand-over points of each module at start and
// end. Only platform/sdl includes it.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>
#include <stdint.h>

#include <string>

#include "platform/core/internal.h"

// The backend's program-wide state, owned by sys.cpp.
struct SdlState {
  SDL_Window* window;
  SDL_Renderer* renderer;
  int started;      // between a successful SysStart and SysEnd
  int quitSeen;     // sticky: the window was closed or a quit asked
  int screenWidth;  // back buffer size (SysSetScreenMode)
  int screenHeight;
  int audioOpen;      // the mixer's device is open (possibly the dummy one)
  int headlessVideo;  // the dummy or offscreen video driver is in use
};
extern SdlState Sdl;

// Loads of images and sounds (loads.cpp). A MemAlloc'd copy of a path for
// a load record, or null.
char16_t* SdlCopyPath(const char16_t* path);
// Issues a load of an image or sound for a new handle: in the background
// while background loading is on, else at once (a failure then answers -1
// and leaves no handle). The job's discard runs when no handle can be had.
int SdlSubmitLoad(int kind, AsyncJob job);

// The one-copy lock (instance_lock.cpp), taken at the start for a caption:
// 0 when this is the only running copy (or no lock can be had at all, which
// a line on stderr then says), -1 when another copy holds it. Released at
// the end.
int SdlAcquireInstanceLock(const std::string& caption);
void SdlReleaseInstanceLock(void);

// The window's events and the keyboard (input.cpp): handles every queued
// window event (quit and close, focus, keys), and resets the keyboard when
// the library starts or the window loses focus.
void SdlProcessEvents(void);
void SdlInputReset(void);

// Module starts and ends, called by SysStart and SysEnd in that order.
// The blend in effect (GfxSetBlend) and whether the clip rectangle is empty,
// for the text drawing.
void SdlCurrentBlend(int* mode, int* parameter);
int SdlClipIsEmpty(void);
// Sets a texture's filter for the copy about to be queued: nearest when the
// copy is unscaled and the window shows the back buffer one to one, where it
// gives the same pixels as linear filtering at less cost to a software
// renderer; linear otherwise. current is the texture's filter, kept by the
// caller.
void SdlUseFilter(SDL_Texture* texture, SDL_ScaleMode* current, int unscaled);
// The filter an unscaled copy gets now: a new texture starts with it, so
// that its first copy changes nothing.
SDL_ScaleMode SdlUnscaledFilter(void);
// The renderer's warm-up at the start (warm_up.cpp): draws once in each
// way the game draws (plain, alpha and added fills and copies; the images'
// and the texts' texture layouts; nearest and linear), out of sight, then
// shows the cleared buffer once. A software renderer compiles each way at
// its first use, and sets up the window's buffers at the first frame shown,
// tens of milliseconds apiece: done at the start, no frame pays for them.
// It also makes the screen-sized textures and the page of warmed texts.
// Nothing is done for SDL's own software renderer.
void SdlWarmRenderer(void);
// Makes the screen-sized textures that the first full-screen pictures
// loaded take (gfx.cpp), in place of any made before.
void SdlMakeScreenTextures(void);
// The page of warmed texts (text_page.cpp): made at the start with the
// renderer's warm-up, released when the fonts end. Place uploads a text's
// surface (ARGB8888) into a free place of the page and gives the page's
// texture, the text's rectangle in it and the page's filter; -1 when there
// is no page, no room or the surface is of another layout.
void SdlTextPageMake(void);
void SdlTextPageRelease(void);
int SdlTextPagePlace(SDL_Surface* surface, SDL_Texture** texture, SDL_Rect* source, SDL_ScaleMode** filter);
// A font (font.cpp): what names its face, so that the text cache's worker
// can open it again, and the game thread's pair of faces (plain, and
// outlined by the edge width).
struct SdlFont {
  uint64_t serial;  // never reused, unlike a handle: the text cache's key
  std::string file;
  int faceIndex;
  int size;
  int edge;
  TTF_Font* plain;
  TTF_Font* outlined;  // null when the edge width is 0
};
// Font faces (faces.cpp), opened and closed under one lock, since the font
// library lets one thread at a time make and drop them; outline 0 opens a
// plain face.
TTF_Font* SdlOpenFace(const std::string& file, int size, int index, int outline);
void SdlCloseFace(TTF_Font* face);
// The text (UTF-8) in white over its black outline, as one surface of
// ARGB8888, or null; the text cache colours it as it draws it.
SDL_Surface* SdlComposeText(TTF_Font* plain, TTF_Font* outlined, int edge, const char* utf8);

// The text cache (text_cache.cpp), game thread only. Draw and Width take
// the text's UTF-16 units; Draw renders a text neither kept nor warmed on
// the spot. Warm queues a text for the cache's worker. TakeWarmed, run by
// every pump of the window's messages, gives warmed texts their textures in
// the loads' finishing budget. ForgetFont drops everything of a font that
// goes; WarmStop joins the worker (before an exit) and discards the texts
// on their way; CacheEnd does that and releases every text kept.
void SdlTextDraw(const SdlFont& font, const char16_t* text, int64_t units, uint32_t colour, int x, int y);
int SdlTextWidth(const SdlFont& font, const char16_t* text, int64_t units);
void SdlTextWarm(const SdlFont& font, const char16_t* text, int64_t units);
void SdlTextTakeWarmed(void);
void SdlTextForgetFont(uint64_t serial);
void SdlTextWarmStop(void);
void SdlTextCacheEnd(void);

// Draws the clear and whole-buffer fill that wait for the next drawing
// (gfx.cpp); every drawing that does not hide them calls it first.
void SdlDrawPending(void);

void SdlGfxRegister(void);
void SdlGfxEnd(void);  // releases every image while the renderer lives
void SdlFontRegister(void);
void SdlFontEnd(void);  // releases every font and the text cache
void SdlSoundRegister(void);
int SdlSoundOpen(void);  // opens the mixer (falling back to dummy audio)
void SdlSoundEnd(void);  // releases every sound and closes the mixer

// The program's own 256 x 256 icon, painted in code (icon.cpp), as RGBA
// bytes, rows top to bottom.
constexpr int IconSize = 256;
void SdlPaintIcon(uint8_t* rgba);
