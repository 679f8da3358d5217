// Background loading: a pool of worker threads runs the reading and decoding
// half of each load (AsyncJob.work); the half that needs the game thread
// (AsyncJob.finish, e.g. a texture upload) runs there from AsyncPoll, which
// AsyncPendingCount and AsyncHandleState call. A load issued while background
// loading is off runs both halves at once on the caller's thread. The pool
// starts with the first background load and AsyncShutdown joins it; a later
// load starts it again.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/private.h"

namespace {

constexpr int WorkerCount = 4;

struct Load {
  int handle;
  AsyncJob job;
  int result;
  bool cancelled;  // the handle was deleted: discard, never finish
};

std::atomic<int> enabled{0};

// The pool's state lives as long as the process: an exit() while workers
// still run (a lost display, a report) must not destroy the threads, the
// lock or the queue under them.
struct PoolState {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Load*> queued;
  std::vector<Load*> running;
  std::vector<Load*> worked;  // waiting for the game thread
  std::vector<std::thread> workers;
};
PoolState& pool = *new PoolState;
std::mutex& poolMutex = pool.mutex;
std::condition_variable& wake = pool.wake;
std::deque<Load*>& queued = pool.queued;
std::vector<Load*>& running = pool.running;
std::vector<Load*>& worked = pool.worked;
std::vector<std::thread>& workers = pool.workers;
int finishing = 0;  // taken by AsyncPoll, not yet finished
bool stopping = false;

// The game thread's finishing time (none when budgetMs is 0): once a run of
// finishing has used budgetMs, the next waits until a frame's length after
// the run began, and at least half a frame after it ended, so a frame holds
// at most the budget and one load.
using Clock = std::chrono::steady_clock;
constexpr auto FinishWindow = std::chrono::microseconds(16667);
double budgetMs = 0;
Clock::time_point runStart, resumeAt;
double runSpentMs = 0;

bool FinishTimeLeft(void) {
  return budgetMs <= 0 || Clock::now() >= resumeAt;
}

// Adds a piece of finishing, from begin to end, to the run; false once the
// run has used the budget (the next run then waits).
bool Charge(Clock::time_point begin, Clock::time_point end) {
  if (runSpentMs == 0) runStart = begin;
  runSpentMs += std::chrono::duration<double, std::milli>(end - begin).count();
  if (budgetMs <= 0 || runSpentMs < budgetMs) return true;
  resumeAt = std::max(runStart + FinishWindow, end + FinishWindow / 2);
  runSpentMs = 0;
  return false;
}

void Discard(Load* load) {
  if (load->job.discard) load->job.discard(load->job.ctx);
  delete load;
}

void Worker() {
  std::unique_lock<std::mutex> lock(poolMutex);
  for (;;) {
    wake.wait(lock, [] { return stopping || !queued.empty(); });
    if (stopping) return;
    Load* load = queued.front();
    queued.pop_front();
    running.push_back(load);
    lock.unlock();
    load->result = load->job.work ? load->job.work(load->job.ctx) : 0;
    lock.lock();
    if (queued.empty() && running.size() == 1) {
      // The last load of a burst: what the loads allocated and freed (whole
      // decoded pictures among it) goes back to the system here, off the
      // game thread, instead of staying with this thread's allocator.
      lock.unlock();
      malloc_trim(0);
      lock.lock();
    }
    for (size_t i = 0; i < running.size(); i++) {
      if (running[i] == load) {
        running.erase(running.begin() + long(i));
        break;
      }
    }
    worked.push_back(load);
  }
}

// Runs the game-thread half of a load whose work is done.
void Finish(Load* load) {
  if (load->cancelled) {
    Discard(load);
    return;
  }
  if (load->result != 0) {
    HandleSetState(load->handle, HandleFailed);
    Discard(load);
    return;
  }
  void* object = load->job.finish ? load->job.finish(load->job.ctx) : nullptr;
  HandleFinishLoad(load->handle, object);
  delete load;
}

}  // namespace

void AsyncSetEnabled(int on) {
  enabled.store(on != 0);
}
int AsyncIsEnabled(void) {
  return enabled.load();
}

void AsyncSubmit(int handle, AsyncJob job) {
  auto* load = new Load{handle, job, -1, false};
  if (!enabled.load()) {
    load->result = job.work ? job.work(job.ctx) : 0;
    Finish(load);
    return;
  }
  std::unique_lock<std::mutex> lock(poolMutex);
  if (stopping) {
    // The pool is being shut down: the load fails.
    lock.unlock();
    HandleSetState(handle, HandleFailed);
    Discard(load);
    return;
  }
  if (workers.empty()) {
    for (int i = 0; i < WorkerCount; i++) workers.emplace_back(Worker);
  }
  queued.push_back(load);
  wake.notify_one();
}

void AsyncSetFinishBudget(double milliseconds) {
  budgetMs = milliseconds > 0 ? milliseconds : 0;
}

void AsyncPoll(void) {
  std::vector<Load*> done;
  {
    std::lock_guard<std::mutex> lock(poolMutex);
    done.swap(worked);
    for (const Load* load : done) finishing += !load->cancelled;
  }
  size_t next = 0;
  bool paused = !FinishTimeLeft();
  for (; !paused && next < done.size(); next++) {
    Load* load = done[next];
    bool counted = !load->cancelled;
    Clock::time_point begin = Clock::now();
    Finish(load);
    paused = !Charge(begin, Clock::now());
    {
      std::lock_guard<std::mutex> lock(poolMutex);
      finishing -= counted;
    }
  }
  if (next < done.size()) {
    std::lock_guard<std::mutex> lock(poolMutex);
    for (size_t i = next; i < done.size(); i++) finishing -= !done[i]->cancelled;
    worked.insert(worked.begin(), done.begin() + long(next), done.end());
  }
}

void AsyncFinishAlike(int (*piece)(void* ctx), void* ctx) {
  while (FinishTimeLeft()) {
    Clock::time_point begin = Clock::now();
    if (!piece(ctx) || !Charge(begin, Clock::now())) return;
  }
}

int AsyncPendingCount(void) {
  AsyncPoll();
  std::lock_guard<std::mutex> lock(poolMutex);
  // A load whose handle was deleted is waited for by nobody: not counted.
  int count = int(queued.size()) + finishing;
  for (const Load* load : running) count += !load->cancelled;
  for (const Load* load : worked) count += !load->cancelled;
  return count;
}

int AsyncHandleState(int handle) {
  AsyncPoll();
  if (HandleKindOf(handle) == HandleKindNone) return -1;
  switch (HandleGetState(handle)) {
    case HandleReady:
      return 0;
    case HandleLoading:
      return 1;
    default:
      return -1;
  }
}

void AsyncHandleGone(int handle) {
  Load* dropped = nullptr;
  {
    std::lock_guard<std::mutex> lock(poolMutex);
    for (auto it = queued.begin(); it != queued.end(); ++it) {
      if ((*it)->handle == handle) {
        dropped = *it;
        queued.erase(it);
        break;
      }
    }
    for (Load* load : running) {
      if (load->handle == handle) load->cancelled = true;
    }
    for (Load* load : worked) {
      if (load->handle == handle) load->cancelled = true;
    }
  }
  if (dropped) Discard(dropped);
}

void AsyncShutdown(void) {
  std::vector<std::thread> joining;
  {
    std::lock_guard<std::mutex> lock(poolMutex);
    stopping = true;
    joining.swap(workers);
  }
  wake.notify_all();
  for (std::thread& worker : joining) worker.join();
  std::vector<Load*> left;
  {
    std::lock_guard<std::mutex> lock(poolMutex);
    left.assign(queued.begin(), queued.end());
    left.insert(left.end(), worked.begin(), worked.end());
    queued.clear();
    worked.clear();
    stopping = false;
  }
  for (Load* load : left) {
    if (!load->cancelled) HandleSetState(load->handle, HandleFailed);
    Discard(load);
  }
}
