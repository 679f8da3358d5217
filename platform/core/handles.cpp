// The handle table: one fixed table for every library handle (images,
// sounds, fonts, open files). A handle value carries a generation in bits
// 28..30, its kind in bits 24..27 and its slot index in bits 0..23, so a
// handle of the wrong kind or of a slot freed since is refused. Every
// operation runs under one lock, so loads may be issued from several threads;
// deleters run outside it.
#include <vector>

#include "platform/core/private.h"

namespace {

constexpr int SlotCount = 1 << 16;
constexpr int KindShift = 24;
constexpr int GenerationShift = 28;

struct Slot {
  int32_t handle;  // the live handle value, 0 when free
  int32_t kind;
  int32_t state;
  int32_t busy;  // being deleted: reserved, no longer answered
  void* object;
};

Slot slots[SlotCount];
uint8_t generations[SlotCount];
int cursor = 0;
HandleDeleter deleters[16];
Lock tableLock = LOCK_STATIC_INIT;

// The slot of a live handle, or null. Called under the lock.
Slot* Find(int handle) {
  if (handle <= 0) return nullptr;
  int index = handle & 0xFFFFFF;
  if (index >= SlotCount) return nullptr;
  Slot* slot = &slots[index];
  if (slot->handle != handle || slot->busy) return nullptr;
  return slot;
}

}  // namespace

int HandleCreate(int kind, void* object, int state) {
  if (kind <= HandleKindNone || kind > 15) return -1;
  LockEnter(&tableLock);
  int result = -1;
  for (int n = 0; n < SlotCount; n++) {
    int index = (cursor + n) % SlotCount;
    Slot* slot = &slots[index];
    if (slot->handle != 0) continue;
    uint8_t generation = uint8_t((generations[index] + 1) & 7);
    generations[index] = generation;
    result = int(uint32_t(generation) << GenerationShift | uint32_t(kind) << KindShift | uint32_t(index));
    *slot = {result, kind, state, 0, object};
    cursor = (index + 1) % SlotCount;
    break;
  }
  LockLeave(&tableLock);
  return result;
}

void* HandleObject(int handle, int kind) {
  LockEnter(&tableLock);
  Slot* slot = Find(handle);
  void* object = slot && slot->kind == kind ? slot->object : nullptr;
  LockLeave(&tableLock);
  return object;
}

void HandleSetObject(int handle, void* object) {
  LockEnter(&tableLock);
  if (Slot* slot = Find(handle)) slot->object = object;
  LockLeave(&tableLock);
}

int HandleKindOf(int handle) {
  LockEnter(&tableLock);
  Slot* slot = Find(handle);
  int kind = slot ? slot->kind : HandleKindNone;
  LockLeave(&tableLock);
  return kind;
}

int HandleGetState(int handle) {
  LockEnter(&tableLock);
  Slot* slot = Find(handle);
  int state = slot ? slot->state : HandleFailed;
  LockLeave(&tableLock);
  return state;
}

void HandleSetState(int handle, int state) {
  LockEnter(&tableLock);
  if (Slot* slot = Find(handle)) slot->state = state;
  LockLeave(&tableLock);
}

void HandleRelease(int handle) {
  LockEnter(&tableLock);
  Slot* slot = Find(handle);
  if (slot) *slot = {};
  LockLeave(&tableLock);
  if (slot) AsyncHandleGone(handle);
}

void HandleFinishLoad(int handle, void* object) {
  LockEnter(&tableLock);
  Slot* slot = Find(handle);
  HandleDeleter deleter = nullptr;
  if (slot) {
    slot->object = object;
    slot->state = object ? HandleReady : HandleFailed;
  } else {
    deleter = deleters[(handle >> KindShift) & 15];
  }
  LockLeave(&tableLock);
  if (!slot && object && deleter) deleter(handle, object);
}

void HandleSetDeleter(int kind, HandleDeleter deleter) {
  if (kind <= HandleKindNone || kind > 15) return;
  LockEnter(&tableLock);
  deleters[kind] = deleter;
  LockLeave(&tableLock);
}

int DeleteHandle(int handle) {
  LockEnter(&tableLock);
  Slot* slot = Find(handle);
  if (!slot) {
    LockLeave(&tableLock);
    return -1;
  }
  // Reserve the slot while the deleter runs, so a second delete of the same
  // handle fails and the slot is not handed out again yet.
  slot->busy = 1;
  void* object = slot->object;
  HandleDeleter deleter = deleters[slot->kind];
  LockLeave(&tableLock);
  AsyncHandleGone(handle);
  if (deleter) deleter(handle, object);
  LockEnter(&tableLock);
  *slot = {};
  LockLeave(&tableLock);
  return 0;
}

void HandleDeleteAll(int kind) {
  if (kind <= HandleKindNone || kind > 15) return;
  std::vector<int> doomed;
  LockEnter(&tableLock);
  for (const Slot& slot : slots) {
    if (slot.handle != 0 && slot.kind == kind && !slot.busy) doomed.push_back(slot.handle);
  }
  LockLeave(&tableLock);
  for (int handle : doomed) DeleteHandle(handle);
}
