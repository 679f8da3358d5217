// Plain files: an open regular file with its position, size and end flag,
// the record the archive layer reads through. The file-access module opens
// and reads it (so only a regular file is accepted, and the open never
// blocks on another kind). It also tells whether an open file, and the name
// it was opened by, are ones that no other user can have written, and
// whether the file really lies in a given folder, and opens a second file on
// an open one.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/core/private.h"
#include "platform/file_access.h"

namespace {

// True when gid is the private group of the user owner: the group named as
// the user, the user's own primary group, with no other member listed. Only
// the owner is in such a group, so its write permission gives no one else a
// way in (a umask of 002 leaves the user's files group-writable).
bool IsPrivateGroup(uid_t owner, gid_t gid) {
  std::vector<char> buffer(16384);
  for (;;) {
    struct passwd user, *foundUser = nullptr;
    struct group group, *foundGroup = nullptr;
    int failed = getpwuid_r(owner, &user, buffer.data(), buffer.size(), &foundUser);
    if (failed == 0 && foundUser) {
      if (user.pw_gid != gid) return false;
      // The user's name is kept: the group's lookup reuses the buffer.
      std::string name = user.pw_name;
      failed = getgrgid_r(gid, &group, buffer.data(), buffer.size(), &foundGroup);
      if (failed == 0) {
        return foundGroup && name == foundGroup->gr_name &&
               (!foundGroup->gr_mem[0] || (name == foundGroup->gr_mem[0] && !foundGroup->gr_mem[1]));
      }
    }
    if (failed != ERANGE || buffer.size() >= (1u << 22)) return false;
    buffer.resize(buffer.size() * 4);
  }
}

}  // namespace

int FilePlainOpen(PlainFile* file, const char16_t* path, int cache) {
  (void)cache;
  if (!file) return -1;
  // A failed open leaves no descriptor for a later close to release.
  file->fd = -1;
  DiskFile disk;
  if (FileOpenRegular(&disk, path, FileReading) != FileOpened) return -1;
  file->atEnd = 0;
  file->position = 0;
  file->size = disk.size;
  file->fd = disk.descriptor;
  return 0;
}

uint64_t FilePlainRead(void* dst, uint64_t itemSize, uint64_t count, PlainFile* file) {
  if (!file || !dst || itemSize == 0 || count == 0) return 0;
  int64_t left = file->size - file->position;
  uint64_t items = left > 0 ? uint64_t(left) / itemSize : 0;
  if (items > count) items = count;
  if (items == 0) {
    file->atEnd = 1;
    return 0;
  }
  int64_t got = FileReadAllAt(file->fd, dst, items * itemSize, file->position);
  // A file cut short since the open yields the whole items that were there.
  items = got > 0 ? uint64_t(got) / itemSize : 0;
  file->position += int64_t(items * itemSize);
  if (items == 0) file->atEnd = 1;
  return items;
}

int FilePlainSeek(PlainFile* file, int64_t offset, int origin) {
  if (!file) return -1;
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = file->position;
      break;
    case 2:
      base = file->size;
      break;
    default:
      return -1;
  }
  int64_t position;
  if (__builtin_add_overflow(base, offset, &position)) position = offset < 0 ? 0 : file->size;
  if (position < 0) position = 0;
  if (position > file->size) position = file->size;
  file->position = position;
  file->atEnd = 0;
  return 0;
}

int64_t FilePlainTell(PlainFile* file) {
  return file ? file->position : -1;
}

int FilePlainClose(PlainFile* file) {
  if (!file) return -1;
  if (file->fd >= 0) close(file->fd);
  MemFree(file);
  return 0;
}

int FilePlainTrusted(const PlainFile* file, const char16_t* path) {
  struct stat info;
  if (!file || file->fd < 0 || fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  if (info.st_uid != geteuid() && info.st_uid != 0) return 0;
  if (info.st_mode & S_IWOTH) return 0;
  if ((info.st_mode & S_IWGRP) && !IsPrivateGroup(info.st_uid, info.st_gid)) return 0;
  // The name, looked at after the open: a link must be the user's or root's;
  // anything else must be the file that was opened, so a name swapped for a
  // stranger's link since the open is refused too.
  std::string name;
  struct stat named;
  if (!path || !PathToNarrow(path, &name) || lstat(name.c_str(), &named) != 0) return 0;
  if (S_ISLNK(named.st_mode)) return named.st_uid == geteuid() || named.st_uid == 0;
  return named.st_dev == info.st_dev && named.st_ino == info.st_ino;
}

int FilePlainWithin(const PlainFile* file, const char16_t* path, const char16_t* folder) {
  struct stat info;
  std::string name, within;
  if (!file || file->fd < 0 || fstat(file->fd, &info) != 0) return 0;
  if (!path || !folder || !PathToNarrow(path, &name) || !PathToNarrow(folder, &within)) return 0;
  while (within.size() > 1 && within.back() == '/') within.pop_back();
  if (within[0] != '/') return 0;
  // Every link on the path resolved: the resolving reads links and looks at
  // names, and never opens one, so a FIFO on the way cannot hold it up. The
  // answer counts only while it names the very file that is open, so a name
  // swapped since the open is judged as lying nowhere.
  char* resolved = realpath(name.c_str(), nullptr);
  if (!resolved) return 0;
  std::string real = resolved;
  free(resolved);
  struct stat named;
  if (stat(real.c_str(), &named) != 0 || named.st_dev != info.st_dev || named.st_ino != info.st_ino) return 0;
  // In the folder or one below it: the folder's path and a separator begin
  // the file's (the root's own path is its separator).
  if (within == "/") return 1;
  within += '/';
  return real.compare(0, within.size(), within) == 0;
}

int FilePlainDuplicate(const PlainFile* from, PlainFile* to) {
  if (!to) return -1;
  to->fd = -1;
  if (!from || from->fd < 0) return -1;
  // The two share one open file description; that is safe because reads go
  // through pread at each file's own position and never move the shared one.
  int fd = fcntl(from->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return -1;
  to->atEnd = 0;
  to->position = 0;
  to->size = from->size;
  to->background = 0;
  to->fd = fd;
  return 0;
}
