// The real program, started in an empty folder: without data.bin it reports
// the missing archive, and without a display to show its window on it
// reports that graphics cannot start; either way on standard error, with
// exit status 255 (the -1 of its entry function).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace {

// The build folder from the environment, else from where this test lives
// (<build>/tests/game/program_test).
std::string Program() {
  std::string build;
  if (const char* dir = getenv("ZUMBELO_BINARY_DIR")) {
    build = dir;
  } else {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) return "";
    build.assign(self, size_t(n));
    for (int up = 0; up < 3; up++) build = build.substr(0, build.rfind('/'));
  }
  return build + "/game/zumbelo";
}

struct Outcome {
  int status;  // the exit status, or -1 when it did not exit
  std::string errors;
};

// Runs the program in folder with no display and the given video driver
// (null: none set), sound to the dummy device, the lock in the folder.
Outcome RunProgram(const std::string& program, const std::string& folder, const char* videoDriver) {
  Outcome outcome{-1, ""};
  int errors[2];
  if (pipe(errors) != 0) return outcome;
  pid_t child = fork();
  if (child == 0) {
    dup2(errors[1], 2);
    close(errors[0]);
    close(errors[1]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (chdir(folder.c_str()) != 0) _exit(100);
    videoDriver ? setenv("SDL_VIDEODRIVER", videoDriver, 1) : unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ZUMBELO_LOCK_DIR", folder.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    alarm(60);  // never hang the suite
    execl(program.c_str(), program.c_str(), (char*)nullptr);
    _exit(101);
  }
  close(errors[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(errors[0], buffer, sizeof(buffer))) > 0) outcome.errors.append(buffer, size_t(n));
  close(errors[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

TEST(ProgramTest, ReportsWhatKeepsItFromStartingAndExitsWith255) {
  std::string program = Program();
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program << " is not built";
  const std::string missingArchive =
      "Zumbelo: data.bin ファイルが見つかりませんでした。\nゲームを動作させるにはdata.bin "
      "のファイルが必要です。";
  const std::string noGraphics =
      "Zumbelo: グラフィックスの初期化に失敗しました。\nグラフィックスデバイスが対応していないか、\n"
      "ソフトが二重起動されている可能性があります。";
  struct Case {
    const char* what;
    bool archive;             // an (empty) data.bin in the folder
    const char* videoDriver;  // null: none set
    std::string report;
  } cases[] = {
      {"no data.bin", false, "dummy", missingArchive},
      {"no display and no driver", true, nullptr, noGraphics},
      {"no display, the offscreen driver", true, "offscreen", noGraphics},
  };
  for (const Case& c : cases) {
    TempFolder folder;  // the program's working folder, removed after the case
    ASSERT_EQ(MakeTempFolder(&folder, "program"), 0);
    if (c.archive) close(open((folder.path + "/data.bin").c_str(), O_WRONLY | O_CREAT, 0644));
    Outcome outcome = RunProgram(program, folder.path, c.videoDriver);
    EXPECT_EQ(outcome.status, 255) << c.what;
    EXPECT_NE(outcome.errors.find(c.report), std::string::npos) << c.what << ": " << outcome.errors;
  }
}

}  // namespace
