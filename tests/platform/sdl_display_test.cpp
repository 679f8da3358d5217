// The SDL layer on a real X display (CTest runs this binary a second time
// under a virtual X server; under the dummy video driver every case skips):
// the accelerated renderer and its blending read back, text, a key tapped
// by an X client and latched, and the error box, which blocks until
// answered while its text is already on standard error.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_hooks.h"
#include "tests/platform/sdl_test_support.h"

namespace {

bool OnADisplay() {
  const char* driver = getenv("SDL_VIDEODRIVER");
  const char* display = getenv("DISPLAY");
  return driver && strcmp(driver, "x11") == 0 && display && display[0];
}

::testing::AssertionResult Near(int x, int y, int r, int g, int b, int tolerance = 2) {
  uint32_t p = 0;
  if (SdlReadPixels(x, y, 1, 1, &p) != 0) return ::testing::AssertionFailure() << "no read-back";
  int pr = int(p >> 16 & 0xFF), pg = int(p >> 8 & 0xFF), pb = int(p & 0xFF);
  if (abs(pr - r) <= tolerance && abs(pg - g) <= tolerance && abs(pb - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << pr << ", " << pg << ", "
                                       << pb << "), expected (" << r << ", " << g << ", " << b << ")";
}

// The X window of a caption, or "" when there is none.
std::string WindowOf(const std::string& caption) {
  std::string id;
  FILE* search = popen(("xdotool search --name '^" + caption + "$' 2>/dev/null").c_str(), "r");
  if (!search) return id;
  char line[64] = {};
  if (fgets(line, sizeof line, search)) id = std::string(line, strcspn(line, "\n"));
  pclose(search);
  return id;
}

class SdlDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnADisplay()) GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    caption = "zumbelo-display-test-" + std::to_string(getpid());
    SysSetScreenMode(1280, 720, 32, 60);
    SysSetWindowIcon(101);
    SysSetWindowCaption(Wide(caption).c_str());
    ASSERT_EQ(SysStart(), 0) << SDL_GetError();
    started = true;
  }
  void TearDown() override {
    if (started) SysEnd();
  }
  bool started = false;
  std::string caption;
};

TEST_F(SdlDisplay, TheHardwareRendererBlendsAsTheSoftwareOneDoes) {
  SDL_RendererInfo info;
  ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(static_cast<SDL_Window*>(SysMainWindow())), &info), 0);
  EXPECT_NE(info.flags & SDL_RENDERER_ACCELERATED, 0u) << "renderer " << info.name;
  GfxSetDrawTarget(BackBuffer);
  GfxSetClipRect(0, 0, 1280, 720);
  GfxClear();
  GfxFillRect(0, 0, 1280, 720, GfxColor(0, 0, 200));
  GfxSetBlend(BlendAlpha, 128);
  GfxFillRect(10, 10, 20, 20, GfxColor(255, 255, 255));
  GfxSetBlend(BlendAdd, 100);
  GfxFillRect(30, 10, 40, 20, GfxColor(100, 100, 100));
  GfxSetBlend(BlendNone, 0);
  GfxSetClipRect(100, 100, 150, 150);
  GfxFillRect(0, 0, 1280, 720, GfxColor(255, 0, 0));
  GfxSetClipRect(0, 0, 1280, 720);
  EXPECT_TRUE(Near(15, 15, 128, 128, 227));
  EXPECT_TRUE(Near(35, 15, 39, 39, 239));
  EXPECT_TRUE(Near(149, 149, 255, 0, 0));
  EXPECT_TRUE(Near(150, 150, 0, 0, 200));

  int font = FontCreate(u"Meiryo", 36, 3);
  ASSERT_GE(font, 0);
  FontDrawText(300, 300, u"読み込み中", GfxColor(255, 255, 255), font);
  std::vector<uint32_t> pixels(200 * 60);
  ASSERT_EQ(SdlReadPixels(300, 300, 200, 60, pixels.data()), 0);
  int white = 0, black = 0;
  for (uint32_t p : pixels) {
    white += (p & 0xFFFFFF) == 0xFFFFFF;
    black += (p & 0xFFFFFF) == 0;
  }
  EXPECT_GT(white, 200);
  EXPECT_GT(black, 200);
  GfxPresent();
  FontDeleteAll();
}

TEST_F(SdlDisplay, AKeyTappedByAnotherClientIsSeenOnce) {
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  auto* window = static_cast<SDL_Window*>(SysMainWindow());
  std::string id = WindowOf(caption);
  ASSERT_FALSE(id.empty()) << "no window named " << caption;
  for (int i = 0; i < 50 && !(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS); i++) {
    (void)!system(("xdotool windowfocus --sync " + id + " >/dev/null 2>&1").c_str());
    SysPumpMessages();
    SysSleep(20);
  }
  ASSERT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS, 0u) << "the window never got the focus";
  uint8_t keys[256];
  InputReadKeyboard(keys);
  ASSERT_EQ(system("xdotool key z"), 0);  // down and up within a few milliseconds
  SysSleep(100);
  InputReadKeyboard(keys);
  EXPECT_EQ(keys[ScanZ], 1);
  InputReadKeyboard(keys);
  EXPECT_EQ(keys[ScanZ], 0);
}

// The library's start destroys no window: the window made is the one kept.
// A client that finds it early by its caption (a test sending keys, a window
// manager's rule) must not be left holding a window that went away.
TEST(SdlDisplayStart, TheWindowMadeIsTheOneKept) {
  if (!OnADisplay()) GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
  if (system("command -v xev >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xev";
  // The X server's own account of the top-level windows made and destroyed.
  std::string events = "window-events-" + std::to_string(getpid()) + ".txt";
  ASSERT_EQ(system(("xev -root -event substructure >" + events + " 2>/dev/null & echo $! >" + events + ".pid")
                       .c_str()),
            0);
  SysSleep(500);
  SysSetScreenMode(1280, 720, 32, 60);
  SysSetWindowed(1);
  SysSetWindowCaption(u"zumbelo-window-made");
  ASSERT_EQ(SysStart(), 0) << SDL_GetError();
  SysSleep(300);
  (void)!system(("kill $(cat " + events + ".pid)").c_str());
  SysSleep(100);
  SysEnd();
  // Each event's second line names the window; a window made at the
  // screen's size is the library's.
  std::vector<std::string> made;
  int destroyed = 0;
  if (FILE* file = fopen(events.c_str(), "r")) {
    char line[512];
    std::string event;
    while (fgets(line, sizeof line, file)) {
      std::string text(line);
      if (text.rfind("CreateNotify", 0) == 0 || text.rfind("DestroyNotify", 0) == 0) {
        event = text.substr(0, text.find(' '));
        continue;
      }
      size_t at = text.find("window 0x");
      if (event.empty() || at == std::string::npos) continue;
      std::string id = text.substr(at + 7, text.find_first_of(",\n", at) - at - 7);
      if (event == "CreateNotify" && text.find("width 1280, height 720") != std::string::npos)
        made.push_back(id);
      if (event == "DestroyNotify") {
        for (const std::string& ours : made) destroyed += ours == id;
      }
      event.clear();
    }
    fclose(file);
  }
  remove(events.c_str());
  remove((events + ".pid").c_str());
  EXPECT_EQ(made.size(), 1u);
  EXPECT_EQ(destroyed, 0);
}

// Run as a separate program by the next case: opens a window of its own,
// takes the focus from the test's window, and gives it back later.
TEST(SdlDisplayFocusHelper, TakesTheFocusForAWhile) {
  const char* other = getenv("ZUMBELO_FOCUS_HELPER");
  if (!other || !OnADisplay()) GTEST_SKIP() << "only run by the focus test";
  std::string caption = "zumbelo-focus-helper-" + std::to_string(getpid());
  SysSetWindowCaption(Wide(caption).c_str());
  ASSERT_EQ(SysStart(), 0) << SDL_GetError();
  std::string own;
  for (int i = 0; i < 100 && own.empty(); i++) {
    SysPumpMessages();
    own = WindowOf(caption);
  }
  ASSERT_FALSE(own.empty());
  (void)!system(("xdotool windowfocus --sync " + own).c_str());
  for (int i = 0; i < 80; i++) {
    SysPumpMessages();
    SysSleep(10);
  }
  (void)!system(("xdotool windowfocus --sync " + std::string(other)).c_str());
  SysSleep(300);
  SysEnd();
}

TEST_F(SdlDisplay, TheKeyboardWaitsWhileAnotherWindowIsActive) {
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  auto* window = static_cast<SDL_Window*>(SysMainWindow());
  std::string id = WindowOf(caption);
  ASSERT_FALSE(id.empty());
  for (int i = 0; i < 50 && !(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS); i++) {
    (void)!system(("xdotool windowfocus --sync " + id + " >/dev/null 2>&1").c_str());
    SysPumpMessages();
    SysSleep(20);
  }
  ASSERT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS, 0u);
  std::string helper = "ZUMBELO_FOCUS_HELPER=" + id + " /proc/" + std::to_string(getpid()) +
                       "/exe --gtest_filter=SdlDisplayFocusHelper.* >/dev/null 2>&1 &";
  ASSERT_EQ(system(helper.c_str()), 0);
  int lost = 0;
  for (int i = 0; i < 500 && !lost; i++) {
    SysPumpMessages();
    lost = !(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS);
    SysSleep(10);
  }
  ASSERT_TRUE(lost) << "the helper never took the focus";
  int start = TimeNowMs();
  uint8_t keys[256];
  EXPECT_EQ(InputReadKeyboard(keys), 0);  // returns once the focus is back
  EXPECT_GE(TimeNowMs() - start, 300);
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS, 0u);
}

TEST(SdlDisplayBox, TheBoxWaitsForAnAnswerAndTheTextIsOnStandardError) {
  if (!OnADisplay()) GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
  char name[] = "sdl_display_box_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  fflush(stderr);
  pid_t child = fork();
  if (child == 0) {
    dup2(fd, 2);
    SysErrorBox(u"Zumbelo", u"起動に失敗しました。");
    _exit(0);
  }
  int status = 0;
  bool ended = false;
  for (int waited = 0; waited < 1500 && !ended; waited += 10) {
    ended = waitpid(child, &status, WNOHANG) == child;
    usleep(10000);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_FALSE(ended) << "the box did not wait for an answer";
  char text[512] = {};
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  close(fd);
  unlink(name);
  ASSERT_GT(n, 0);
  EXPECT_NE(strstr(text, "起動に失敗しました。"), nullptr);
}

}  // namespace
