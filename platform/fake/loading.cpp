// The fake's image and sound loading. Files are read through the real file
// reader (FileLoadWhole) and PNGs really decoded, so missing, empty and
// damaged files fail as they do in the game; only the size and path of an
// image are kept.
//
// Background loads: in the automatic mode a load completes while it is
// issued. In the manual mode it goes to the core's pool (AsyncSubmit), whose
// work half waits at a gate until a test completes the load; the load is
// then done on the game thread in the finish half. So AsyncPendingCount and
// AsyncHandleState are the core's own, and the outcome never depends on
// thread timing: loads complete one at a time, oldest first, and
// FakeAsyncCompleteNext returns only once the handle's state has changed.
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_internal.h"

namespace {

enum GateState { GateClosed, GateOpen, GateCancelled };

// Shared by the queue entry and the load's context: a deleted handle's
// context may be discarded by the pool while the queue still names it.
struct Gate {
  int state = GateClosed;
  bool done = false;  // the pool has finished or discarded the load
};

struct ManualLoad {
  std::shared_ptr<Gate> gate;
  int handle;
  int kind;
  std::u16string path;
};

struct PendingLoad {
  int handle;
  std::shared_ptr<Gate> gate;
  std::u16string path;
};

std::deque<PendingLoad> pending;
int manualMode = 0;
pid_t poolOwner = 0;  // the process whose loader threads hold the waiting loads
int exitStatus = 0;
std::mutex gateMutex;
std::condition_variable gateWake;

void SetGate(Gate& gate, int state) {
  {
    std::lock_guard<std::mutex> lock(gateMutex);
    gate.state = state;
  }
  gateWake.notify_all();
}

// The loader threads run only while manual loads wait: once the last one is
// done they are joined, so a test that forks (death tests) rarely finds any.
void StopPoolWhenIdle() {
  if (pending.empty()) AsyncShutdown();
}

bool IsDone(const Gate& gate) {
  std::lock_guard<std::mutex> lock(gateMutex);
  return gate.done;
}

void MarkDone(Gate& gate) {
  std::lock_guard<std::mutex> lock(gateMutex);
  gate.done = true;
}

// A pending load whose handle is deleted: its loader thread is sent back
// from the gate, and the pool has let go of the load before this returns,
// so AsyncPendingCount already leaves it out.
void Forget(int handle) {
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->handle != handle) continue;
    std::shared_ptr<Gate> gate = it->gate;
    pending.erase(it);
    SetGate(*gate, GateCancelled);
    while (!IsDone(*gate)) {
      AsyncPoll();
      std::this_thread::yield();
    }
    StopPoolWhenIdle();
    return;
  }
}

void DeleteImage(int handle, void* object) {
  Forget(handle);
  delete static_cast<FakeImage*>(object);
}

void DeleteSound(int handle, void* object) {
  Forget(handle);
  delete static_cast<FakeSound*>(object);
}

void DeleteFont(int, void* object) {
  delete static_cast<FakeFont*>(object);
}

// The object for a file, or null when it cannot be read or decoded.
void* LoadObject(int handle, int kind, const std::u16string& path) {
  uint8_t* data = nullptr;
  int64_t size = 0;
  if (FileLoadWhole(path.c_str(), &data, &size) != 0) return nullptr;
  void* object = nullptr;
  if (kind == HandleKindImage) {
    DecodedImage image{};
    if (PngDecode(data, size, &image) == 0) {
      object = new FakeImage{handle, 0, 0, image.width, image.height, path};
      DecodedImageFree(&image);
    }
  } else if (size > 0) {
    object = new FakeSound{path, 255, 0, 0};
  }
  MemFree(data);
  return object;
}

// The work half of a manual load, on a loader thread: waits for its turn.
int AwaitGate(void* ctx) {
  auto* load = static_cast<ManualLoad*>(ctx);
  std::unique_lock<std::mutex> lock(gateMutex);
  gateWake.wait(lock, [load] { return load->gate->state != GateClosed; });
  return load->gate->state == GateOpen ? 0 : -1;
}

// The finish half, on the game thread: the load itself.
void* FinishLoad(void* ctx) {
  auto* load = static_cast<ManualLoad*>(ctx);
  void* object = LoadObject(load->handle, load->kind, load->path);
  MarkDone(*load->gate);
  delete load;
  return object;
}

void DiscardLoad(void* ctx) {
  auto* load = static_cast<ManualLoad*>(ctx);
  MarkDone(*load->gate);
  delete load;
}

// A test may end with loads still waiting at their gates: the threads are
// sent back and joined before the process ends. A forked child (a death
// test) has none of its parent's threads: joining them would never return,
// and the pool's thread objects would end the process when destroyed. The
// child therefore ends here, once the exit handlers registered after this
// one (the test's own) have run, with the status passed to SysExit.
void JoinAtExit() {
  if (pending.empty()) return;
  if (getpid() != poolOwner) {
    fflush(nullptr);
    _exit(exitStatus);
  }
  for (const PendingLoad& load : pending) SetGate(*load.gate, GateCancelled);
  pending.clear();
  AsyncShutdown();
}

int Load(const char16_t* path, int kind) {
  FakeEnsureDeleters();
  std::u16string name = FakeText(path);
  int handle = HandleCreate(kind, nullptr, HandleLoading);
  if (handle == -1) return -1;
  if (AsyncIsEnabled() && manualMode) {
    static bool joinAtExit = false;
    if (!joinAtExit) {
      joinAtExit = true;
      atexit(JoinAtExit);
    }
    if (pending.empty()) poolOwner = getpid();
    auto gate = std::make_shared<Gate>();
    pending.push_back(PendingLoad{handle, gate, name});
    AsyncSubmit(handle,
                AsyncJob{AwaitGate, FinishLoad, DiscardLoad, new ManualLoad{gate, handle, kind, name}});
    return handle;
  }
  void* object = LoadObject(handle, kind, name);
  if (!object && !AsyncIsEnabled()) {
    // Loaded at once: a failure is the result, not a failed handle.
    HandleRelease(handle);
    return -1;
  }
  HandleSetObject(handle, object);
  HandleSetState(handle, object ? HandleReady : HandleFailed);
  return handle;
}

}  // namespace

void FakeNoteExitStatus(int status) {
  exitStatus = status;
}

void FakeEnsureDeleters() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  HandleSetDeleter(HandleKindImage, DeleteImage);
  HandleSetDeleter(HandleKindSound, DeleteSound);
  HandleSetDeleter(HandleKindFont, DeleteFont);
}

int GfxLoadImage(const char16_t* path, int) {
  return Load(path, HandleKindImage);
}
int SndLoad(const char16_t* path) {
  return Load(path, HandleKindSound);
}

std::u16string FakeQueuedPath(int handle) {
  for (const PendingLoad& load : pending) {
    if (load.handle == handle) return load.path;
  }
  return std::u16string();
}

std::u16string FakeImagePath(int image) {
  if (auto* object = static_cast<FakeImage*>(HandleObject(image, HandleKindImage))) return object->path;
  return FakeQueuedPath(image);
}

void FakeAsyncSetManual(int manual) {
  manualMode = manual != 0;
}

int FakeAsyncCompleteNext() {
  if (pending.empty()) return -1;
  PendingLoad load = std::move(pending.front());
  pending.pop_front();
  SetGate(*load.gate, GateOpen);
  // The loader thread comes back from the gate at once; AsyncPoll then runs
  // the load here. No other load can finish meanwhile: all wait at gates.
  for (;;) {
    AsyncPoll();
    if (HandleGetState(load.handle) != HandleLoading) break;
    std::this_thread::yield();
  }
  StopPoolWhenIdle();
  return 0;
}

void FakeAsyncCompleteAll() {
  while (FakeAsyncCompleteNext() == 0) {
  }
}

void FakeDiscardLoads() {
  for (const PendingLoad& load : pending) SetGate(*load.gate, GateCancelled);
  pending.clear();
  // Joins the loader threads; what they leave fails.
  AsyncShutdown();
}

void FakeResetLoads() {
  FakeDiscardLoads();
  manualMode = 0;
}

namespace {

// libpng reports errors by a long jump back here.
int WritePng(png_structp png, png_infop info, FILE* file, int width, int height, const png_byte* row) {
  if (setjmp(png_jmpbuf(png))) return -1;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) png_write_row(png, row);
  png_write_end(png, nullptr);
  return 0;
}

}  // namespace

int FakeWritePng(const char* path, int width, int height, uint32_t rgba) {
  if (!path || width <= 0 || height <= 0) return -1;
  std::vector<png_byte> row;
  for (int x = 0; x < width; x++) {
    for (int shift = 24; shift >= 0; shift -= 8) row.push_back(png_byte(rgba >> shift));
  }
  // Written beside the target and renamed over it, so tests running at the
  // same time in one folder never read a half-written fixture.
  std::string temporary = std::string(path) + ".part" + std::to_string(getpid());
  FILE* file = fopen(temporary.c_str(), "wb");
  if (!file) return -1;
  int result = -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png) {
    png_infop info = png_create_info_struct(png);
    if (info) result = WritePng(png, info, file, width, height, row.data());
    png_destroy_write_struct(&png, info ? &info : nullptr);
  }
  if (fclose(file) != 0) result = -1;
  if (result == 0 && rename(temporary.c_str(), path) != 0) result = -1;
  if (result != 0) remove(temporary.c_str());
  return result;
}
