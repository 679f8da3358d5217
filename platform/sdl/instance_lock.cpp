// The one-copy lock of the SDL backend, taken by SysStart and released by
// SysEnd: advisory locks on a file named after the caption. A lock belongs
// to its open file, so it goes with the process however it ends.
//
// The places of the file follow from the user's id alone, so that every copy
// the user starts finds the same ones whatever its environment says; in
// this fixed order:
//   1. the user's runtime folder /run/user/<uid>, used as it is;
//   2. the folder .zumbelo in the user's home as the user database gives it
//      (never $HOME), made with mode 0700 when missing;
//   3. /tmp/zumbelo-<uid>, made with mode 0700 when missing.
// A place is usable when its folder and the lock file in it are the user's
// own, writable by no one else and not symbolic links; a folder or file that
// another user could have made or could write is never used (such a user
// could hold the lock and keep the game from starting).
//
// The rule: a copy tries the lock in every usable place, in that order and
// without waiting, and keeps each one it takes until it ends. It is refused
// as soon as one of them is held, letting go of those it took. Why two
// running copies always meet:
//   - No other user can make or remove the user's home folder for the game
//     (the home is the user's own), so while the home is usable every copy
//     holds the lock there. Where it is not (a home that is missing, as
//     nobody's /nonexistent, or that is not the user's), the copies meet in
//     /tmp/zumbelo-<uid> unless another user made that first, and in the
//     runtime folder while it exists.
//   - A copy started before a place appeared and one started after meet in
//     the places both found, since each holds every place it found.
//   - Two copies starting at once never both give up: a copy holds only
//     places before the one it tries, so were each refused at a place the
//     other holds, each of the two places would come before the other.
// The same file reached through two places is locked once. When no place is
// usable the game still starts, and a line on stderr says it runs without
// the lock. Only ZUMBELO_LOCK_DIR, a variable of the program's own that the
// tests set, replaces the places with the one folder it names, used as it
// is under the same checks.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_internal.h"

namespace {

std::vector<int> heldLocks;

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

// The lock file in the place's folder, opened (made with mode 0600 when
// missing) when the folder and the file are both the user's own; neither
// is reached through a symbolic link. -1 otherwise.
int OpenInPlace(const SdlLockPlace& place, uid_t user, const char* name) {
  if (!place.folder) return -1;
  if (place.make) mkdir(place.folder, 0700);
  int folder = KeepWhenOwn(open(place.folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), user);
  if (folder < 0) return -1;
  int fd = KeepWhenOwn(openat(folder, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600), user);
  close(folder);
  return fd;
}

// True when fd is the same file as one of the first count descriptors.
bool SameFileAsOneOf(int fd, const int* fds, int count) {
  struct stat info, other;
  if (fstat(fd, &info) != 0) return false;
  for (int i = 0; i < count; i++) {
    if (fds[i] >= 0 && fstat(fds[i], &other) == 0 && other.st_dev == info.st_dev &&
        other.st_ino == info.st_ino)
      return true;
  }
  return false;
}

// The game's folder in the user's home as the user database gives it, or ""
// when the user has no entry there or no absolute home.
std::string FolderInHome(uid_t user) {
  std::vector<char> buffer(1024);
  for (;;) {
    struct passwd entry, *found = nullptr;
    int error = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return "";
    std::string home = found->pw_dir;
    while (!home.empty() && home.back() == '/') home.pop_back();
    return home + "/.zumbelo";
  }
}

}  // namespace

int SdlLockInPlaces(uid_t user, const SdlLockPlace* places, int count, const char* name, int* fds) {
  int held = 0;
  for (int i = 0; i < count; i++) fds[i] = -1;
  for (int i = 0; i < count; i++) {
    int fd = OpenInPlace(places[i], user, name);
    if (fd < 0) continue;
    if (SameFileAsOneOf(fd, fds, i)) {
      close(fd);
      continue;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fds[i] = fd;
      held++;
      continue;
    }
    // A place whose file takes no lock at all is passed over; one held by
    // another copy refuses this one.
    int refused = errno == EWOULDBLOCK;
    close(fd);
    if (!refused) continue;
    for (int j = 0; j < i; j++) {
      if (fds[j] >= 0) close(fds[j]);
      fds[j] = -1;
    }
    return -1;
  }
  return held;
}

int SdlAcquireInstanceLock(const std::string& caption) {
  std::string name = LockFileName(caption);
  uid_t user = geteuid();
  const char* moved = getenv("ZUMBELO_LOCK_DIR");
  std::string runtime, home, temp;
  std::vector<SdlLockPlace> places;
  if (moved && moved[0]) {
    places = {{moved, 0}};
  } else {
    runtime = "/run/user/" + std::to_string(user);
    home = FolderInHome(user);
    temp = "/tmp/zumbelo-" + std::to_string(user);
    places = {{runtime.c_str(), 0}, {home.empty() ? nullptr : home.c_str(), 1}, {temp.c_str(), 1}};
  }
  std::vector<int> fds(places.size(), -1);
  int held = SdlLockInPlaces(user, places.data(), int(places.size()), name.c_str(), fds.data());
  if (held < 0) return -1;
  if (held == 0) {
    fprintf(stderr, "Zumbelo: the one-copy lock could be taken nowhere; this copy runs without it\n");
    fflush(stderr);
  }
  for (int fd : fds) {
    if (fd >= 0) heldLocks.push_back(fd);
  }
  return 0;
}

void SdlReleaseInstanceLock(void) {
  for (int fd : heldLocks) {
    flock(fd, LOCK_UN);
    close(fd);
  }
  heldLocks.clear();
}
