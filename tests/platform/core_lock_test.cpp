// Locks: a static lock works without LockInit from several threads at once,
// and every lock may be entered again by the thread that holds it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

Lock staticLock = LOCK_STATIC_INIT;
long counter = 0;

void AddNested(Lock* lock, int times) {
  for (int i = 0; i < times; i++) {
    LockEnter(lock);
    LockEnter(lock);  // recursive: the holder enters again
    counter++;
    LockLeave(lock);
    LockLeave(lock);
  }
}

TEST(LockTest, StaticAndInitialisedLocksAreRecursiveAndExclusive) {
  counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) threads.emplace_back(AddNested, &staticLock, 10000);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 40000);

  Lock lock;
  ASSERT_EQ(LockInit(&lock), 0);
  counter = 0;
  threads.clear();
  for (int t = 0; t < 4; t++) threads.emplace_back(AddNested, &lock, 10000);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 40000);
  LockDelete(&lock);
}

}  // namespace
