// What the platform core offers its two backends (platform/sdl and
// platform/fake) and nothing else: the handle table, decoded images, and the
// background-loading pool. The game and the archive layer never include it.
//
// Handle table: one fixed table for every kind of library handle. A handle
// value carries its kind in bits 24..27 and its slot index in bits 0..23, so
// a handle of the wrong kind or a stale slot is refused. Each slot also holds
// the load state that AsyncHandleState answers.
//
// Background loading: a load issued while AsyncIsEnabled() runs `work` on a
// pool of worker threads (reading and decoding, no renderer calls) and later
// `finish` on the game thread (texture upload and the like), from
// AsyncPoll(), which AsyncPendingCount and AsyncHandleState call. A load
// issued while background loading is off runs both at once on the caller's
// thread.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/platform.h"

enum HandleKind {
  HandleKindNone = 0,
  HandleKindImage = 1,
  HandleKindSound = 2,
  HandleKindFont = 3,
  HandleKindFile = 4,
};

enum HandleState {
  HandleReady = 0,
  HandleLoading = 1,
  HandleFailed = -1,
};

// A new handle of kind for object (may be null while loading), in the given
// state; -1 when the table is full. File handles are never 0 or -1.
int HandleCreate(int kind, void* object, int state);
// The object of a handle of that kind, or null (invalid, wrong kind, freed).
void* HandleObject(int handle, int kind);
void HandleSetObject(int handle, void* object);
// The kind of a live handle, or HandleKindNone.
int HandleKindOf(int handle);
int HandleGetState(int handle);
void HandleSetState(int handle, int state);
// Frees the slot only; the caller has released the object.
void HandleRelease(int handle);
// Deleters: DeleteHandle and HandleDeleteAll call the one registered for the
// kind with the handle and its object, then free the slot.
typedef void (*HandleDeleter)(int handle, void* object);
void HandleSetDeleter(int kind, HandleDeleter deleter);
// Deletes every live handle of a kind (GfxDeleteAllImages and the like).
void HandleDeleteAll(int kind);

// Decoded image: 8-bit RGBA, rows top to bottom, no padding.
struct DecodedImage {
  int width;
  int height;
  uint8_t* pixels;  // MemAlloc'd, width * height * 4 bytes
};
// Decodes PNG bytes; 0, or -1 for anything that is not a whole, valid PNG.
// Never crashes on damaged input.
int PngDecode(const uint8_t* data, int64_t size, DecodedImage* out);
void DecodedImageFree(DecodedImage* image);

// A background load. work runs on a worker thread and answers 0 or -1;
// finish runs on the game thread after a successful work and answers the
// object for the handle, or null for failure; discard releases ctx when the
// load failed or the handle is gone.
struct AsyncJob {
  int (*work)(void* ctx);
  void* (*finish)(void* ctx);
  void (*discard)(void* ctx);
  void* ctx;
};
// Issues a load for a handle created in HandleLoading: in the background
// while AsyncIsEnabled(), else at once. On completion the handle gets its
// object and HandleReady, or HandleFailed.
void AsyncSubmit(int handle, AsyncJob job);
// Game thread: finishes completed background loads.
void AsyncPoll(void);
// Bounds the game thread's finishing of loads: in each window of a frame's
// length at most this many milliseconds of it, though always one load, so
// that a burst of finished loads (the loading screen's textures) spreads
// over frames. 0, the start, sets no bound.
void AsyncSetFinishBudget(double milliseconds);
// Game thread: other work that is to spread over frames as the finishing
// of loads does (the text cache's uploads of warmed texts), in the same
// budget. piece is called while the budget has time left, each call doing
// one piece and answering 1, or 0 when there is nothing more to do.
void AsyncFinishAlike(int (*piece)(void* ctx), void* ctx);
// Stops and joins the workers; queued loads are discarded. SysEnd calls it.
void AsyncShutdown(void);

// The data registered for a resource number with SysSetResource; 0, or -1
// when none is registered. The data stays valid until it is replaced.
int ResourceGet(int resourceId, const uint8_t** data, int64_t* size);

// UTF-16 text (units code units, or up to the terminator when negative) as
// UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, int64_t units);

// SysStart and SysEnd of both backends call these to start and end the file
// layer installed with SysSetFileLayer (saving and restoring the current
// directory through the file-access table).
int PlatformStartFileLayer(void);
void PlatformEndFileLayer(void);
