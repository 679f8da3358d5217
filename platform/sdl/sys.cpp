// The window and the library's life: screen mode, caption, icon and scale
// set before or after the start, SysStart and SysEnd (the one-copy lock of
// instance_lock.cpp, SDL, renderer, mixer, fonts, file layer), the message
// pump (over input.cpp's event pump), the API lock, the error box and the
// exit. The clocks and sleeping are clock.cpp's.
#include <SDL_ttf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/sdl/sdl_internal.h"

SdlState Sdl = {nullptr, nullptr, 0, 0, 1280, 720, 0, 0};

// Under the leak checker: what the system libraries keep until the process
// ends (fontconfig's caches, SDL's per-thread error text, the desktop bus) is
// theirs, not ours.
#if defined(__SANITIZE_ADDRESS__)
#define ZUMBELO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUMBELO_LEAK_CHECKED 1
#endif
#endif
#ifdef ZUMBELO_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions(void) {
  return "leak:libfontconfig.so\nleak:libSDL2-2.0.so\nleak:libdbus-1.so\nleak:libX11.so\n";
}
#endif

namespace {

pthread_mutex_t apiLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

std::string caption = "Zumbelo";
int windowed = 1;
int iconWanted = 0;
int iconResource = 0;
float scaleX = 1.0f, scaleY = 1.0f;
int appliedWidth = 0, appliedHeight = 0;

// ---------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------

void ApplyIcon(void) {
  if (!Sdl.window || !iconWanted) return;
  // The icon the program registered under its number, else the one drawn
  // here.
  DecodedImage decoded = {0, 0, nullptr};
  const uint8_t* png = nullptr;
  int64_t pngSize = 0;
  if (ResourceGet(iconResource, &png, &pngSize) == 0 && PngDecode(png, pngSize, &decoded) != 0) {
    decoded = {0, 0, nullptr};
  }
  int width = decoded.pixels ? decoded.width : IconSize;
  int height = decoded.pixels ? decoded.height : IconSize;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!icon) {
    DecodedImageFree(&decoded);
    return;
  }
  SDL_LockSurface(icon);
  uint8_t* rgba = decoded.pixels;
  if (!rgba) {
    rgba = static_cast<uint8_t*>(MemAlloc(IconSize * IconSize * 4));
    if (rgba) SdlPaintIcon(rgba);
  }
  if (rgba) {
    for (int y = 0; y < height; y++)
      MemCopy(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch, rgba + y * width * 4, width * 4);
  }
  SDL_UnlockSurface(icon);
  if (rgba) SDL_SetWindowIcon(Sdl.window, icon);
  SDL_FreeSurface(icon);
  if (decoded.pixels) {
    DecodedImageFree(&decoded);
  } else {
    MemFree(rgba);
  }
}

void ApplyWindowSize(void) {
  if (!Sdl.window) return;
  int width = int(Sdl.screenWidth * scaleX + 0.5f);
  int height = int(Sdl.screenHeight * scaleY + 0.5f);
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  if (width == appliedWidth && height == appliedHeight) return;
  appliedWidth = width;
  appliedHeight = height;
  if (windowed) SDL_SetWindowSize(Sdl.window, width, height);
  if (Sdl.renderer) SDL_RenderSetLogicalSize(Sdl.renderer, Sdl.screenWidth, Sdl.screenHeight);
}

SDL_Renderer* CreateRenderer(SDL_Window* window) {
  // An accelerated renderer where there is one; SDL's software renderer
  // otherwise (the dummy video driver has no accelerated one).
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  return renderer;
}

void CloseWindow(void) {
  if (Sdl.renderer) SDL_DestroyRenderer(Sdl.renderer);
  if (Sdl.window) SDL_DestroyWindow(Sdl.window);
  Sdl.renderer = nullptr;
  Sdl.window = nullptr;
  appliedWidth = appliedHeight = 0;
}

// Everything SysStart set up, in reverse order.
void TearDown(void) {
  SdlSoundEnd();
  SdlFontEnd();
  SdlGfxEnd();
  CloseWindow();
  if (TTF_WasInit()) TTF_Quit();
  SDL_Quit();
  SdlReleaseInstanceLock();
  Sdl.started = 0;
  Sdl.headlessVideo = 0;
}

int DisplayPresent(void) {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  return (x11 && x11[0]) || (wayland && wayland[0]);
}

// A start needs a screen to show its window on. Without DISPLAY,
// WAYLAND_DISPLAY or SDL_VIDEODRIVER, SDL would fall back to its offscreen or
// dummy driver and the game would run unseen, so that is no usable graphics
// device; only an explicit SDL_VIDEODRIVER=dummy (the tests' headless mode)
// runs without a window. Checked before SDL starts, and again on the driver
// SDL chose.
int DisplayWanted(void) {
  const char* driver = getenv("SDL_VIDEODRIVER");
  return DisplayPresent() || (driver && driver[0]);
}

// The video driver in use, or the one that would be used.
int HeadlessDriver(void) {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : getenv("SDL_VIDEODRIVER");
  return driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings made before the start
// ---------------------------------------------------------------------------

void SysSetScreenMode(int width, int height, int colourBits, int refreshRate) {
  (void)colourBits;
  (void)refreshRate;
  if (Sdl.started || width <= 0 || height <= 0) return;
  Sdl.screenWidth = width;
  Sdl.screenHeight = height;
}

void SysSetWindowIcon(int resourceId) {
  iconResource = resourceId;
  iconWanted = 1;
  ApplyIcon();
}

void SysSetWindowed(int on) {
  windowed = on ? 1 : 0;
  if (Sdl.window) SDL_SetWindowFullscreen(Sdl.window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SysSetWindowCaption(const char16_t* text) {
  caption = Utf16ToUtf8(text, -1);
  if (Sdl.window) SDL_SetWindowTitle(Sdl.window, caption.c_str());
}

void SysSetWindowScale(float xScale, float yScale) {
  if (yScale == -1.0f) yScale = xScale;
  if (!(xScale > 0.0f && xScale <= 16.0f) || !(yScale > 0.0f && yScale <= 16.0f)) return;
  scaleX = xScale;
  scaleY = yScale;
  ApplyWindowSize();
}

void SysApiLock(void) {
  pthread_mutex_lock(&apiLock);
}
void SysApiUnlock(void) {
  pthread_mutex_unlock(&apiLock);
}

void* SysMainWindow(void) {
  return Sdl.window;
}

// ---------------------------------------------------------------------------
// Start and end
// ---------------------------------------------------------------------------

int SysStart(void) {
  SysApiLock();
  if (Sdl.started) {
    SysApiUnlock();
    return 0;
  }
  CharInitCodes();
  if (!DisplayWanted() || SdlAcquireInstanceLock(caption) != 0) {
    SysApiUnlock();
    return -1;
  }
  Sdl.quitSeen = 0;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    TearDown();
    SysApiUnlock();
    return -1;
  }
  Sdl.headlessVideo = HeadlessDriver();
  const char* asked = getenv("SDL_VIDEODRIVER");
  if (Sdl.headlessVideo && !(asked && strcmp(asked, "dummy") == 0)) {
    TearDown();
    SysApiUnlock();
    return -1;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  Uint32 flags = SDL_WINDOW_SHOWN | (windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  int width = int(Sdl.screenWidth * scaleX + 0.5f), height = int(Sdl.screenHeight * scaleY + 0.5f);
  // Made for OpenGL where the driver has it: the accelerated renderer would
  // otherwise replace the window with another, and anything that found the
  // first one (a window manager's rules, a test's key presses) would lose it.
  Sdl.window = Sdl.headlessVideo ? nullptr
                                 : SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                                    SDL_WINDOWPOS_CENTERED, width < 1 ? 1 : width,
                                                    height < 1 ? 1 : height, flags | SDL_WINDOW_OPENGL);
  if (!Sdl.window)
    Sdl.window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width < 1 ? 1 : width, height < 1 ? 1 : height, flags);
  Sdl.renderer = Sdl.window ? CreateRenderer(Sdl.window) : nullptr;
  if (!Sdl.renderer) {
    TearDown();
    SysApiUnlock();
    return -1;
  }
  appliedWidth = width;
  appliedHeight = height;
  SDL_RenderSetLogicalSize(Sdl.renderer, Sdl.screenWidth, Sdl.screenHeight);
  SdlWarmRenderer();
  ApplyIcon();
  // Making a full-screen picture's texture takes a frame's worth of work on
  // a software renderer: at most one of those, or a millisecond of smaller
  // finishes, per frame.
  AsyncSetFinishBudget(1.0);
  Sdl.started = 1;
  SdlInputReset();
  SdlGfxRegister();
  SdlFontRegister();
  SdlSoundRegister();
  SdlSoundOpen();
  if (!TTF_WasInit()) TTF_Init();
  if (PlatformStartFileLayer() != 0) {
    AsyncShutdown();
    TearDown();
    SysApiUnlock();
    return -1;
  }
  SysApiUnlock();
  return 0;
}

void SysEnd(void) {
  SysApiLock();
  if (Sdl.started) {
    // The workers may be inside the file layer or a decoder: join them
    // before anything they use goes away.
    AsyncShutdown();
    AsyncSetFinishBudget(0);
    PlatformEndFileLayer();
    TearDown();
  }
  SysApiUnlock();
}

// ---------------------------------------------------------------------------
// Message pump
// ---------------------------------------------------------------------------

int SysPumpMessages(void) {
  SysApiLock();
  SdlProcessEvents();
  // Background loads finished by the workers get their textures here too,
  // so they complete even while the game only pumps; so do the texts the
  // text cache's worker has rendered, a few at a time.
  if (Sdl.started) {
    AsyncPoll();
    SdlTextTakeWarmed();
  }
  int quit = Sdl.quitSeen;
  SysApiUnlock();
  return quit;
}

// ---------------------------------------------------------------------------
// Error box and exit
// ---------------------------------------------------------------------------

void SysErrorBox(const char16_t* boxCaption, const char16_t* text) {
  std::string head = Utf16ToUtf8(boxCaption, -1), body = Utf16ToUtf8(text, -1);
  fprintf(stderr, "%s: %s\n", head.c_str(), body.c_str());
  fflush(stderr);
  // A box only where someone can see and answer it.
  if (!DisplayPresent() || HeadlessDriver()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, head.c_str(), body.c_str(), Sdl.window);
}

void SysExit(int status) {
  // Loader threads and the text cache's worker still running at exit would
  // take the process down with them: join them first.
  AsyncShutdown();
  SdlTextWarmStop();
  fflush(stdout);
  fflush(stderr);
  exit(status);
}
