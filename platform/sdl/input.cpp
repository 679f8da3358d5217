// What comes in through the window: the event pump (quit and close, focus,
// keys), which the message pump and the keyboard's read both run, and the
// keyboard state: SDL scancodes mapped to the game's set-1 key codes, held
// keys from the key events, and a latch so that a key that went down and up
// again between two reads still shows as held for one read (a tap shorter
// than a frame is not lost).
#include <array>

#include "platform/sdl/sdl_internal.h"

namespace {

uint8_t held[256];
uint8_t latched[256];

// The game's key code of each SDL scancode that has one.
struct KeyPair {
  SDL_Scancode scancode;
  uint8_t code;
};
constexpr KeyPair KeyPairs[] = {
    {SDL_SCANCODE_ESCAPE, ScanEscape},
    {SDL_SCANCODE_1, Scan1},
    {SDL_SCANCODE_2, Scan2},
    {SDL_SCANCODE_3, Scan3},
    {SDL_SCANCODE_4, Scan4},
    {SDL_SCANCODE_5, Scan5},
    {SDL_SCANCODE_6, Scan6},
    {SDL_SCANCODE_7, Scan7},
    {SDL_SCANCODE_8, Scan8},
    {SDL_SCANCODE_9, Scan9},
    {SDL_SCANCODE_0, Scan0},
    {SDL_SCANCODE_MINUS, ScanMinus},
    {SDL_SCANCODE_EQUALS, ScanEquals},
    {SDL_SCANCODE_BACKSPACE, ScanBack},
    {SDL_SCANCODE_TAB, ScanTab},
    {SDL_SCANCODE_Q, ScanQ},
    {SDL_SCANCODE_W, ScanW},
    {SDL_SCANCODE_E, ScanE},
    {SDL_SCANCODE_R, ScanR},
    {SDL_SCANCODE_T, ScanT},
    {SDL_SCANCODE_Y, ScanY},
    {SDL_SCANCODE_U, ScanU},
    {SDL_SCANCODE_I, ScanI},
    {SDL_SCANCODE_O, ScanO},
    {SDL_SCANCODE_P, ScanP},
    {SDL_SCANCODE_LEFTBRACKET, ScanLBracket},
    {SDL_SCANCODE_RIGHTBRACKET, ScanRBracket},
    {SDL_SCANCODE_RETURN, ScanReturn},
    {SDL_SCANCODE_LCTRL, ScanLControl},
    {SDL_SCANCODE_A, ScanA},
    {SDL_SCANCODE_S, ScanS},
    {SDL_SCANCODE_D, ScanD},
    {SDL_SCANCODE_F, ScanF},
    {SDL_SCANCODE_G, ScanG},
    {SDL_SCANCODE_H, ScanH},
    {SDL_SCANCODE_J, ScanJ},
    {SDL_SCANCODE_K, ScanK},
    {SDL_SCANCODE_L, ScanL},
    {SDL_SCANCODE_SEMICOLON, ScanSemicolon},
    {SDL_SCANCODE_APOSTROPHE, ScanApostrophe},
    {SDL_SCANCODE_GRAVE, ScanGrave},
    {SDL_SCANCODE_LSHIFT, ScanLShift},
    {SDL_SCANCODE_BACKSLASH, ScanBackslash},
    {SDL_SCANCODE_Z, ScanZ},
    {SDL_SCANCODE_X, ScanX},
    {SDL_SCANCODE_C, ScanC},
    {SDL_SCANCODE_V, ScanV},
    {SDL_SCANCODE_B, ScanB},
    {SDL_SCANCODE_N, ScanN},
    {SDL_SCANCODE_M, ScanM},
    {SDL_SCANCODE_COMMA, ScanComma},
    {SDL_SCANCODE_PERIOD, ScanPeriod},
    {SDL_SCANCODE_SLASH, ScanSlash},
    {SDL_SCANCODE_RSHIFT, ScanRShift},
    {SDL_SCANCODE_KP_MULTIPLY, ScanMultiply},
    {SDL_SCANCODE_LALT, ScanLAlt},
    {SDL_SCANCODE_SPACE, ScanSpace},
    {SDL_SCANCODE_CAPSLOCK, ScanCapital},
    {SDL_SCANCODE_F1, ScanF1},
    {SDL_SCANCODE_F2, ScanF2},
    {SDL_SCANCODE_F3, ScanF3},
    {SDL_SCANCODE_F4, ScanF4},
    {SDL_SCANCODE_F5, ScanF5},
    {SDL_SCANCODE_F6, ScanF6},
    {SDL_SCANCODE_F7, ScanF7},
    {SDL_SCANCODE_F8, ScanF8},
    {SDL_SCANCODE_F9, ScanF9},
    {SDL_SCANCODE_F10, ScanF10},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, ScanF11},
    {SDL_SCANCODE_F12, ScanF12},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_ENTER, ScanNumpadEnter},
    {SDL_SCANCODE_RCTRL, ScanRControl},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, ScanRAlt},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, ScanHome},
    {SDL_SCANCODE_UP, ScanUp},
    {SDL_SCANCODE_PAGEUP, ScanPrior},
    {SDL_SCANCODE_LEFT, ScanLeft},
    {SDL_SCANCODE_RIGHT, ScanRight},
    {SDL_SCANCODE_END, ScanEnd},
    {SDL_SCANCODE_DOWN, ScanDown},
    {SDL_SCANCODE_PAGEDOWN, ScanNext},
    {SDL_SCANCODE_INSERT, ScanInsert},
    {SDL_SCANCODE_DELETE, ScanDelete},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

// The same, indexed by scancode: 0 for keys the game has no code for.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> KeyCodes = [] {
  std::array<uint8_t, SDL_NUM_SCANCODES> codes{};
  for (KeyPair pair : KeyPairs) codes[pair.scancode] = pair.code;
  return codes;
}();

uint8_t KeyCode(SDL_Scancode scancode) {
  return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? KeyCodes[scancode] : 0;
}

int WindowActive(void) {
  // The headless drivers never give a window the focus: there it counts
  // as active, or nothing could ever read the keyboard.
  if (Sdl.headlessVideo) return 1;
  return Sdl.window && (SDL_GetWindowFlags(Sdl.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void KeyEvent(SDL_Scancode scancode, int down, int repeat) {
  uint8_t code = KeyCode(scancode);
  if (!code) return;
  held[code] = down ? 1 : 0;
  if (down && !repeat) latched[code] = 1;
}

}  // namespace

void SdlInputReset(void) {
  MemFill(held, 0, sizeof held);
  MemFill(latched, 0, sizeof latched);
}

void SdlProcessEvents(void) {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        Sdl.quitSeen = 1;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) Sdl.quitSeen = 1;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) SdlInputReset();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        KeyEvent(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.repeat);
        break;
      default:
        break;
    }
  }
}

int InputReadKeyboard(uint8_t keys[256]) {
  // Before the start there is no window to read: the buffer stays as it is.
  if (!Sdl.started || !keys) return 0;
  SdlProcessEvents();
  // While another window is active the game waits here until the focus
  // comes back or the window is closed.
  while (!WindowActive() && !Sdl.quitSeen) {
    SysSleep(10);
    SdlProcessEvents();
  }
  for (int i = 0; i < 256; i++) keys[i] = held[i] | latched[i];
  MemFill(latched, 0, sizeof latched);
  return 0;
}
