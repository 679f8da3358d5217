// Disk finds: the entries of a folder whose names match the last component
// of a pattern ('*' any run, '?' any one character; the folder part is taken
// as it is). "." and ".." are not reported.
#include <dirent.h>
#include <sys/stat.h>

#include "platform/core/private.h"

namespace {

struct DiskFind {
  DIR* dir;
  std::string folder;   // with a trailing '/', or empty for the current one
  std::u16string mask;  // the last component of the pattern
};

bool Matches(const char16_t* mask, const char16_t* name) {
  if (*mask == 0) return *name == 0;
  if (*mask == u'*') {
    for (const char16_t* rest = name;; rest++) {
      if (Matches(mask + 1, rest)) return true;
      if (*rest == 0) return false;
    }
  }
  if (*name == 0) return false;
  if (*mask != u'?' && *mask != *name) return false;
  return Matches(mask + 1, name + 1);
}

void StampOf(const struct timespec& when, LocalDateTime* out) {
  uint64_t stamp = (uint64_t(when.tv_sec) + 11644473600u) * 10000000u + uint64_t(when.tv_nsec) / 100u;
  TimeFileStampToLocal(stamp, out);
}

// Advances to the next matching entry and describes it; 0 or -1.
int Next(DiskFind* find, FindInfo* info) {
  while (struct dirent* entry = readdir(find->dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::u16string wide = PathToWide(name.c_str());
    if (!Matches(find->mask.c_str(), wide.c_str())) continue;
    if (info) {
      MemFill(info, 0, sizeof(FindInfo));
      size_t units = wide.size() < 259 ? wide.size() : 259;
      MemCopy(info->name, wide.data(), units * 2);
      struct stat status;
      if (stat((find->folder + name).c_str(), &status) == 0) {
        info->isDirectory = S_ISDIR(status.st_mode) ? 1 : 0;
        info->size = S_ISDIR(status.st_mode) ? 0 : int64_t(status.st_size);
        StampOf(status.st_ctim, &info->created);
        StampOf(status.st_mtim, &info->written);
      }
    }
    return 0;
  }
  return -1;
}

}  // namespace

intptr_t FilePlainFindFirst(const char16_t* pattern, FindInfo* info) {
  if (!pattern) return -1;
  std::u16string whole = pattern;
  size_t cut = whole.find_last_of(u"/\\");
  auto* find =
      new DiskFind{nullptr, std::string(), cut == std::u16string::npos ? whole : whole.substr(cut + 1)};
  if (cut != std::u16string::npos) {
    std::u16string folder = whole.substr(0, cut + 1);
    for (char16_t& c : folder) {
      if (c == u'\\') c = u'/';
    }
    if (!PathToNarrow(folder.c_str(), &find->folder)) {
      delete find;
      return -1;
    }
  }
  find->dir = opendir(find->folder.empty() ? "." : find->folder.c_str());
  if (!find->dir || Next(find, info) != 0) {
    if (find->dir) closedir(find->dir);
    delete find;
    return -1;
  }
  return reinterpret_cast<intptr_t>(find);
}

int FilePlainFindNext(intptr_t handle, FindInfo* info) {
  if (handle == -1 || handle == 0) return -1;
  return Next(reinterpret_cast<DiskFind*>(handle), info);
}

int FilePlainFindClose(intptr_t handle) {
  if (handle == -1 || handle == 0) return -1;
  auto* find = reinterpret_cast<DiskFind*>(handle);
  closedir(find->dir);
  delete find;
  return 0;
}
