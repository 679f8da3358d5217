// Start-up time of the real program, as a player sees it: starts the
// program given, finds its window on the X server by caption, and reads one
// pixel of it every millisecond until it shows a given colour (the title
// picture's, where the loading screen is black). Prints the milliseconds
// from the start to the window's appearance and to that colour, then ends
// the program. A single-pixel read costs a fraction of a millisecond, so the
// figures are within a few milliseconds of the frame that showed the title.
//
//   zumbelo-startup-time <caption> <x> <y> <r,g,b> <seconds> <program> [args]
//
// Exit status 0 with "window_ms title_ms" on standard output; 1 when the
// window or the colour did not appear in time (the figures print as -1).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double NowMs(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Windows come and go while the program starts: a request about one that
// is gone is not an error here.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// The window under root whose name is caption, searched depth first; 0 when
// there is none yet.
Window FindWindow(Display* display, Window root, const char* caption) {
  char* name = nullptr;
  if (XFetchName(display, root, &name) && name) {
    int same = strcmp(name, caption) == 0;
    XFree(name);
    if (same) return root;
  }
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; i++) found = FindWindow(display, children[i], caption);
  if (children) XFree(children);
  return found;
}

// Whether the window's pixel at (x, y) is within 12 of the colour in each
// channel: 1, 0, or -1 when the window is gone (the program may replace its
// first window with another once it knows how it will draw).
int ShowsColour(Display* display, Window window, int x, int y, const int rgb[3]) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return -1;
  if (attributes.map_state != IsViewable) return 0;
  if (x >= attributes.width || y >= attributes.height) return 0;
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  int got[3] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
  for (int i = 0; i < 3; i++) {
    if (abs(got[i] - rgb[i]) > 12) return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int rgb[3] = {0, 0, 0};
  if (argc < 7 || sscanf(argv[4], "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]) != 3) {
    fprintf(stderr, "usage: %s <caption> <x> <y> <r,g,b> <seconds> <program> [args]\n", argv[0]);
    return 2;
  }
  const char* caption = argv[1];
  int x = atoi(argv[2]), y = atoi(argv[3]);
  double limitMs = atof(argv[5]) * 1e3;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    fprintf(stderr, "no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXError);

  double begin = NowMs();
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    // The program's own output goes to standard error, leaving standard
    // output to the figures.
    dup2(2, 1);
    execv(argv[6], argv + 6);
    _exit(127);
  }
  double windowMs = -1, titleMs = -1;
  Window window = 0;
  int status = 0;
  while (NowMs() - begin < limitMs && waitpid(child, &status, WNOHANG) == 0) {
    if (!window) {
      window = FindWindow(display, DefaultRootWindow(display), caption);
      if (window && windowMs < 0) windowMs = NowMs() - begin;
    }
    int shows = window ? ShowsColour(display, window, x, y, rgb) : 0;
    if (shows == 1) {
      titleMs = NowMs() - begin;
      break;
    }
    if (shows == -1) window = 0;
    usleep(1000);
  }
  kill(child, SIGTERM);
  waitpid(child, &status, 0);
  XCloseDisplay(display);
  printf("%.0f %.0f\n", windowMs, titleMs);
  return titleMs >= 0 ? 0 : 1;
}
