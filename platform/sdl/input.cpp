// What comes in through the window: the event pump (quit and close, focus,
// keys), which the message pump and the keyboard's read both run, and the
// keyboard state: SDL scancodes mapped to the game's set-1 key codes, held
// keys from the key events, and a latch so that a key that went down and up
// again between two reads still shows as held for one read (a tap shorter
// than a frame is not lost).
#include "platform/sdl/sdl_internal.h"

namespace {

uint8_t held[256];
uint8_t latched[256];

// The game's key code of an SDL scancode, or 0 for keys it has no code for.
uint8_t KeyCode(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return ScanEscape;
    case SDL_SCANCODE_1:
      return Scan1;
    case SDL_SCANCODE_2:
      return Scan2;
    case SDL_SCANCODE_3:
      return Scan3;
    case SDL_SCANCODE_4:
      return Scan4;
    case SDL_SCANCODE_5:
      return Scan5;
    case SDL_SCANCODE_6:
      return Scan6;
    case SDL_SCANCODE_7:
      return Scan7;
    case SDL_SCANCODE_8:
      return Scan8;
    case SDL_SCANCODE_9:
      return Scan9;
    case SDL_SCANCODE_0:
      return Scan0;
    case SDL_SCANCODE_MINUS:
      return ScanMinus;
    case SDL_SCANCODE_EQUALS:
      return ScanEquals;
    case SDL_SCANCODE_BACKSPACE:
      return ScanBack;
    case SDL_SCANCODE_TAB:
      return ScanTab;
    case SDL_SCANCODE_Q:
      return ScanQ;
    case SDL_SCANCODE_W:
      return ScanW;
    case SDL_SCANCODE_E:
      return ScanE;
    case SDL_SCANCODE_R:
      return ScanR;
    case SDL_SCANCODE_T:
      return ScanT;
    case SDL_SCANCODE_Y:
      return ScanY;
    case SDL_SCANCODE_U:
      return ScanU;
    case SDL_SCANCODE_I:
      return ScanI;
    case SDL_SCANCODE_O:
      return ScanO;
    case SDL_SCANCODE_P:
      return ScanP;
    case SDL_SCANCODE_LEFTBRACKET:
      return ScanLBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return ScanRBracket;
    case SDL_SCANCODE_RETURN:
      return ScanReturn;
    case SDL_SCANCODE_LCTRL:
      return ScanLControl;
    case SDL_SCANCODE_A:
      return ScanA;
    case SDL_SCANCODE_S:
      return ScanS;
    case SDL_SCANCODE_D:
      return ScanD;
    case SDL_SCANCODE_F:
      return ScanF;
    case SDL_SCANCODE_G:
      return ScanG;
    case SDL_SCANCODE_H:
      return ScanH;
    case SDL_SCANCODE_J:
      return ScanJ;
    case SDL_SCANCODE_K:
      return ScanK;
    case SDL_SCANCODE_L:
      return ScanL;
    case SDL_SCANCODE_SEMICOLON:
      return ScanSemicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return ScanApostrophe;
    case SDL_SCANCODE_GRAVE:
      return ScanGrave;
    case SDL_SCANCODE_LSHIFT:
      return ScanLShift;
    case SDL_SCANCODE_BACKSLASH:
      return ScanBackslash;
    case SDL_SCANCODE_Z:
      return ScanZ;
    case SDL_SCANCODE_X:
      return ScanX;
    case SDL_SCANCODE_C:
      return ScanC;
    case SDL_SCANCODE_V:
      return ScanV;
    case SDL_SCANCODE_B:
      return ScanB;
    case SDL_SCANCODE_N:
      return ScanN;
    case SDL_SCANCODE_M:
      return ScanM;
    case SDL_SCANCODE_COMMA:
      return ScanComma;
    case SDL_SCANCODE_PERIOD:
      return ScanPeriod;
    case SDL_SCANCODE_SLASH:
      return ScanSlash;
    case SDL_SCANCODE_RSHIFT:
      return ScanRShift;
    case SDL_SCANCODE_KP_MULTIPLY:
      return ScanMultiply;
    case SDL_SCANCODE_LALT:
      return ScanLAlt;
    case SDL_SCANCODE_SPACE:
      return ScanSpace;
    case SDL_SCANCODE_CAPSLOCK:
      return ScanCapital;
    case SDL_SCANCODE_F1:
      return ScanF1;
    case SDL_SCANCODE_F2:
      return ScanF2;
    case SDL_SCANCODE_F3:
      return ScanF3;
    case SDL_SCANCODE_F4:
      return ScanF4;
    case SDL_SCANCODE_F5:
      return ScanF5;
    case SDL_SCANCODE_F6:
      return ScanF6;
    case SDL_SCANCODE_F7:
      return ScanF7;
    case SDL_SCANCODE_F8:
      return ScanF8;
    case SDL_SCANCODE_F9:
      return ScanF9;
    case SDL_SCANCODE_F10:
      return ScanF10;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return 0x45;
    case SDL_SCANCODE_SCROLLLOCK:
      return 0x46;
    case SDL_SCANCODE_KP_7:
      return 0x47;
    case SDL_SCANCODE_KP_8:
      return 0x48;
    case SDL_SCANCODE_KP_9:
      return 0x49;
    case SDL_SCANCODE_KP_MINUS:
      return 0x4A;
    case SDL_SCANCODE_KP_4:
      return 0x4B;
    case SDL_SCANCODE_KP_5:
      return 0x4C;
    case SDL_SCANCODE_KP_6:
      return 0x4D;
    case SDL_SCANCODE_KP_PLUS:
      return 0x4E;
    case SDL_SCANCODE_KP_1:
      return 0x4F;
    case SDL_SCANCODE_KP_2:
      return 0x50;
    case SDL_SCANCODE_KP_3:
      return 0x51;
    case SDL_SCANCODE_KP_0:
      return 0x52;
    case SDL_SCANCODE_KP_PERIOD:
      return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 0x56;
    case SDL_SCANCODE_F11:
      return ScanF11;
    case SDL_SCANCODE_F12:
      return ScanF12;
    case SDL_SCANCODE_F13:
      return 0x64;
    case SDL_SCANCODE_F14:
      return 0x65;
    case SDL_SCANCODE_F15:
      return 0x66;
    case SDL_SCANCODE_INTERNATIONAL2:
      return 0x70;  // kana
    case SDL_SCANCODE_INTERNATIONAL1:
      return 0x73;  // ro
    case SDL_SCANCODE_INTERNATIONAL4:
      return 0x79;  // convert
    case SDL_SCANCODE_INTERNATIONAL5:
      return 0x7B;  // no convert
    case SDL_SCANCODE_INTERNATIONAL3:
      return 0x7D;  // yen
    case SDL_SCANCODE_KP_EQUALS:
      return 0x8D;
    case SDL_SCANCODE_KP_ENTER:
      return ScanNumpadEnter;
    case SDL_SCANCODE_RCTRL:
      return ScanRControl;
    case SDL_SCANCODE_KP_COMMA:
      return 0xB3;
    case SDL_SCANCODE_KP_DIVIDE:
      return 0xB5;
    case SDL_SCANCODE_PRINTSCREEN:
      return 0xB7;
    case SDL_SCANCODE_RALT:
      return ScanRAlt;
    case SDL_SCANCODE_PAUSE:
      return 0xC5;
    case SDL_SCANCODE_HOME:
      return ScanHome;
    case SDL_SCANCODE_UP:
      return ScanUp;
    case SDL_SCANCODE_PAGEUP:
      return ScanPrior;
    case SDL_SCANCODE_LEFT:
      return ScanLeft;
    case SDL_SCANCODE_RIGHT:
      return ScanRight;
    case SDL_SCANCODE_END:
      return ScanEnd;
    case SDL_SCANCODE_DOWN:
      return ScanDown;
    case SDL_SCANCODE_PAGEDOWN:
      return ScanNext;
    case SDL_SCANCODE_INSERT:
      return ScanInsert;
    case SDL_SCANCODE_DELETE:
      return ScanDelete;
    case SDL_SCANCODE_LGUI:
      return 0xDB;
    case SDL_SCANCODE_RGUI:
      return 0xDC;
    case SDL_SCANCODE_APPLICATION:
      return 0xDD;
    default:
      return 0;
  }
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
