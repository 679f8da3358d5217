// The SDL layer's start, end and window: one running copy per caption (the
// second copy, another process, is refused while the first runs) and the
// places its lock file may live in, starting again after an end, a failed
// start, the sticky quit of the pump, the window scale over a fixed back
// buffer, the caption, the keyboard's key codes and latch, the clocks, and
// the error text on standard error.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_hooks.h"
#include "tests/platform/sdl_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

std::u16string UniqueCaption(const char* what) {
  return Wide(std::string("zumbelo-") + what + "-" + std::to_string(getpid()));
}

// Runs body in a child process; its exit status, or -1 when it had to be
// killed after timeoutMs.
template <typename Body>
int InChild(Body body, int timeoutMs = 10000) {
  fflush(stdout);
  fflush(stderr);
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(5000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

// A first copy in a child process: it starts with the caption, tells
// whether its start succeeded, and runs until Finish.
struct FirstCopy {
  int started[2] = {-1, -1}, finish[2] = {-1, -1};
  pid_t pid = -1;
  // True when the copy started.
  bool Start(const std::u16string& caption) {
    if (pipe(started) != 0 || pipe(finish) != 0) return false;
    pid = fork();
    if (pid == 0) {
      SysSetWindowCaption(caption.c_str());
      char result = SysStart() == 0 ? 'y' : 'n';
      (void)!write(started[1], &result, 1);
      char go;
      (void)!read(finish[0], &go, 1);
      SysEnd();
      _exit(0);
    }
    char result = 0;
    return read(started[0], &result, 1) == 1 && result == 'y';
  }
  void Finish() {
    if (pid > 0) {
      (void)!write(finish[1], "x", 1);
      int status = 0;
      waitpid(pid, &status, 0);
      pid = -1;
    }
    for (int* fd : {&started[0], &started[1], &finish[0], &finish[1]}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
  ~FirstCopy() { Finish(); }
};

// A second copy in a child process: 0 when it started, 1 when refused.
int SecondCopy(const std::u16string& caption) {
  return InChild([&] {
    SysSetWindowCaption(caption.c_str());
    int answer = SysStart();
    SysEnd();
    return answer == 0 ? 0 : 1;
  });
}

TEST(SdlSys, ASecondCopyIsRefusedWhileTheFirstRuns) {
  std::u16string caption = UniqueCaption("instance");
  // The first copy starts, reports through a pipe, and runs until told to end.
  FirstCopy first;
  ASSERT_TRUE(first.Start(caption));
  EXPECT_EQ(SecondCopy(caption), 1);  // refused
  auto otherGame = [&] {
    std::u16string other = caption + u"-other";
    SysSetWindowCaption(other.c_str());
    int answer = SysStart();
    SysEnd();
    return answer == 0 ? 0 : 1;
  };
  EXPECT_EQ(InChild(otherGame), 0);  // another caption is another program
  first.Finish();
  EXPECT_EQ(SecondCopy(caption), 0);  // the first copy has ended
  // A copy killed outright leaves nothing behind that blocks the next.
  FirstCopy crashed;
  ASSERT_TRUE(crashed.Start(caption));
  kill(crashed.pid, SIGKILL);
  crashed.Finish();
  EXPECT_EQ(SecondCopy(caption), 0);
}

TEST(SdlSys, AStartWithoutAUsableDisplayFails) {
  std::u16string caption = UniqueCaption("nodisplay");
  // null: unset. Without a display only the dummy driver, asked for by
  // name, starts without a window.
  struct Case {
    const char* driver;
    const char* display;
    int answer;
  } cases[] = {
      {nullptr, nullptr, -1},      // nothing to show a window on
      {"offscreen", nullptr, -1},  // a window no one sees
      {"no-such-driver", nullptr, -1}, {"x11", nullptr, -1}, {"dummy", nullptr, 0},
  };
  for (const Case& c : cases) {
    auto start = [&] {
      unsetenv("WAYLAND_DISPLAY");
      c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
      c.driver ? setenv("SDL_VIDEODRIVER", c.driver, 1) : unsetenv("SDL_VIDEODRIVER");
      SysSetWindowCaption(caption.c_str());
      int answer = SysStart();
      SysEnd();
      SysEnd();  // twice is safe
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      int again = SysStart();  // a failed start left no lock behind
      SysEnd();
      return answer == c.answer && again == 0 ? 0 : 1;
    };
    EXPECT_EQ(InChild(start), 0) << (c.driver ? c.driver : "no driver");
  }
}

TEST(SdlSys, TheLockFileIsPrivateAndNamedAfterTheCaption) {
  std::string caption = "zumbelo-lockfile-" + std::to_string(getpid());
  const char* folder = getenv("ZUMBELO_LOCK_DIR");
  ASSERT_NE(folder, nullptr);
  SysSetWindowCaption(Wide(caption).c_str());
  ASSERT_EQ(SysStart(), 0) << SDL_GetError();
  struct stat info;
  ASSERT_EQ(lstat((std::string(folder) + "/" + caption + ".lock").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  SysEnd();
}

// Where the lock is taken: in every place whose folder and lock file are the
// user's own (the runtime folder as it is, the home's and the temporary
// folder made private when missing), and the start is refused when another
// holder has it in any of them. A symbolic link is never followed, and a
// folder or file that another user has, or could have written, is never
// used.
TEST(SdlSys, TheLockIsTakenInEveryPlaceThatIsTheUsersOwn) {
  using Make = void (*)(const std::string& folder, const std::string& elsewhere);
  const Make missing = [](const std::string&, const std::string&) {};
  const Make own = [](const std::string& folder, const std::string&) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  };
  const Make noHome = [](const std::string& folder, const std::string&) {
    ASSERT_EQ(rmdir(std::filesystem::path(folder).parent_path().c_str()), 0);
  };
  const Make groupWritable = [](const std::string& folder, const std::string&) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0770), 0);
  };
  const Make openToAll = [](const std::string& folder, const std::string&) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  };
  const Make link = [](const std::string& folder, const std::string& elsewhere) {
    ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
  };
  const Make anotherUsers = [](const std::string& folder, const std::string&) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  };
  const Make anotherUsersFile = [](const std::string& folder, const std::string&) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string file = folder + "/Zumbelo.lock";
    close(open(file.c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  };
  const Make fileWritableByOthers = [](const std::string& folder, const std::string&) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string file = folder + "/Zumbelo.lock";
    close(open(file.c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  };
  const Make fileLink = [](const std::string& folder, const std::string& elsewhere) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(symlink((elsewhere + "/target").c_str(), (folder + "/Zumbelo.lock").c_str()), 0);
  };
  enum { Runtime = 1, Home = 2, Temp = 4, Refused = -1 };
  struct Case {
    const char* what;
    Make runtime, home, temp;
    int taken;       // the places locked, or Refused
    int held;        // a place whose lock another holder has beforehand, or 0
    bool needsRoot;  // only root gives folders and files away
  } cases[] = {
      {"every place", own, missing, missing, Runtime | Home | Temp, 0, false},
      {"no runtime folder", missing, missing, missing, Home | Temp, 0, false},
      {"a runtime folder the group may write", groupWritable, missing, missing, Home | Temp, 0, false},
      {"a runtime folder open to all", openToAll, missing, missing, Home | Temp, 0, false},
      {"a runtime folder that is a link", link, missing, missing, Home | Temp, 0, false},
      {"another user's runtime folder", anotherUsers, missing, missing, Home | Temp, 0, true},
      {"another user's lock file in the runtime folder", anotherUsersFile, missing, missing, Home | Temp, 0,
       true},
      {"a lock file others may write in the runtime folder", fileWritableByOthers, missing, missing,
       Home | Temp, 0, false},
      {"a link in the lock file's place in the runtime folder", fileLink, missing, missing, Home | Temp, 0,
       false},
      {"no home", own, noHome, missing, Runtime | Temp, 0, false},
      {"a home folder of the user's own", missing, own, missing, Home | Temp, 0, false},
      {"a home folder that is a link", own, link, missing, Runtime | Temp, 0, false},
      {"a home folder open to all", own, openToAll, missing, Runtime | Temp, 0, false},
      {"another user's home folder", own, anotherUsers, missing, Runtime | Temp, 0, true},
      {"a temporary folder of the user's own", missing, missing, own, Home | Temp, 0, false},
      {"a temporary folder open to all", own, missing, openToAll, Runtime | Home, 0, false},
      {"a temporary folder that is a link", missing, missing, link, Home, 0, false},
      {"another user's temporary folder", missing, missing, anotherUsers, Home, 0, true},
      {"a link in the lock file's place in the temporary folder", missing, missing, fileLink, Home, 0, false},
      {"no runtime folder, no home and a link for the temporary folder", missing, noHome, link, 0, 0, false},
      {"no runtime folder, no home and another user's temporary folder", missing, noHome, anotherUsers, 0, 0,
       true},
      {"the runtime folder's lock held", own, missing, missing, Refused, Runtime, false},
      {"the home folder's lock held", own, missing, missing, Refused, Home, false},
      {"the temporary folder's lock held", own, missing, missing, Refused, Temp, false},
  };
  TempFolder places;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&places, "lockplace"), 0);
  const std::string dir = places.path, elsewhere = dir + "/elsewhere";
  const std::string folders[3] = {dir + "/run", dir + "/home/.zumbelo", dir + "/tmp"};
  const int bits[3] = {Runtime, Home, Temp};
  // Whether another open of the lock file in folder could lock it now.
  const auto lockable = [](const std::string& folder) {
    int fd = open((folder + "/Zumbelo.lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool taken = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return taken;
  };
  for (const Case& c : cases) {
    if (c.needsRoot && geteuid() != 0) continue;
    for (const char* top : {"/run", "/home", "/tmp", "/elsewhere"}) std::filesystem::remove_all(dir + top);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/home").c_str(), 0700), 0);
    c.runtime(folders[0], elsewhere);
    c.home(folders[1], elsewhere);
    c.temp(folders[2], elsewhere);
    bool existed[3];
    int holder = -1;
    for (int i = 0; i < 3; i++) {
      existed[i] = std::filesystem::exists(std::filesystem::symlink_status(folders[i]));
      if (c.held != bits[i]) continue;
      if (!existed[i]) {
        ASSERT_EQ(mkdir(folders[i].c_str(), 0700), 0);
      }
      holder = open((folders[i] + "/Zumbelo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    const SdlLockPlace list[3] = {{folders[0].c_str(), 0}, {folders[1].c_str(), 1}, {folders[2].c_str(), 1}};
    int fds[3];
    int answer = SdlLockInPlaces(geteuid(), list, 3, "Zumbelo.lock", fds);
    int count = 0;
    for (int bit : bits) count += (c.taken & bit) != 0;
    EXPECT_EQ(answer, c.taken == Refused ? -1 : count) << c.what;
    for (int i = 0; i < 3; i++) {
      bool locked = c.taken != Refused && (c.taken & bits[i]);
      if (!locked) {
        EXPECT_EQ(fds[i], -1) << c.what << ": place " << i;
        // Nothing stays locked where it was not taken or was given up.
        if (c.held != bits[i] && std::filesystem::exists(folders[i] + "/Zumbelo.lock") &&
            !std::filesystem::is_symlink(folders[i] + "/Zumbelo.lock")) {
          EXPECT_TRUE(lockable(folders[i])) << c.what << ": place " << i;
        }
        continue;
      }
      struct stat opened, there;
      ASSERT_GE(fds[i], 0) << c.what << ": place " << i;
      ASSERT_EQ(fstat(fds[i], &opened), 0) << c.what;
      ASSERT_EQ(lstat((folders[i] + "/Zumbelo.lock").c_str(), &there), 0) << c.what << ": place " << i;
      EXPECT_EQ(opened.st_ino, there.st_ino) << c.what << ": place " << i;
      EXPECT_EQ(opened.st_mode & 0777, 0600u) << c.what << ": place " << i;
      EXPECT_FALSE(lockable(folders[i])) << c.what << ": place " << i << " is not locked";
      if (!existed[i]) {
        ASSERT_EQ(lstat(folders[i].c_str(), &there), 0) << c.what;
        EXPECT_EQ(there.st_mode & 0777, 0700u) << c.what << ": place " << i;
      }
      close(fds[i]);
    }
    if (holder >= 0) close(holder);
    EXPECT_FALSE(std::filesystem::exists(folders[0]) && !existed[0]) << c.what << ": the runtime folder made";
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << c.what;
  }
  // One folder named twice is one lock, taken once and never refused by
  // itself.
  const SdlLockPlace twice[2] = {{folders[2].c_str(), 1}, {folders[2].c_str(), 1}};
  std::filesystem::remove_all(folders[2]);
  int fds[2];
  EXPECT_EQ(SdlLockInPlaces(geteuid(), twice, 2, "Zumbelo.lock", fds), 1);
  EXPECT_GE(fds[0], 0);
  EXPECT_EQ(fds[1], -1);
  if (fds[0] >= 0) close(fds[0]);
}

// The tests' folder for the lock (the program's own variable) gets the same
// checks: a link, a folder open to all or another user's is passed over, and
// the game then starts without a lock (so no other user can keep it from
// starting) and leaves nothing in that folder.
TEST(SdlSys, ALockFolderThatIsNotTheUsersOwnIsPassedOver) {
  std::u16string caption = UniqueCaption("lockfolder");
  TempFolder places;  // removed at the end of the case
  ASSERT_EQ(MakeTempFolder(&places, "lockfolder"), 0);
  const std::string dir = places.path, own = dir + "/locks", elsewhere = dir + "/elsewhere";
  const char* before = getenv("ZUMBELO_LOCK_DIR");
  ASSERT_NE(before, nullptr);
  const std::string saved = before;
  setenv("ZUMBELO_LOCK_DIR", own.c_str(), 1);
  struct Case {
    const char* what;
    void (*make)(const std::string& own, const std::string& elsewhere);
    bool used;
    bool needsRoot;
  } cases[] = {
      {"the user's own",
       [](const std::string& own, const std::string&) { ASSERT_EQ(mkdir(own.c_str(), 0700), 0); }, true,
       false},
      {"a symbolic link to a folder",
       [](const std::string& own, const std::string& elsewhere) {
         ASSERT_EQ(symlink(elsewhere.c_str(), own.c_str()), 0);
       },
       false, false},
      {"writable by everyone",
       [](const std::string& own, const std::string&) {
         ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
         ASSERT_EQ(chmod(own.c_str(), 01777), 0);
       },
       false, false},
      {"another user's",
       [](const std::string& own, const std::string&) {
         ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
         ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
       },
       false, true},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && geteuid() != 0) continue;  // only root gives folders away
    std::filesystem::remove_all(own);
    std::filesystem::remove_all(elsewhere);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    c.make(own, elsewhere);
    // A first copy runs until told to end; a second one starts meanwhile.
    // Used: the second copy is refused. Passed over: it starts too.
    FirstCopy first;
    EXPECT_TRUE(first.Start(caption)) << c.what << ": the game starts";
    EXPECT_EQ(SecondCopy(caption), c.used ? 1 : 0) << c.what;
    first.Finish();
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << c.what;
    if (!c.used && !std::filesystem::is_symlink(own)) {
      EXPECT_TRUE(std::filesystem::is_empty(own)) << c.what;
    }
  }
  setenv("ZUMBELO_LOCK_DIR", saved.c_str(), 1);
}

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    caption = UniqueCaption("window");
    SysSetScreenMode(1280, 720, 32, 60);
    SysSetWindowCaption(caption.c_str());
    SysSetWindowScale(1.0f, -1.0f);
    ASSERT_EQ(SysStart(), 0) << SDL_GetError();
  }
  void TearDown() override {
    SysEnd();
    SysEnd();
  }
  std::u16string caption;
};

TEST_F(SdlWindow, StartsAgainAfterAnEnd) {
  ASSERT_NE(SysMainWindow(), nullptr);
  EXPECT_EQ(SysStart(), 0);  // already started: nothing changes
  SysEnd();
  EXPECT_EQ(SysMainWindow(), nullptr);
  ASSERT_EQ(SysStart(), 0) << SDL_GetError();
  EXPECT_NE(SysMainWindow(), nullptr);
  GfxFillRect(0, 0, 10, 10, GfxColor(1, 2, 3));
  uint32_t p = 0;
  ASSERT_EQ(SdlReadPixels(5, 5, 1, 1, &p), 0);
  EXPECT_EQ(p & 0xFFFFFF, 0x010203u);
}

TEST_F(SdlWindow, ThePumpAnswersQuitOnceClosedAndFromThenOn) {
  // A quit request, and the window's close button.
  for (int close = 0; close < 2; close++) {
    EXPECT_EQ(SysPumpMessages(), 0);
    SDL_Event event = {};
    if (close) {
      event.type = SDL_WINDOWEVENT;
      event.window.event = SDL_WINDOWEVENT_CLOSE;
      event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(SysMainWindow()));
    } else {
      event.type = SDL_QUIT;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_NE(SysPumpMessages(), 0) << close;
    EXPECT_NE(SysPumpMessages(), 0) << close;
    uint8_t keys[256] = {};
    EXPECT_EQ(InputReadKeyboard(keys), 0);  // no wait once quitting
    SysEnd();
    ASSERT_EQ(SysStart(), 0);  // a new start begins without the quit
  }
}

TEST_F(SdlWindow, TheCaptionAndScaleReachTheWindow) {
  auto* window = static_cast<SDL_Window*>(SysMainWindow());
  ASSERT_NE(window, nullptr);
  std::u16string japanese = caption + u" 動物";
  SysSetWindowCaption(japanese.c_str());
  std::string expected(caption.begin(), caption.end());
  EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), expected + " \xE5\x8B\x95\xE7\x89\xA9");
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  SysSetWindowScale(0.5f, -1.0f);
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  // The back buffer keeps its size: a rectangle at its far corner is drawn.
  auto* renderer = SDL_GetRenderer(window);
  int lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(renderer, &lw, &lh);
  EXPECT_EQ(lw, 1280);
  EXPECT_EQ(lh, 720);
  GfxClear();
  GfxFillRect(1200, 600, 1280, 720, GfxColor(255, 255, 255));
  uint32_t p = 0;
  ASSERT_EQ(SdlReadPixels(630, 350, 1, 1, &p), 0);  // output pixels at half size
  EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
  SysSetWindowScale(0.75f, 0.5f);
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 360);
  SysSetWindowScale(0.0f, -1.0f);  // nonsense is ignored
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 960);
  SysSetWindowScale(1.0f, -1.0f);
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
}

void PushKey(SDL_Scancode scancode, bool down, bool repeat = false) {
  SDL_Event event = {};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.scancode = scancode;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Every SDL scancode: the keys the game has a set-1 code for (written here
// as numbers) show under that code alone, every other key under none.
TEST_F(SdlWindow, KeysMapToTheGameCodes) {
  const std::map<int, int> codes = {
      {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_2, 0x03},
      {SDL_SCANCODE_3, 0x04},
      {SDL_SCANCODE_4, 0x05},
      {SDL_SCANCODE_5, 0x06},
      {SDL_SCANCODE_6, 0x07},
      {SDL_SCANCODE_7, 0x08},
      {SDL_SCANCODE_8, 0x09},
      {SDL_SCANCODE_9, 0x0A},
      {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_MINUS, 0x0C},
      {SDL_SCANCODE_EQUALS, 0x0D},
      {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_TAB, 0x0F},
      {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_W, 0x11},
      {SDL_SCANCODE_E, 0x12},
      {SDL_SCANCODE_R, 0x13},
      {SDL_SCANCODE_T, 0x14},
      {SDL_SCANCODE_Y, 0x15},
      {SDL_SCANCODE_U, 0x16},
      {SDL_SCANCODE_I, 0x17},
      {SDL_SCANCODE_O, 0x18},
      {SDL_SCANCODE_P, 0x19},
      {SDL_SCANCODE_LEFTBRACKET, 0x1A},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
      {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_S, 0x1F},
      {SDL_SCANCODE_D, 0x20},
      {SDL_SCANCODE_F, 0x21},
      {SDL_SCANCODE_G, 0x22},
      {SDL_SCANCODE_H, 0x23},
      {SDL_SCANCODE_J, 0x24},
      {SDL_SCANCODE_K, 0x25},
      {SDL_SCANCODE_L, 0x26},
      {SDL_SCANCODE_SEMICOLON, 0x27},
      {SDL_SCANCODE_APOSTROPHE, 0x28},
      {SDL_SCANCODE_GRAVE, 0x29},
      {SDL_SCANCODE_LSHIFT, 0x2A},
      {SDL_SCANCODE_BACKSLASH, 0x2B},
      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_X, 0x2D},
      {SDL_SCANCODE_C, 0x2E},
      {SDL_SCANCODE_V, 0x2F},
      {SDL_SCANCODE_B, 0x30},
      {SDL_SCANCODE_N, 0x31},
      {SDL_SCANCODE_M, 0x32},
      {SDL_SCANCODE_COMMA, 0x33},
      {SDL_SCANCODE_PERIOD, 0x34},
      {SDL_SCANCODE_SLASH, 0x35},
      {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37},
      {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_CAPSLOCK, 0x3A},
      {SDL_SCANCODE_F1, 0x3B},
      {SDL_SCANCODE_F2, 0x3C},
      {SDL_SCANCODE_F3, 0x3D},
      {SDL_SCANCODE_F4, 0x3E},
      {SDL_SCANCODE_F5, 0x3F},
      {SDL_SCANCODE_F6, 0x40},
      {SDL_SCANCODE_F7, 0x41},
      {SDL_SCANCODE_F8, 0x42},
      {SDL_SCANCODE_F9, 0x43},
      {SDL_SCANCODE_F10, 0x44},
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
      {SDL_SCANCODE_F11, 0x57},
      {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_F13, 0x64},
      {SDL_SCANCODE_F14, 0x65},
      {SDL_SCANCODE_F15, 0x66},
      {SDL_SCANCODE_INTERNATIONAL2, 0x70},
      {SDL_SCANCODE_INTERNATIONAL1, 0x73},
      {SDL_SCANCODE_INTERNATIONAL4, 0x79},
      {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
      {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
      {SDL_SCANCODE_KP_EQUALS, 0x8D},
      {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_RCTRL, 0x9D},
      {SDL_SCANCODE_KP_COMMA, 0xB3},
      {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_PRINTSCREEN, 0xB7},
      {SDL_SCANCODE_RALT, 0xB8},
      {SDL_SCANCODE_PAUSE, 0xC5},
      {SDL_SCANCODE_HOME, 0xC7},
      {SDL_SCANCODE_UP, 0xC8},
      {SDL_SCANCODE_PAGEUP, 0xC9},
      {SDL_SCANCODE_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, 0xCD},
      {SDL_SCANCODE_END, 0xCF},
      {SDL_SCANCODE_DOWN, 0xD0},
      {SDL_SCANCODE_PAGEDOWN, 0xD1},
      {SDL_SCANCODE_INSERT, 0xD2},
      {SDL_SCANCODE_DELETE, 0xD3},
      {SDL_SCANCODE_LGUI, 0xDB},
      {SDL_SCANCODE_RGUI, 0xDC},
      {SDL_SCANCODE_APPLICATION, 0xDD},
  };
  uint8_t state[256];
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; scancode++) {
    auto found = codes.find(scancode);
    std::vector<int> expected;
    if (found != codes.end()) expected.push_back(found->second);
    PushKey(SDL_Scancode(scancode), true);
    ASSERT_EQ(InputReadKeyboard(state), 0);
    std::vector<int> shown;
    for (int i = 0; i < 256; i++)
      if (state[i]) shown.push_back(i);
    EXPECT_EQ(shown, expected) << "scancode " << scancode;
    PushKey(SDL_Scancode(scancode), false);
    InputReadKeyboard(state);
    for (int i = 0; i < 256; i++) ASSERT_EQ(state[i], 0) << "scancode " << scancode;
  }
}

TEST_F(SdlWindow, AShortTapShowsForOneReadAndHeldKeysStay) {
  uint8_t state[256] = {};
  PushKey(SDL_SCANCODE_Z, true);
  PushKey(SDL_SCANCODE_Z, false);  // down and up again between two reads
  PushKey(SDL_SCANCODE_LEFT, true);
  InputReadKeyboard(state);
  EXPECT_EQ(state[ScanZ], 1);
  EXPECT_EQ(state[ScanLeft], 1);
  PushKey(SDL_SCANCODE_LEFT, true, true);  // auto-repeat of a held key
  InputReadKeyboard(state);
  EXPECT_EQ(state[ScanZ], 0);
  EXPECT_EQ(state[ScanLeft], 1);
  InputReadKeyboard(state);
  EXPECT_EQ(state[ScanLeft], 1);
  PushKey(SDL_SCANCODE_LEFT, false);
  InputReadKeyboard(state);
  EXPECT_EQ(state[ScanLeft], 0);
  // The pump at the top of a frame takes the events; the read still sees the tap.
  PushKey(SDL_SCANCODE_RETURN, true);
  PushKey(SDL_SCANCODE_RETURN, false);
  SysPumpMessages();
  InputReadKeyboard(state);
  EXPECT_EQ(state[ScanReturn], 1);
}

TEST(SdlSysBeforeStart, ReadingTheKeyboardLeavesTheBufferAsItWas) {
  uint8_t state[256];
  memset(state, 7, sizeof state);
  EXPECT_EQ(InputReadKeyboard(state), 0);
  for (uint8_t v : state) EXPECT_EQ(v, 7);
  EXPECT_EQ(SysMainWindow(), nullptr);
  SysEnd();  // an end without a start is harmless
}

TEST(SdlSysClock, MillisecondsAndTicksAgree) {
  int32_t ms0 = TimeNowMs();
  uint64_t t0 = TimeNowTicks();
  SysSleep(30);
  int32_t ms1 = TimeNowMs();
  uint64_t t1 = TimeNowTicks();
  EXPECT_GE(ms0, 0);
  EXPECT_GE(ms1 - ms0, 29);
  EXPECT_LT(ms1 - ms0, 2000);
  uint64_t ticks = t1 - t0;
  EXPECT_GE(ticks, TimeMsToTicks(29));
  EXPECT_LE(ticks, TimeMsToTicks(ms1 - ms0 + 2));
  EXPECT_EQ(TimeMsToTicks(2000), 2 * TimeMsToTicks(1000));
  EXPECT_EQ(TimeMsToTicks(0), 0u);
}

TEST(SdlSysErrorBox, TheTextGoesToStandardErrorAndNoBoxShowsHeadless) {
  // Once with the dummy video driver, once with no display at all: the call
  // returns at once (a shown box would wait for an answer) and the text is on
  // standard error both times.
  for (int headless = 0; headless < 2; headless++) {
    char name[] = "sdl_errorbox_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    auto box = [&] {
      dup2(fd, 2);
      if (headless == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
      } else {
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
      }
      SysErrorBox(u"Zumbelo", u"画像の読み込みに失敗しました。");
      return 0;
    };
    EXPECT_EQ(InChild(box, 10000), 0) << headless;
    char text[512] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    close(fd);
    unlink(name);
    ASSERT_GT(n, 0);
    EXPECT_NE(strstr(text, "Zumbelo"), nullptr);
    EXPECT_NE(strstr(text, "画像の読み込みに失敗しました。"), nullptr);
  }
}

}  // namespace
