// The program's resources: data the program carries with it (the window
// icon), registered by number at start-up and looked up by the backends.
// A small fixed table; registering a number again replaces its data.
#include <stdint.h>

#include "platform/core/internal.h"
#include "platform/platform.h"

namespace {

constexpr int MaxResources = 8;

struct Resource {
  int id;
  uint8_t* data;  // MemAlloc'd copy, null for a free entry
  int64_t size;
};

Resource resources[MaxResources];

}  // namespace

int SysSetResource(int resourceId, const uint8_t* data, int64_t size) {
  if (!data || size <= 0) return -1;
  Resource* slot = nullptr;
  for (Resource& r : resources) {
    if (r.data && r.id == resourceId) slot = &r;
  }
  for (Resource& r : resources) {
    if (!slot && !r.data) slot = &r;
  }
  if (!slot) return -1;
  uint8_t* copy = static_cast<uint8_t*>(MemAlloc(static_cast<uint64_t>(size)));
  if (!copy) return -1;
  MemCopy(copy, data, static_cast<uint64_t>(size));
  MemFree(slot->data);
  *slot = {resourceId, copy, size};
  return 0;
}

int ResourceGet(int resourceId, const uint8_t** data, int64_t* size) {
  for (const Resource& r : resources) {
    if (r.data && r.id == resourceId) {
      *data = r.data;
      *size = r.size;
      return 0;
    }
  }
  return -1;
}
