// The high-score table and its save file (see scores.h).
#include "game/scores.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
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
    if (next[0] != '/') next = path.substr(0, static_cast<size_t>(FileFolderLength(path.c_str()))) + next;
    path = next;
  }
  return path;
}

// The whole file written over target where it stands, then flushed: the way
// for a folder that takes no new file, or lets none replace target (a file
// mounted in its place included), but holds a save file the player may
// write (a shared installation). It is not atomic: a write that fails
// part-way leaves the start of the new table over the old one, and answers
// failure.
static int RewriteInPlace(const std::string& target, const uint8_t* data) {
  int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FileReplaceFailed;
  struct stat info;
  int failed = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
  if (!failed) failed = FileWriteAllAt(fd, data, SaveBytes, 0) != 0;
  // What a longer file held beyond the table goes, as with a new file; the
  // table is whole whether or not that succeeds.
  if (!failed && info.st_size > SaveBytes) {
    int cut = ftruncate(fd, SaveBytes);
    (void)cut;
  }
  if (!failed) failed = fsync(fd) != 0;
  if (close(fd) != 0) failed = 1;
  return failed ? FileReplaceFailed : FileReplaced;
}

void WriteSaveFile(void) {
  if (SaveFileKept == 0) return;
  uint8_t data[SaveBytes];
  memcpy(data, SaveMagic, 8);
  PutLittle(data + 8, SaveVersion, 2);
  EncodeTable(data + 10);

  // Replaced whole, given the old file's mode, so that a failure keeps the
  // old file.
  std::string target = SaveTarget();
  int result = FileReplaceWhole(target.c_str(), data, SaveBytes, 1);
  if (result == FileReplaceRefused) result = RewriteInPlace(target, data);
  if (result != FileReplaced) FailSaveWrite();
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
