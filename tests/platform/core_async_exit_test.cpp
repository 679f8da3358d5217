// A process that exits while background loads still run (a lost display, a
// fatal report) ends with its own status, not an abort.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/internal.h"
#include "platform/platform.h"

namespace {

int SlowWork(void*) {
  usleep(200 * 1000);
  return 0;
}
void* NoObject(void*) {
  return nullptr;
}
void NoDiscard(void*) {}

TEST(AsyncExitTest, ExitWhileLoadsRunEndsWithItsStatus) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AsyncSetEnabled(1);
    for (int i = 0; i < 8; i++) {
      int handle = HandleCreate(HandleKindImage, nullptr, HandleLoading);
      AsyncSubmit(handle, AsyncJob{SlowWork, NoObject, NoDiscard, nullptr});
    }
    usleep(20 * 1000);  // the workers are busy now
    exit(7);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
