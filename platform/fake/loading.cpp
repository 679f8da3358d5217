// The fake's image and sound loading. Files are read through the real file
// reader (FileLoadWhole) and PNGs really decoded, so missing, empty and
// damaged files fail as they do in the game; only the size and path of an
// image are kept. Background loads never use worker threads here: in the
// automatic mode a load completes while it is issued, in the manual mode it
// waits in a queue until a test completes it, oldest first. Either way the
// handle is answered at once and its state tells loading, ready or failed,
// so the game's loading screen runs frame by frame, the same on every run.
#include <png.h>
#include <stdio.h>

#include <deque>
#include <vector>

#include "platform/fake/fake_internal.h"

namespace {

struct PendingLoad {
  int handle;
  int kind;
  std::u16string path;
};

std::deque<PendingLoad> pending;
int manualMode = 0;

void Forget(int handle) {
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->handle == handle) {
      pending.erase(it);
      return;
    }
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

void Complete(const PendingLoad& load) {
  void* object = LoadObject(load.handle, load.kind, load.path);
  HandleSetObject(load.handle, object);
  HandleSetState(load.handle, object ? HandleReady : HandleFailed);
}

int Load(const char16_t* path, int kind) {
  FakeEnsureDeleters();
  std::u16string name = FakeText(path);
  if (!AsyncIsEnabled()) {
    int handle = HandleCreate(kind, nullptr, HandleLoading);
    if (handle == -1) return -1;
    void* object = LoadObject(handle, kind, name);
    if (!object) {
      HandleRelease(handle);
      return -1;
    }
    HandleSetObject(handle, object);
    HandleSetState(handle, HandleReady);
    return handle;
  }
  int handle = HandleCreate(kind, nullptr, HandleLoading);
  if (handle == -1) return -1;
  PendingLoad load{handle, kind, name};
  if (manualMode) {
    pending.push_back(std::move(load));
  } else {
    Complete(load);
  }
  return handle;
}

}  // namespace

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
  Complete(load);
  return 0;
}

void FakeAsyncCompleteAll() {
  while (FakeAsyncCompleteNext() == 0) {
  }
}

void FakeDiscardLoads() {
  for (const PendingLoad& load : pending) HandleSetState(load.handle, HandleFailed);
  pending.clear();
}

void FakeResetLoads() {
  pending.clear();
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
  FILE* file = fopen(path, "wb");
  if (!file) return -1;
  int result = -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png) {
    png_infop info = png_create_info_struct(png);
    if (info) result = WritePng(png, info, file, width, height, row.data());
    png_destroy_write_struct(&png, info ? &info : nullptr);
  }
  if (fclose(file) != 0) result = -1;
  return result;
}
