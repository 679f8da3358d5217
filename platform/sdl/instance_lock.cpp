// The one-copy lock of the SDL backend, taken by SysStart and released by
// SysEnd: an advisory lock on a file named after the caption. The lock
// belongs to the open file, so it goes with the process however it ends.
//
// Where the file lives follows from the user's id alone, so that every copy
// the user starts meets the same file whatever its environment says: the
// user's runtime folder /run/user/<uid>, else /tmp/zumbelo-<uid>, made for
// the purpose. A folder or lock file that another user could have made or
// could write is never used (such a user could hold the lock and keep the
// game from starting); with no usable place the game runs without the lock.
// Only ZUMBELO_LOCK_DIR, a variable of the program's own that the tests set,
// moves the folder, under the same checks.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_internal.h"

namespace {

int instanceFd = -1;

std::string LockFileName(const std::string& caption) {
  std::string name;
  for (unsigned char c : caption) {
    int plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_' || c == '.' || c >= 0x80;
    name += plain ? char(c) : '_';
  }
  if (name.empty() || name[0] == '.') name = "_" + name;
  return name + ".lock";
}

// Keeps an open file or folder when it is the user's own and no one else can
// write it; else closes it. The descriptor, or -1.
int KeepWhenOwn(int fd, uid_t user) {
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_uid != user || (info.st_mode & (S_IWGRP | S_IWOTH))) {
    close(fd);
    return -1;
  }
  return fd;
}

// The lock file in the folder at path, opened (made with mode 0600 when
// missing) when the folder and the file are both the user's own; neither
// is reached through a symbolic link. -1 otherwise.
int OpenInFolder(const char* path, uid_t user, const char* name) {
  int folder = KeepWhenOwn(open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), user);
  if (folder < 0) return -1;
  int fd = KeepWhenOwn(openat(folder, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600), user);
  close(folder);
  return fd;
}

}  // namespace

int SdlOpenLockFile(uid_t user, const char* runtime, const char* temp, const char* name) {
  int fd = runtime ? OpenInFolder(runtime, user, name) : -1;
  if (fd < 0 && temp) {
    mkdir(temp, 0700);
    fd = OpenInFolder(temp, user, name);
  }
  return fd;
}

int SdlAcquireInstanceLock(const std::string& caption) {
  std::string name = LockFileName(caption);
  uid_t user = geteuid();
  const char* moved = getenv("ZUMBELO_LOCK_DIR");
  int fd = -1;
  if (moved && moved[0]) {
    fd = SdlOpenLockFile(user, moved, nullptr, name.c_str());
  } else {
    std::string runtime = "/run/user/" + std::to_string(user), temp = "/tmp/zumbelo-" + std::to_string(user);
    fd = SdlOpenLockFile(user, runtime.c_str(), temp.c_str(), name.c_str());
  }
  // No usable place (no folder, none of the user's own, a file of another
  // user's or a link in the file's place) must not keep the game from
  // starting: it then runs without the lock.
  if (fd < 0) return 0;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int refused = errno == EWOULDBLOCK;
    close(fd);
    return refused ? -1 : 0;
  }
  instanceFd = fd;
  return 0;
}

void SdlReleaseInstanceLock(void) {
  if (instanceFd < 0) return;
  flock(instanceFd, LOCK_UN);
  close(instanceFd);
  instanceFd = -1;
}
