// The high-score table and its save file (see scores.h).
#include "game/scores.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "game/board.h"
#include "game/reports.h"
#include "game/state.h"
#include "platform/platform.h"

// The file the table is kept in; SaveFileKept is 0 once a tool asked for
// none.
static char SaveFileName[4096] = "save.dat";
static int SaveFileKept = 1;
static const uint8_t SaveMagic[8] = {'S', 'A', 'V', 'E', 'Z', 'B', 'G', '0'};
static const uint16_t SaveVersion = 0x0111;
constexpr int TableBytes = 960;
constexpr int SaveBytes = 8 + 2 + TableBytes;

static void PutLittle(uint8_t* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

static uint64_t GetLittle(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; i++) value |= static_cast<uint64_t>(in[i]) << (8 * i);
  return value;
}

static int32_t* TimeField(ScoreTime& time, int field) {
  int32_t* fields[6] = {&time.year, &time.month, &time.day, &time.hour, &time.minute, &time.second};
  return fields[field];
}

static void EncodeTable(uint8_t out[TableBytes]) {
  for (int p = 0; p < 10; p++) {
    for (int m = 0; m < 3; m++) {
      int n = 3 * p + m;
      PutLittle(out + 8 * n, static_cast<uint64_t>(ScoreTable.scores[p][m]), 8);
      for (int f = 0; f < 6; f++) {
        PutLittle(out + 240 + 4 * (6 * n + f), static_cast<uint32_t>(*TimeField(ScoreTable.times[p][m], f)),
                  4);
      }
    }
  }
}

static void DecodeTable(const uint8_t in[TableBytes]) {
  for (int p = 0; p < 10; p++) {
    for (int m = 0; m < 3; m++) {
      int n = 3 * p + m;
      ScoreTable.scores[p][m] = static_cast<int64_t>(GetLittle(in + 8 * n, 8));
      for (int f = 0; f < 6; f++) {
        *TimeField(ScoreTable.times[p][m], f) =
            static_cast<int32_t>(GetLittle(in + 240 + 4 * (6 * n + f), 4));
      }
    }
  }
}

// Reads what the file still has into the buffer; the rest of the buffer
// keeps what it held.
static void ReadAvailable(int fd, uint8_t* buffer, size_t bytes) {
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = read(fd, buffer + got, bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
}

int SetSaveFile(const char* path) {
  if (path == nullptr) {
    SaveFileKept = 0;
    return 0;
  }
  size_t length = strlen(path);
  if (length == 0 || length >= sizeof(SaveFileName)) return -1;
  memcpy(SaveFileName, path, length + 1);
  SaveFileKept = 1;
  return 0;
}

void LoadOrCreateSave(void) {
  if (SaveFileKept == 0) return;
  uint8_t magic[8];
  memcpy(magic, SaveMagic, sizeof(magic));
  uint8_t version[2];
  PutLittle(version, SaveVersion, 2);

  // Only a file that is not there is created; one that exists but cannot
  // be opened for reading and writing is never replaced. A folder, FIFO or
  // device of that name is no save file: it is refused without being opened
  // (or, should one take the file's place meanwhile, without a read that
  // could wait for ever).
  struct stat info;
  if (stat(SaveFileName, &info) != 0) {
    if (errno == ENOENT) {
      WriteSaveFile();
      return;
    }
    FailSaveWrite();
  }
  if (!S_ISREG(info.st_mode)) FailSaveRead(0);
  int fd = open(SaveFileName, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      WriteSaveFile();
      return;
    }
    FailSaveWrite();
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    FailSaveRead(0);
  }

  // A short file leaves the prepared values in place, so an empty file loads
  // as an empty table.
  ReadAvailable(fd, magic, sizeof(magic));
  if (memcmp(magic, SaveMagic, sizeof(magic)) != 0) {
    close(fd);
    FailSaveRead(0);
  }
  ReadAvailable(fd, version, sizeof(version));
  uint16_t v = static_cast<uint16_t>(GetLittle(version, 2));
  if (static_cast<uint16_t>(v - 0x0100) > 0x11) {
    close(fd);
    FailSaveRead(1);
  }
  uint8_t table[TableBytes];
  EncodeTable(table);
  ReadAvailable(fd, table, sizeof(table));
  DecodeTable(table);
  close(fd);
}

// Writes all of data at offset, or answers -1.
static int WriteAllAt(int fd, const uint8_t* data, size_t bytes, off_t offset) {
  while (bytes > 0) {
    ssize_t n = pwrite(fd, data, bytes, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    data += n;
    offset += n;
    bytes -= static_cast<size_t>(n);
  }
  return 0;
}

// The file save.dat stands for: save.dat itself or, when it is a symbolic
// link, the file its links lead to (which need not exist yet). Writing that
// file keeps the link a link.
static std::string SaveTarget(void) {
  std::string path = SaveFileName;
  for (int depth = 0; depth < 40; depth++) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char link[4096];
    ssize_t n = readlink(path.c_str(), link, sizeof(link));
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof(link))) break;
    std::string next(link, static_cast<size_t>(n));
    size_t cut = path.rfind('/');
    if (next[0] != '/' && cut != std::string::npos) next = path.substr(0, cut + 1) + next;
    path = next;
  }
  return path;
}

// The folder of a path, with its trailing '/' ("" for the working folder).
static std::string FolderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A new file of a name no other file has, beside path: a descriptor and its
// name, or -1 with errno set.
static int CreateTemporary(const std::string& path, std::string* name) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static uint64_t counter = 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof(bits), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(bits))) {
      bits = TimeNowTicks() * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(getpid()) << 32;
    }
    bits += ++counter * 0xD1B54A32D192ED03ull;
    std::string suffix;
    for (int i = 0; i < 8; i++, bits /= 62) suffix += letters[bits % 62];
    *name = path + ".tmp-" + suffix;
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

enum { Written = 0, WriteFailed = -1, FolderRefused = -2 };

// The whole file written to a temporary file beside target, flushed, given
// the old file's mode and renamed over target. FolderRefused when the folder
// takes no new file (no permission, a read-only file system) or lets none
// replace target (a shared sticky folder where target is another user's);
// WriteFailed when a later step fails. Either way the temporary file is
// removed and target is as it was.
static int ReplaceWhole(const std::string& target, const uint8_t* data) {
  std::string temporary;
  int fd = CreateTemporary(target, &temporary);
  if (fd < 0) return errno == EACCES || errno == EPERM || errno == EROFS ? FolderRefused : WriteFailed;
  struct stat old;
  int failed = WriteAllAt(fd, data, SaveBytes, 0) != 0;
  if (!failed && stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    failed = fchmod(fd, old.st_mode & 0777) != 0;
  }
  if (!failed) failed = fsync(fd) != 0;
  if (close(fd) != 0) failed = 1;
  int refused = 0;
  if (!failed && rename(temporary.c_str(), target.c_str()) != 0) {
    failed = 1;
    refused = errno == EPERM || errno == EACCES;
  }
  if (failed) {
    unlink(temporary.c_str());
    return refused ? FolderRefused : WriteFailed;
  }
  // The rename is made durable by flushing the folder; a folder that cannot
  // be flushed still holds the complete new file.
  std::string folder = FolderOf(target);
  int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return Written;
}

// The whole file written over target where it stands, then flushed: the way
// for a folder that takes no new file, or lets none replace target, but
// holds a save file the player may write (a shared installation).
static int RewriteInPlace(const std::string& target, const uint8_t* data) {
  int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return WriteFailed;
  struct stat info;
  int failed = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
  if (!failed) failed = WriteAllAt(fd, data, SaveBytes, 0) != 0;
  // What a longer file held beyond the table goes, as with a new file; the
  // table is whole whether or not that succeeds.
  if (!failed && info.st_size > SaveBytes) {
    int cut = ftruncate(fd, SaveBytes);
    (void)cut;
  }
  if (!failed) failed = fsync(fd) != 0;
  if (close(fd) != 0) failed = 1;
  return failed ? WriteFailed : Written;
}

void WriteSaveFile(void) {
  if (SaveFileKept == 0) return;
  uint8_t data[SaveBytes];
  memcpy(data, SaveMagic, 8);
  PutLittle(data + 8, SaveVersion, 2);
  EncodeTable(data + 10);

  std::string target = SaveTarget();
  int result = ReplaceWhole(target, data);
  if (result == FolderRefused) result = RewriteInPlace(target, data);
  if (result != Written) FailSaveWrite();
}

void RecordScore(void) {
  int m = CurrentModeIndex();
  int64_t s = Score;
  int p = 0;
  while (p < 10 && ScoreTable.scores[p][m] >= s) p++;
  if (p == 10) return;
  for (int q = 9; q > p; q--) {
    ScoreTable.scores[q][m] = ScoreTable.scores[q - 1][m];
    ScoreTable.times[q][m] = ScoreTable.times[q - 1][m];
  }
  LocalDateTime now;
  TimeLocalDate(&now);
  ScoreTable.scores[p][m] = s;
  ScoreTable.times[p][m] = ScoreTime{now.year, now.month, now.day, now.hour, now.minute, now.second};
  WriteSaveFile();
}
