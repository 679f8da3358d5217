// Replacing a whole file so that a failure at any step leaves the old one
// as it was (see platform.h): the new contents go to a file of a temporary
// name of its own beside the target, are flushed, and are renamed over the
// target; what killed writes left of such files goes first. Also the folder
// part of a byte path and the write loop that keeps on after short writes,
// which the callers share.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/platform.h"

namespace {

// 64 bits for a name: the kernel's random bits, or, when it has none to give
// at once, the clock and the process id, so a name is found either way. The
// count of names asked for is mixed in, so no two tries of one process share
// their bits.
uint64_t NameBits(void) {
  static std::atomic<uint64_t> asked{0};
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof(bits), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(bits))) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ticks = static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
    bits = ticks * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(getpid()) << 32;
  }
  return bits + ++asked * 0xD1B54A32D192ED03ull;
}

// The temporary files of this program's writes are named
// ".zumbelo-XXXXXXXX.tmp", eight letters or digits in place of the X's: a
// name of a fixed length, so that a target whose own name takes up all the
// bytes a name may have can still be replaced.
const char TemporaryPrefix[] = ".zumbelo-";
const char TemporarySuffix[] = ".tmp";
constexpr size_t PrefixBytes = sizeof(TemporaryPrefix) - 1;
constexpr size_t SuffixBytes = sizeof(TemporarySuffix) - 1;
constexpr size_t RandomBytes = 8;

bool IsTemporaryName(const char* name) {
  if (strlen(name) != PrefixBytes + RandomBytes + SuffixBytes) return false;
  if (memcmp(name, TemporaryPrefix, PrefixBytes) != 0) return false;
  if (memcmp(name + PrefixBytes + RandomBytes, TemporarySuffix, SuffixBytes) != 0) return false;
  for (size_t i = PrefixBytes; i < PrefixBytes + RandomBytes; i++) {
    char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes from the folder what writes of this program left when they were
// killed: regular files of the temporary name that belong to this user and
// that no write holds (a write in progress keeps its file locked). Links,
// folders, other users' files and other names stay. Each name is looked at
// and removed relative to the folder's descriptor, without following a
// link, so nothing outside the folder can be reached through it.
void ClearLeftovers(int dir) {
  int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return;
  }
  while (struct dirent* entry = readdir(entries)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    struct stat named;
    if (fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(named.st_mode) || named.st_uid != geteuid()) continue;
    int fd = openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened;
    if (fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlinkat(dir, entry->d_name, 0);
    }
    close(fd);
  }
  closedir(entries);
}

// A new file of a temporary name in the folder, for writing only, locked
// until it is closed so that another write's clearing passes it over. It is
// created as any new file is, with the mode 0666 less the process's umask (a
// temporary file of the C library's would keep 0600 after the rename). A
// file that another write's clearing took hold of before it was locked is
// given up for a new name; on a file system without such locks the file is
// written unlocked. The descriptor and its name, or -1 with errno set.
int CreateTemporary(int dir, std::string* name) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; attempt++) {
    uint64_t bits = NameBits();
    *name = TemporaryPrefix;
    for (size_t i = 0; i < RandomBytes; i++, bits /= 62) *name += letters[bits % 62];
    *name += TemporarySuffix;
    int fd = openat(dir, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat info;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (fstat(fd, &info) != 0 || info.st_nlink > 0) return fd;
      close(fd);
      continue;
    }
    if (errno != EWOULDBLOCK) return fd;
    unlinkat(dir, name->c_str(), 0);
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

// A folder that takes no new file, or lets none replace a file in it.
int RefusedOrFailed(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EBUSY ? FileReplaceRefused
                                                                               : FileReplaceFailed;
}

}  // namespace

int64_t FileFolderLength(const char* path) {
  const char* cut = strrchr(path, '/');
  return cut == nullptr ? 0 : cut - path + 1;
}

int FileWriteAllAt(int fd, const void* data, uint64_t size, int64_t offset) {
  const uint8_t* at = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = pwrite(fd, at, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    at += n;
    offset += n;
    size -= static_cast<uint64_t>(n);
  }
  return 0;
}

int FileReplaceWhole(const char* target, const uint8_t* data, uint64_t size, int keepMode) {
  // Every step is taken relative to one descriptor of the folder, so the
  // new file is renamed in the folder it was made in. A folder that may be
  // searched but not read is reached all the same, without a clearing.
  int64_t folderBytes = FileFolderLength(target);
  std::string folder(target, static_cast<size_t>(folderBytes));
  const char* name = target + folderBytes;
  const char* opened = folder.empty() ? "." : folder.c_str();
  int dir = open(opened, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) dir = open(opened, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return RefusedOrFailed(errno);
  ClearLeftovers(dir);
  std::string temporary;
  int fd = CreateTemporary(dir, &temporary);
  if (fd < 0) {
    int result = RefusedOrFailed(errno);
    close(dir);
    return result;
  }
  int failed = FileWriteAllAt(fd, data, size, 0) != 0;
  struct stat old;
  if (!failed && keepMode && fstatat(dir, name, &old, 0) == 0 && S_ISREG(old.st_mode)) {
    failed = fchmod(fd, old.st_mode & 0777) != 0;
  }
  if (!failed) failed = fsync(fd) != 0;
  // The file is closed, and so unlocked, only once it has its place: the
  // flush above has made its contents durable.
  int result = FileReplaced;
  if (failed) {
    result = FileReplaceFailed;
  } else if (renameat(dir, temporary.c_str(), dir, name) != 0) {
    // EBUSY: target is a mount point, as a file mapped into a container is.
    result = RefusedOrFailed(errno);
  }
  if (result != FileReplaced) unlinkat(dir, temporary.c_str(), 0);
  close(fd);
  // The rename is made durable by flushing the folder; a folder that cannot
  // be flushed still holds the complete new file.
  if (result == FileReplaced) fsync(dir);
  close(dir);
  return result;
}
