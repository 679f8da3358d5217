// The real program, started headless in an empty folder: without data.bin it
// reports the missing archive on standard error and exits with status 255
// (the -1 of its entry function).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

TEST(ProgramTest, WithoutDataBinTheProgramReportsItAndExitsWith255) {
  // The build folder from the environment, else from where this test lives
  // (<build>/tests/game/program_test).
  std::string build;
  if (const char* dir = getenv("ZUMBELO_BINARY_DIR")) {
    build = dir;
  } else {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    build.assign(self, size_t(n));
    for (int up = 0; up < 3; up++) build = build.substr(0, build.rfind('/'));
  }
  std::string program = build + "/game/zumbelo";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program << " is not built";

  char pattern[] = "/tmp/zumbelo-program-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(errors[1], 2);
    close(errors[0]);
    close(errors[1]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (chdir(pattern) != 0) _exit(100);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    alarm(60);  // never hang the suite
    execl(program.c_str(), program.c_str(), (char*)nullptr);
    _exit(101);
  }
  close(errors[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(errors[0], buffer, sizeof(buffer))) > 0) output.append(buffer, size_t(n));
  close(errors[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  rmdir(pattern);

  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_NE(
      output.find(
          "data.bin ファイルが見つかりませんでした。\nゲームを動作させるにはdata.bin のファイルが必要です。"),
      std::string::npos)
      << output;
  EXPECT_NE(output.find("Zumbelo"), std::string::npos) << output;
}

}  // namespace
