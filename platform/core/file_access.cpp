// File access on disk: the one module through which the game, the platform's
// plain files and the tools open an existing file, create a new one and
// replace one whole. Its calls are declared in platform.h, by paths in the
// platform's UTF-16 form, and in platform/file_access.h, by a folder's
// descriptor and a name in bytes, for the core and the tools that walk
// folders by descriptor. Whatever fails leaves the system's reason in errno.
//
// Opening. Only a regular file is opened, and an open never blocks on any
// other kind. The name is looked at first, and a folder, FIFO, device or
// socket is refused without being opened at all (opening a device may act on
// it, and a FIFO waits for its other end). The open itself asks not to
// block, in case another kind of file has taken the name since the look;
// what it opened is looked at again and refused unless it is a regular file,
// and only then is the file set to block as files do. A link is followed,
// unless the caller asks for none: a link is then refused (ELOOP) as if it
// were another kind of file.
//
// Creating. A new file is created exclusively, so that nothing already of
// that name, a link above all, is opened or written through, and with the
// mode 0666 less the process's umask, as any new file is.
//
// Replacing whole. A file that a program keeps (a save file, a packed
// archive) is never written where it stands while its folder takes new
// files: its new contents go to a temporary file created beside it, are
// flushed to disk and renamed over it, and then the folder is flushed, so
// that a write that fails or is killed at any step leaves the old file as
// it was. A name held by anything but a regular file (or a link to one) is
// never replaced: a folder, a FIFO, a device or a socket there is refused
// before anything is written, and looked at again just before the rename,
// as a long write leaves time for one to take the name.
//
// Keeping what the old file had. On request the new file is given the old
// one's mode, and its owner and group (when the old one is a regular file).
// A new file belongs to its writer and the writer's group (or the folder's),
// only root may give a file to another user, and an owner may move it only
// to a group of its own; so where another member of a group-shared folder
// writes, the new file cannot carry them, and the target then counts as one
// that its folder lets none replace (below).
//
// Links. On request the name is taken for the file its links lead to:
// links are followed, at most 40 of them, a relative link read against the
// folder of the link, and the file is replaced where the last one leads, so
// that a link stays a link. Since the links are read here, the kernel never
// sees one followed, and its own guard for sticky folders open to all
// (fs.protected_symlinks) does not apply; its rule is kept here instead,
// for every folder that others can write: one whose mode lets its group or
// all users write in it, sticky or not, since a member of a group-shared
// folder can swap in a link as well as a stranger in a sticky one. There a
// link is followed only when it belongs to the running user or to the
// folder's owner, judged at every link of a chain in the folder it lies in,
// the owner read from the very link whose text is read. Any other link
// fails the replacement (EACCES) before anything is written anywhere, with
// no write in place.
//
// Refusals and writes in place. A folder refuses new files when it gives
// no permission, lies on a read-only file system, or lets none replace the
// target (a sticky folder where the target is another user's, a target
// that is a mount point, as a file mapped into a container is, or one whose
// owner and group a new file cannot carry). Only there, and only on
// request, is the file rewritten in place: all of the data over the start
// of the file, what lay beyond it cut off, then flushed, the name opened
// as it was resolved and never through a link. That is not atomic: a write
// in place that fails part-way has changed the file already, and reports
// its failure; a file that the writer may not write fails as it is.
//
// Replacing piece by piece. A writer that cannot hold the whole file (an
// archive written entry by entry, its header last) begins a replacement,
// which resolves the name and makes the temporary file as above, writes at
// any offsets of it and commits it, which renames it over the target as
// above, or abandons it, which removes it. Between the two the target is as
// it was. This form offers no write in place: a file rewritten piece by
// piece would lie damaged for as long as the writer runs.
//
// Temporary names. A temporary file is named ".zumbelo-XXXXXXXX.tmp", with
// eight random letters or digits for the X's: a name of a fixed length, so
// that a target whose own name takes all the bytes a name may have can still
// be replaced. The file is locked while its write runs. Before each
// replacement, what killed writes left in the target's folder is removed:
// files of that exact form of name that are regular files, belong to the
// running user and are not locked by a write in progress. Links, folders,
// other users' files and every other name stay, and each name is looked at
// and removed relative to the folder's descriptor, without following a
// link, so that nothing outside the folder is reached.
#include "platform/file_access.h"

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

#include "platform/core/private.h"

namespace {

// The one open of an existing file (the rule above): *fd and the opened
// file's status in *info, or an outcome of failure with errno set.
int OpenRegularAt(int folder, const char* name, int how, int* fd, struct stat* info) {
  *fd = -1;
  int noLinks = (how & FileNotThroughLinks) != 0;
  if (fstatat(folder, name, info, noLinks ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    return errno == ENOENT ? FileNotThere : FileOpenFailed;
  }
  if (!S_ISREG(info->st_mode)) {
    errno = S_ISLNK(info->st_mode) ? ELOOP : EINVAL;
    return FileNotRegular;
  }
  int access = (how & FileReading) && (how & FileWriting) ? O_RDWR
               : (how & FileWriting)                      ? O_WRONLY
                                                          : O_RDONLY;
  int opened = openat(folder, name, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0));
  if (opened < 0) return errno == ENOENT ? FileNotThere : FileOpenFailed;
  if (fstat(opened, info) != 0 || !S_ISREG(info->st_mode)) {
    close(opened);
    errno = EINVAL;
    return FileNotRegular;
  }
  int flags = fcntl(opened, F_GETFL);
  if (flags != -1) fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
  *fd = opened;
  return FileOpened;
}

// Writes all size bytes at offset, going on after short writes and
// interrupts; 0, or -1.
int WriteAllAt(int fd, const void* data, uint64_t size, int64_t offset) {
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

const char TemporaryPrefix[] = ".zumbelo-";
const char TemporarySuffix[] = ".tmp";
constexpr size_t PrefixBytes = sizeof(TemporaryPrefix) - 1;
constexpr size_t SuffixBytes = sizeof(TemporarySuffix) - 1;
constexpr size_t RandomBytes = 8;
constexpr size_t TemporaryBytes = PrefixBytes + RandomBytes + SuffixBytes + 1;
static_assert(TemporaryBytes <= sizeof(FileReplacement{}.temporary), "a temporary name fits its record");

bool IsTemporaryName(const char* name) {
  if (strlen(name) != TemporaryBytes - 1) return false;
  if (memcmp(name, TemporaryPrefix, PrefixBytes) != 0) return false;
  if (memcmp(name + PrefixBytes + RandomBytes, TemporarySuffix, SuffixBytes) != 0) return false;
  for (size_t i = PrefixBytes; i < PrefixBytes + RandomBytes; i++) {
    char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes from the folder what killed writes left (the rule above). A file
// is removed only while this process holds its lock; its owner is read from
// the file opened, so a name swapped since it was listed is judged by what it
// now names.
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
    int fd;
    struct stat opened;
    if (OpenRegularAt(dir, entry->d_name, FileReading | FileNotThroughLinks, &fd, &opened) != FileOpened) {
      continue;
    }
    if (opened.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) unlinkat(dir, entry->d_name, 0);
    close(fd);
  }
  closedir(entries);
}

// A new file of a temporary name in the folder, for writing only, locked
// until it is closed so that another write's clearing passes it over. A
// file that another write's clearing took hold of before it was locked is
// given up for a new name; on a file system without such locks the file is
// written unlocked. The descriptor, its name in name (TemporaryBytes with
// the terminator), or -1 with errno set.
int CreateTemporary(int dir, char* name) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; attempt++) {
    uint64_t bits = NameBits();
    memcpy(name, TemporaryPrefix, PrefixBytes);
    for (size_t i = 0; i < RandomBytes; i++, bits /= 62) name[PrefixBytes + i] = letters[bits % 62];
    memcpy(name + PrefixBytes + RandomBytes, TemporarySuffix, SuffixBytes + 1);
    int fd = FileCreateNewAt(dir, name);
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
    unlinkat(dir, name, 0);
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

// Closes a descriptor (-1 passed over) and marks it closed, keeping errno.
void CloseKept(int32_t* fd) {
  if (*fd < 0) return;
  int error = errno;
  close(*fd);
  errno = error;
  *fd = -1;
}

// Removes the temporary file of a replacement and closes it, keeping errno;
// its folder stays open.
void DropTemporary(FileReplacement* replacement) {
  if (replacement->descriptor < 0) return;
  int error = errno;
  unlinkat(replacement->folder, replacement->temporary, 0);
  errno = error;
  CloseKept(&replacement->descriptor);
}

// Looks at what the target's name holds now, through its links, into *old
// (st_mode 0 when nothing is there to look at: no such name, or a link that
// leads nowhere). FileReplaceNotRegular, errno EISDIR for a folder and
// EINVAL for any other kind, when that is not a regular file.
int LookAtTarget(const FileReplacement* replacement, struct stat* old) {
  if (fstatat(replacement->folder, replacement->name, old, 0) != 0) {
    old->st_mode = 0;
    return FileReplaced;
  }
  if (S_ISREG(old->st_mode)) return FileReplaced;
  errno = S_ISDIR(old->st_mode) ? EISDIR : EINVAL;
  return FileReplaceNotRegular;
}

// What the link name in the folder dir leads to, into *next (the rule of
// links above): 1; 0 when name is no link, or none that can be read (the
// name is then replaced itself); -1 when it is a link not to be followed.
// Its owner is read from the very link whose text is read.
int LinkStep(int dir, const char* name, std::string* next) {
  int link = openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link < 0) return 0;
  struct stat own, held;
  int step = 0;
  if (fstat(link, &own) == 0 && S_ISLNK(own.st_mode)) {
    if (fstat(dir, &held) != 0 ||
        ((held.st_mode & (S_IWGRP | S_IWOTH)) && own.st_uid != geteuid() && own.st_uid != held.st_uid)) {
      step = -1;
    } else {
      char text[4096];
      ssize_t n = readlinkat(link, "", text, sizeof(text));
      if (n > 0 && n < static_cast<ssize_t>(sizeof(text))) {
        next->assign(text, static_cast<size_t>(n));
        step = 1;
      }
    }
  }
  close(link);
  return step;
}

// Resolves target, through its links when follow is set, to the folder the
// replacement is made in, opened into replacement->folder, and the name
// there. Every later step is taken relative to that one descriptor, so the
// new file is renamed in the folder it was made in. A folder that may be
// searched but not read is reached all the same, without a clearing.
int ResolveTarget(FileReplacement* replacement, const std::string& target, int follow) {
  std::string path = target;
  for (int depth = 0;; depth++) {
    int64_t folderBytes = FileFolderLength(path.c_str());
    std::string folder(path, 0, static_cast<size_t>(folderBytes));
    const char* name = path.c_str() + folderBytes;
    if (strlen(name) >= sizeof(replacement->name)) {
      errno = ENAMETOOLONG;
      return FileReplaceFailed;
    }
    const char* opened = folder.empty() ? "." : folder.c_str();
    int dir = open(opened, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) dir = open(opened, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return RefusedOrFailed(errno);
    std::string next;
    int step = follow && depth < 40 ? LinkStep(dir, name, &next) : 0;
    if (step == 0) {
      replacement->folder = dir;
      strcpy(replacement->name, name);
      return FileReplaced;
    }
    close(dir);
    if (step < 0) {
      errno = EACCES;
      return FileReplaceFailed;
    }
    path = next[0] == '/' ? next : folder + next;
  }
}

// Resolves target (through its links on request), opens its folder and
// creates the temporary file there. The folder is left open whatever the
// outcome once it could be opened, for a write in place to use.
int StartReplacement(FileReplacement* replacement, const std::string& target, int how) {
  replacement->folder = -1;
  replacement->descriptor = -1;
  replacement->how = how;
  replacement->failed = 0;
  replacement->name[0] = '\0';
  replacement->temporary[0] = '\0';
  int resolved = ResolveTarget(replacement, target, how & FileFollowLinks);
  if (resolved != FileReplaced) return resolved;
  int dir = replacement->folder;
  struct stat old;
  int seen = LookAtTarget(replacement, &old);
  if (seen != FileReplaced) return seen;
  ClearLeftovers(dir);
  int fd = CreateTemporary(dir, replacement->temporary);
  if (fd < 0) return RefusedOrFailed(errno);
  replacement->descriptor = fd;
  return FileReplaced;
}

// Gives the new file fd the owner and group of old. FileReplaceRefused
// when it cannot carry them (only root gives a file away, and only to a
// group of the writer's may its owner move it).
int GiveOwner(int fd, const struct stat& old) {
  struct stat made;
  if (fstat(fd, &made) != 0) return FileReplaceFailed;
  if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return FileReplaced;
  return fchown(fd, old.st_uid, old.st_gid) == 0 ? FileReplaced : RefusedOrFailed(errno);
}

// Gives the temporary file the old one's owner and mode as asked, flushes
// it and renames it over the target, then flushes the folder; on failure
// the temporary file is removed. The folder stays open.
int FinishReplacement(FileReplacement* replacement) {
  if (replacement->descriptor < 0) {
    errno = EBADF;
    return FileReplaceFailed;
  }
  int dir = replacement->folder, fd = replacement->descriptor;
  // Looked at again: a long write leaves time for another kind of file to
  // take the name.
  struct stat old;
  int result = FileReplaceFailed;
  if (replacement->failed) {
    errno = EIO;
  } else {
    result = LookAtTarget(replacement, &old);
  }
  if (result == FileReplaced && (replacement->how & FileKeepOwner) && S_ISREG(old.st_mode)) {
    result = GiveOwner(fd, old);
  }
  if (result == FileReplaced && (replacement->how & FileKeepMode) && S_ISREG(old.st_mode) &&
      fchmod(fd, old.st_mode & 0777) != 0) {
    result = FileReplaceFailed;
  }
  // The file is closed, and so unlocked, only once it has its place: the
  // flush makes its contents durable first.
  if (result == FileReplaced && fsync(fd) != 0) result = FileReplaceFailed;
  // A rename refused with EBUSY: target is a mount point.
  if (result == FileReplaced && renameat(dir, replacement->temporary, dir, replacement->name) != 0) {
    result = RefusedOrFailed(errno);
  }
  if (result != FileReplaced) {
    DropTemporary(replacement);
    return result;
  }
  CloseKept(&replacement->descriptor);
  // The rename is made durable by flushing the folder; a folder that cannot
  // be flushed still holds the complete new file.
  fsync(dir);
  return FileReplaced;
}

// Writes the whole of data over the target where it stands (never through
// a link, which can only have taken the resolved name since), cuts off what
// the file held beyond it and flushes it. What lay beyond goes as it would
// with a new file; the data is whole whether or not the cut succeeds.
int RewriteInPlace(const FileReplacement* replacement, const uint8_t* data, uint64_t size) {
  if (replacement->folder < 0) return FileReplaceFailed;
  int fd;
  struct stat info;
  if (OpenRegularAt(replacement->folder, replacement->name, FileWriting | FileNotThroughLinks, &fd, &info) !=
      FileOpened) {
    return FileReplaceFailed;
  }
  int failed = WriteAllAt(fd, data, size, 0) != 0;
  if (!failed && static_cast<uint64_t>(info.st_size) > size) {
    int cut = ftruncate(fd, static_cast<off_t>(size));
    (void)cut;
  }
  if (!failed) failed = fsync(fd) != 0;
  if (close(fd) != 0) failed = 1;
  return failed ? FileReplaceFailed : FileReplaced;
}

}  // namespace

int FileOpenRegular(DiskFile* file, const char16_t* path, int how) {
  file->descriptor = -1;
  file->size = 0;
  std::string name;
  if (!PathToNarrow(path, &name)) {
    errno = ENOENT;
    return FileNotThere;
  }
  int fd;
  struct stat info;
  int result = OpenRegularAt(AT_FDCWD, name.c_str(), how, &fd, &info);
  if (result != FileOpened) return result;
  file->descriptor = fd;
  file->size = static_cast<int64_t>(info.st_size);
  return FileOpened;
}

int64_t FileReadAt(DiskFile* file, void* dst, uint64_t size, int64_t offset) {
  return FileReadAllAt(file->descriptor, dst, size, offset);
}

int FileCloseRegular(DiskFile* file) {
  if (file->descriptor < 0) return 0;
  int closed = close(file->descriptor);
  file->descriptor = -1;
  return closed == 0 ? 0 : -1;
}

int FileReplaceWhole(const char16_t* target, const uint8_t* data, uint64_t size, int how) {
  std::string path;
  if (!PathToNarrow(target, &path)) {
    errno = ENOENT;
    return FileReplaceFailed;
  }
  FileReplacement replacement;
  int result = StartReplacement(&replacement, path, how);
  if (result == FileReplaced) {
    if (WriteAllAt(replacement.descriptor, data, size, 0) != 0) {
      DropTemporary(&replacement);
      result = FileReplaceFailed;
    } else {
      result = FinishReplacement(&replacement);
    }
  }
  if (result == FileReplaceRefused && (how & FileInPlaceWhenRefused)) {
    result = RewriteInPlace(&replacement, data, size);
  }
  CloseKept(&replacement.folder);
  return result;
}

int FileReplaceBegin(FileReplacement* replacement, const char16_t* target, int how) {
  replacement->folder = -1;
  replacement->descriptor = -1;
  std::string path;
  if (!PathToNarrow(target, &path)) {
    errno = ENOENT;
    return FileReplaceFailed;
  }
  if (how & ~(FileKeepMode | FileFollowLinks)) {
    errno = EINVAL;
    return FileReplaceFailed;
  }
  int result = StartReplacement(replacement, path, how);
  if (result != FileReplaced) FileReplaceAbandon(replacement);
  return result;
}

int FileReplaceWrite(FileReplacement* replacement, const void* data, uint64_t size, int64_t offset) {
  if (replacement->descriptor < 0) {
    errno = EBADF;
    return FileReplaceFailed;
  }
  if (offset < 0 || size > static_cast<uint64_t>(INT64_MAX - offset)) {
    errno = EINVAL;
    replacement->failed = 1;
    return FileReplaceFailed;
  }
  if (WriteAllAt(replacement->descriptor, data, size, offset) != 0) {
    replacement->failed = 1;
    return FileReplaceFailed;
  }
  return FileReplaced;
}

int FileReplaceCommit(FileReplacement* replacement) {
  int result = FinishReplacement(replacement);
  CloseKept(&replacement->folder);
  return result;
}

void FileReplaceAbandon(FileReplacement* replacement) {
  DropTemporary(replacement);
  CloseKept(&replacement->folder);
}

int FileCreateNewAt(int folder, const char* name) {
  return openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int64_t FileReadAllAt(int fd, void* dst, uint64_t size, int64_t offset) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  uint64_t got = 0;
  while (got < size) {
    ssize_t n = pread(fd, out + got, size - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && got == 0) return -1;
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(got);
}

int64_t FileFolderLength(const char* path) {
  const char* cut = strrchr(path, '/');
  return cut == nullptr ? 0 : cut - path + 1;
}
