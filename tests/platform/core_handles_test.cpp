// The handle table and the background-loading pool: kinds and stale handles,
// deleters, and many loads from several threads completing on the polling
// thread, failures, deletion while loading and shutdown with queued work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/internal.h"

namespace {

std::atomic<int> deleted{0};
void CountDelete(int, void* object) {
  deleted++;
  delete static_cast<int*>(object);
}

TEST(HandleTest, KindsStaleHandlesAndDeleters) {
  HandleSetDeleter(HandleKindSound, CountDelete);
  deleted = 0;
  int sound = HandleCreate(HandleKindSound, new int(7), HandleReady);
  ASSERT_GT(sound, 0);
  EXPECT_EQ(HandleKindOf(sound), HandleKindSound);
  EXPECT_EQ(*static_cast<int*>(HandleObject(sound, HandleKindSound)), 7);
  EXPECT_EQ(HandleObject(sound, HandleKindImage), nullptr);
  EXPECT_EQ(AsyncHandleState(sound), 0);
  EXPECT_EQ(DeleteHandle(sound), 0);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(DeleteHandle(sound), -1);
  EXPECT_EQ(HandleObject(sound, HandleKindSound), nullptr);
  EXPECT_EQ(AsyncHandleState(sound), -1);
  // A freed slot handed out again does not revive the old handle.
  for (int i = 0; i < 70000 && HandleKindOf(sound) == HandleKindNone; i++) {
    int handle = HandleCreate(HandleKindSound, nullptr, HandleReady);
    ASSERT_NE(handle, sound);
    HandleRelease(handle);
  }
  EXPECT_EQ(HandleKindOf(sound), HandleKindNone);
  for (int bad : {0, -1, 12345, 0x7FFFFFFF}) {
    EXPECT_EQ(HandleKindOf(bad), HandleKindNone);
    EXPECT_EQ(DeleteHandle(bad), -1);
  }
  // Deleting all of one kind leaves the others.
  int a = HandleCreate(HandleKindSound, new int(1), HandleReady);
  int b = HandleCreate(HandleKindSound, new int(2), HandleReady);
  int font = HandleCreate(HandleKindFont, nullptr, HandleReady);
  HandleDeleteAll(HandleKindSound);
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(HandleKindOf(a), HandleKindNone);
  EXPECT_EQ(HandleKindOf(b), HandleKindNone);
  EXPECT_EQ(HandleKindOf(font), HandleKindFont);
  HandleRelease(font);
}

// A load for the tests: work fails for odd values of fail, may wait for a
// gate, and finish answers a heap int.
struct TestLoad {
  int value;
  bool fail;
  std::atomic<bool>* gate;
  std::atomic<int>* released;
  std::thread::id* finishedOn;
};

std::atomic<int> worked{0};
std::atomic<int> entered{0};  // loads a worker has begun, gated or not

int Work(void* ctx) {
  auto* load = static_cast<TestLoad*>(ctx);
  entered++;
  while (load->gate && !load->gate->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  worked++;
  return load->fail ? -1 : 0;
}
void* Finish(void* ctx) {
  auto* load = static_cast<TestLoad*>(ctx);
  if (load->finishedOn) *load->finishedOn = std::this_thread::get_id();
  auto* object = new int(load->value);
  (*load->released)++;
  delete load;
  return object;
}
void Discard(void* ctx) {
  auto* load = static_cast<TestLoad*>(ctx);
  (*load->released)++;
  delete load;
}

int Submit(int value, bool fail, std::atomic<int>* released, std::atomic<bool>* gate = nullptr,
           std::thread::id* finishedOn = nullptr) {
  int handle = HandleCreate(HandleKindImage, nullptr, HandleLoading);
  AsyncSubmit(handle, AsyncJob{Work, Finish, Discard, new TestLoad{value, fail, gate, released, finishedOn}});
  return handle;
}

class AsyncTest : public ::testing::Test {
 protected:
  void SetUp() override { HandleSetDeleter(HandleKindImage, CountDelete); }
  void TearDown() override {
    AsyncShutdown();
    AsyncSetEnabled(0);
    HandleDeleteAll(HandleKindImage);
  }
  void WaitIdle() {
    for (int i = 0; i < 20000 && AsyncPendingCount() > 0; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(AsyncPendingCount(), 0);
  }
};

TEST_F(AsyncTest, LoadsRunAtOnceWhileBackgroundLoadingIsOff) {
  std::atomic<int> released{0};
  AsyncSetEnabled(0);
  int good = Submit(5, false, &released);
  int bad = Submit(6, true, &released);
  EXPECT_EQ(AsyncHandleState(good), 0);
  EXPECT_EQ(*static_cast<int*>(HandleObject(good, HandleKindImage)), 5);
  EXPECT_EQ(AsyncHandleState(bad), -1);
  EXPECT_EQ(released, 2);
  EXPECT_EQ(AsyncPendingCount(), 0);
}

TEST_F(AsyncTest, ManyLoadsFromSeveralThreadsAllComplete) {
  std::atomic<int> released{0};
  AsyncSetEnabled(1);
  EXPECT_EQ(AsyncIsEnabled(), 1);
  constexpr int PerThread = 50;
  std::vector<std::vector<int>> handles(4);
  std::thread::id finishedOn[4];
  std::vector<std::thread> issuers;
  for (int t = 0; t < 4; t++) {
    issuers.emplace_back([t, &handles, &released, &finishedOn] {
      for (int i = 0; i < PerThread; i++)
        handles[size_t(t)].push_back(
            Submit(t * 1000 + i, i % 10 == 3, &released, nullptr, i == 0 ? &finishedOn[t] : nullptr));
    });
  }
  for (std::thread& issuer : issuers) issuer.join();
  WaitIdle();
  for (int t = 0; t < 4; t++) {
    EXPECT_EQ(finishedOn[t], std::this_thread::get_id());  // finished on the polling thread
    for (int i = 0; i < PerThread; i++) {
      int handle = handles[size_t(t)][size_t(i)];
      if (i % 10 == 3) {
        EXPECT_EQ(AsyncHandleState(handle), -1);
      } else {
        ASSERT_EQ(AsyncHandleState(handle), 0);
        EXPECT_EQ(*static_cast<int*>(HandleObject(handle, HandleKindImage)), t * 1000 + i);
      }
    }
  }
  EXPECT_EQ(released, 4 * PerThread);
}

TEST_F(AsyncTest, DeletingALoadingHandleDiscardsItsLoad) {
  std::atomic<int> released{0};
  std::atomic<bool> gate{false};
  AsyncSetEnabled(1);
  std::vector<int> handles;
  for (int i = 0; i < 12; i++) handles.push_back(Submit(i, false, &released, &gate));
  EXPECT_EQ(AsyncHandleState(handles[0]), 1);
  EXPECT_EQ(AsyncPendingCount(), 12);
  deleted = 0;
  for (int handle : handles) EXPECT_EQ(DeleteHandle(handle), 0);  // running and queued ones alike
  EXPECT_EQ(AsyncPendingCount(), 0);                              // nobody waits for them any more
  EXPECT_GE(released, 8);                                         // the queued ones are gone already
  gate = true;
  AsyncShutdown();
  EXPECT_EQ(released, 12);
  EXPECT_EQ(deleted, 12);  // the deleter saw each loading handle once, with no object
}

void* SlowFinish(void* ctx) {
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return Finish(ctx);
}

// With a finishing budget, loads that are done finish one run at a time: a
// run that used the budget holds the rest back for a frame's length, and a
// caller that keeps asking still sees every load finish.
TEST_F(AsyncTest, AFinishingBudgetSpreadsFinishedLoadsOverFrames) {
  std::atomic<int> released{0};
  AsyncSetFinishBudget(1.0);
  AsyncSetEnabled(1);
  int before = worked.load();
  std::vector<int> handles;
  for (int i = 0; i < 3; i++) {
    int handle = HandleCreate(HandleKindImage, nullptr, HandleLoading);
    AsyncSubmit(handle,
                AsyncJob{Work, SlowFinish, Discard, new TestLoad{i, false, nullptr, &released, nullptr}});
    handles.push_back(handle);
  }
  for (int i = 0; i < 5000 && worked.load() - before < 3; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // each worker has handed its load over
  AsyncPoll();
  EXPECT_EQ(released, 1);
  AsyncPoll();
  EXPECT_EQ(released, 1);  // held back
  EXPECT_EQ(AsyncPendingCount(), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  AsyncPoll();
  EXPECT_EQ(released, 2);
  WaitIdle();
  EXPECT_EQ(released, 3);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(*static_cast<int*>(HandleObject(handles[size_t(i)], HandleKindImage)), i);
  AsyncSetFinishBudget(0);
}

// Other work run in the finishing budget (the text cache's uploads) is
// charged to it as a load's finish would be: a piece that uses the budget
// ends the run and holds finished loads back for a frame's length; work
// with nothing to do charges nothing.
int pieces = 0;
int SlowPiece(void*) {
  pieces++;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return 1;
}
int NoPiece(void*) {
  pieces++;
  return 0;
}

TEST_F(AsyncTest, OtherWorkInTheFinishingBudgetHoldsLoadsBackAlike) {
  std::atomic<int> released{0};
  AsyncSetFinishBudget(1.0);
  AsyncSetEnabled(1);
  int before = worked.load();
  int handle = Submit(1, false, &released);
  for (int i = 0; i < 5000 && worked.load() == before; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(25));  // handed over; past any earlier window
  pieces = 0;
  AsyncFinishAlike(NoPiece, nullptr);
  AsyncFinishAlike(NoPiece, nullptr);
  EXPECT_EQ(pieces, 2);  // nothing done, nothing charged: the budget is whole
  pieces = 0;
  AsyncFinishAlike(SlowPiece, nullptr);
  EXPECT_EQ(pieces, 1);  // one piece used the budget
  AsyncFinishAlike(SlowPiece, nullptr);
  EXPECT_EQ(pieces, 1);  // held back
  AsyncPoll();
  EXPECT_EQ(AsyncHandleState(handle), 1) << "the load waits for the next window";
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  WaitIdle();
  EXPECT_EQ(AsyncHandleState(handle), 0);
  AsyncSetFinishBudget(0);
}

TEST_F(AsyncTest, ShutdownDiscardsQueuedLoadsAndThePoolRestarts) {
  std::atomic<int> released{0};
  std::atomic<bool> gate{false};
  AsyncSetEnabled(1);
  worked = 0;
  std::vector<int> handles;
  entered = 0;
  for (int i = 0; i < 40; i++) handles.push_back(Submit(i, false, &released, &gate));
  // A worker held at the gate keeps the shutdown from ending before the
  // gate opens; without one it could end, and the pool restart, before any
  // probe below saw it.
  for (int i = 0; i < 20000 && entered.load() == 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(entered.load(), 0) << "no worker took a load";
  std::thread stopper([] { AsyncShutdown(); });
  // Once the shutdown has begun, a new load fails at once; until then the
  // probes queue up like the rest.
  bool refused = false;
  for (int i = 0; i < 20000 && !refused; i++) {
    int probe = Submit(-1, false, &released, &gate);
    handles.push_back(probe);
    refused = HandleGetState(probe) == HandleFailed;
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(refused) << "no load was refused while the shutdown ran";
  gate = true;
  stopper.join();
  EXPECT_EQ(AsyncPendingCount(), 0);
  EXPECT_EQ(released, int(handles.size()));
  EXPECT_LE(worked, 4);  // only the loads already running when it began
  for (int handle : handles) EXPECT_EQ(AsyncHandleState(handle), -1);
  // A later load starts the workers again.
  int again = Submit(99, false, &released);
  WaitIdle();
  EXPECT_EQ(AsyncHandleState(again), 0);
}

}  // namespace
