// The archive manager and the router (see manager.h).
#include "archive/manager.h"

#include "archive/settings.h"

constinit ArchiveManagerRecord ArchiveManager = {
    .initialised = 0,
    .lock = LOCK_STATIC_INIT,
    .keepPathCase = 1,
    .slots = {},
    .handles = {},
    .plainFirst = 0,
    .archiveCount = 0,
    .handleCount = 0,
    .cacheSlot = 0,
    .cachePath = {},
    .cachePrefixBytes = 0,
};

namespace {

int SamePath(const char16_t* a, const char16_t* b) {
  return ArchiveManager.keepPathCase ? StrCompare(WideEncoding, a, b) == 0
                                     : StrCompareNoCase(WideEncoding, a, b) == 0;
}

// 1 when the first units of a equal those of b, code unit for code unit (a
// shorter a differs at its terminator).
int SamePrefix(const char16_t* a, const char16_t* b, int64_t units) {
  for (int64_t i = 0; i < units; i++) {
    if (a[i] != b[i]) return 0;
  }
  return 1;
}

// The candidate for the directory a[0 .. prefixUnits): the prefix, ".", the
// extension. 0, or -1 when it does not fit (such a name is never tried: a
// cut candidate could name another file).
int BuildCandidate(const char16_t* a, int64_t prefixUnits, char16_t* candidate) {
  const char16_t* extension = ArchiveExtension.length != 0  ? ArchiveExtension.text
                              : ArchiveManager.keepPathCase ? u"arc"
                                                            : u"ARC";
  int64_t extensionUnits = StrLength(WideEncoding, extension) / 2;
  if (prefixUnits + 1 + extensionUnits + 1 > RouterPathUnits) return -1;
  MemCopy(candidate, a, uint64_t(prefixUnits) * 2);
  candidate[prefixUnits] = u'.';
  MemCopy(candidate + prefixUnits + 1, extension, uint64_t(extensionUnits) * 2);
  candidate[prefixUnits + 1 + extensionUnits] = 0;
  return 0;
}

// Closes the archive of a used slot and frees it.
void CloseSlot(int index) {
  ArchiveSlot* slot = ArchiveManager.slots[index];
  CloseArchive(&slot->archive);
  MemFree(slot);
  ArchiveManager.slots[index] = nullptr;
  ArchiveManager.archiveCount--;
}

}  // namespace

int InitArchiveManager(void) {
  // The lock is static: nothing to create, so two first callers at once
  // only meet at the lock.
  LockEnter(&ArchiveManager.lock);
  int result = -1;
  if (!ArchiveManager.initialised) {
    ArchiveManager.initialised = 1;
    result = 0;
  }
  LockLeave(&ArchiveManager.lock);
  return result;
}

int AcquireArchive(const char16_t* path, int hint) {
  if (path == nullptr) return -1;
  LockEnter(&ArchiveManager.lock);
  int result = -1;
  if (hint >= 0 && hint < ArchiveSlotCount && ArchiveManager.slots[hint] != nullptr &&
      StrCompare(WideEncoding, ArchiveManager.slots[hint]->path, path) == 0) {
    ArchiveManager.slots[hint]->refCount++;
    result = hint;
  } else {
    int freeSlot = -1;
    int seen = 0;
    for (int i = 0; i < ArchiveSlotCount && seen < ArchiveManager.archiveCount; i++) {
      ArchiveSlot* slot = ArchiveManager.slots[i];
      if (slot == nullptr) {
        freeSlot = i;
        continue;
      }
      seen++;
      if (SamePath(slot->path, path)) {
        slot->refCount++;
        result = i;
        break;
      }
    }
    if (result < 0) {
      int full = 0;
      if (ArchiveManager.archiveCount >= ArchiveSlotCount) {
        int before = ArchiveManager.archiveCount;
        CloseIdleArchives(0);
        full = ArchiveManager.archiveCount == before;
        freeSlot = -1;
      }
      if (!full) {
        if (freeSlot < 0) {
          for (int i = 0; i < ArchiveSlotCount; i++) {
            if (ArchiveManager.slots[i] == nullptr) {
              freeSlot = i;
              break;
            }
          }
        }
        auto* slot = static_cast<ArchiveSlot*>(MemAlloc(sizeof(ArchiveSlot)));
        if (freeSlot >= 0 && slot != nullptr) {
          MemFill(slot, 0, sizeof(ArchiveSlot));
          const char* key = ArchiveKeyString.given == 1 ? ArchiveKeyString.text : nullptr;
          // An archive that really lies in the game's folder or below it
          // is as much the game's as the program beside it, whoever owns it
          // and whatever its mode (an install unpacked by another user, a
          // partition mounted with open permissions). Anywhere else, above
          // the game or behind a link that leads out of its folder, anyone
          // could leave one named after a folder on the way: only one that
          // no other user can have written is used, and any other is passed
          // over as if absent, refused before any of it is read, since a
          // refused file is not kept and each later walk below it meets it
          // again. The folder saved at the start is the working directory
          // as the system reports it, every link on it resolved.
          char16_t folder[RouterPathUnits];
          const char16_t* own = FileGetStartDir(folder, sizeof folder) == 0 ? folder : nullptr;
          int opened = OpenTrustedArchiveFile(&slot->archive, path, key, own);
          if (opened >= 0) {
            slot->refCount = 1;
            StrCopyBounded(WideEncoding, slot->path, sizeof slot->path, path);
            ArchiveManager.slots[freeSlot] = slot;
            ArchiveManager.archiveCount++;
            result = freeSlot;
            slot = nullptr;
          }
        }
        MemFree(slot);
      }
    }
  }
  LockLeave(&ArchiveManager.lock);
  return result;
}

int ReleaseArchive(int slot) {
  if (slot < 0 || slot >= ArchiveSlotCount) return -1;
  LockEnter(&ArchiveManager.lock);
  int result = -1;
  ArchiveSlot* record = ArchiveManager.slots[slot];
  if (record != nullptr && record->refCount > 0) {
    record->refCount--;
    result = 0;
  }
  LockLeave(&ArchiveManager.lock);
  return result;
}

void CloseIdleArchives(int all) {
  LockEnter(&ArchiveManager.lock);
  int count = ArchiveManager.archiveCount;
  int visited = 0;
  for (int i = 0; i < ArchiveSlotCount && visited < count; i++) {
    ArchiveSlot* slot = ArchiveManager.slots[i];
    if (slot == nullptr) continue;
    visited++;
    if (all || slot->refCount <= 0) CloseSlot(i);
  }
  LockLeave(&ArchiveManager.lock);
}

int LocateArchive(const char16_t* path, int* slot, void* name) {
  if (path == nullptr || slot == nullptr) return -1;
  // The absolute path (a path too long for the bounds is turned away here,
  // and the plain file is tried with the caller's path instead), and its
  // upper-cased copy, which gives the name inside. Only '/' separates its
  // directories: a backslash left in it is a byte of a folder's name.
  char16_t absolute[RouterPathUnits];
  char16_t upper[RouterPathUnits];
  if (FileFullPath(path, absolute, sizeof absolute) != 0) return -1;
  MemCopy(upper, absolute, sizeof absolute);
  StrUpperAscii(WideEncoding, upper);
  const char16_t* walked = ArchiveManager.keepPathCase ? absolute : upper;

  LockEnter(&ArchiveManager.lock);
  int found = -1;
  int64_t insideAt = 0;  // units: where the name inside begins
  int64_t cachedUnits = ArchiveManager.cachePrefixBytes / 2;
  if (cachedUnits > 0 && SamePrefix(walked, ArchiveManager.cachePath, cachedUnits) &&
      walked[cachedUnits] == u'/') {
    // Under the cached archive's directory: no walk, and no fallback to one.
    found = AcquireArchive(ArchiveManager.cachePath, ArchiveManager.cacheSlot);
    insideAt = cachedUnits + 1;
  } else {
    char16_t candidate[RouterPathUnits];
    int64_t i = 0;
    // The root is never a candidate; the walk starts below it.
    while (walked[i] == u'/') i++;
    int64_t nameUnits = 0;
    for (; walked[i] != 0; i++) {
      if (walked[i] != u'/') {
        nameUnits++;
        continue;
      }
      if (nameUnits == 0) break;  // an empty directory name
      if (BuildCandidate(walked, i, candidate) == 0) {
        found = AcquireArchive(candidate, -1);
        if (found >= 0) {
          StrCopyBounded(WideEncoding, ArchiveManager.cachePath, sizeof ArchiveManager.cachePath, candidate);
          ArchiveManager.cachePrefixBytes = int32_t(i * 2);
          ArchiveManager.cacheSlot = found;
          insideAt = i + 1;
          break;
        }
      }
      nameUnits = 0;
    }
  }
  // A name inside that the archive's code page cannot hold whole (a
  // character dropped, or cut to fit) could name another entry: the plain
  // file is opened instead.
  if (found >= 0 && name != nullptr &&
      StrConvertWhole(upper + insideAt, -1, WideEncoding, name, InsideNameBytes,
                      ArchiveManager.slots[found]->archive.codePage) < 0) {
    ReleaseArchive(found);
    found = -1;
  }
  if (found >= 0) *slot = found;
  LockLeave(&ArchiveManager.lock);
  return found >= 0 ? 0 : -1;
}
