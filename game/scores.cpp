// The high-score table and its save file (see scores.h).
#include "game/scores.h"

#include <string.h>

#include "game/board.h"
#include "game/reports.h"
#include "game/resolve.h"
#include "platform/platform.h"

ScoreTableRecord ScoreTable;

namespace {

// The file the table is kept in; SaveFileKept is 0 once a tool asked for
// none.
char16_t SaveFileName[4096] = u"save.dat";
int SaveFileKept = 1;
const uint8_t SaveMagic[8] = {'S', 'A', 'V', 'E', 'Z', 'B', 'G', '0'};
const uint16_t SaveVersion = 0x0111;
constexpr int TableBytes = 960;
constexpr int SaveBytes = 8 + 2 + TableBytes;

void PutLittle(uint8_t* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLittle(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; i++) value |= static_cast<uint64_t>(in[i]) << (8 * i);
  return value;
}

int32_t* TimeField(ScoreTime& time, int field) {
  int32_t* fields[6] = {&time.year, &time.month, &time.day, &time.hour, &time.minute, &time.second};
  return fields[field];
}

void EncodeTable(uint8_t out[TableBytes]) {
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

void DecodeTable(const uint8_t in[TableBytes]) {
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

}  // namespace

void ResetScoreState(void) {
  ScoreTable = ScoreTableRecord{};
}

int SetSaveFile(const char* path) {
  if (path == nullptr) {
    SaveFileKept = 0;
    return 0;
  }
  // A path takes no more UTF-16 units than it has bytes.
  size_t length = strlen(path);
  if (length == 0 || length >= sizeof(SaveFileName) / sizeof(SaveFileName[0])) return -1;
  FilePathFromBytes(path, SaveFileName, sizeof(SaveFileName));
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
  // device of that name is no save file: the read report, without a read
  // that could wait for ever.
  DiskFile file;
  switch (FileOpenRegular(&file, SaveFileName, FileReading | FileWriting)) {
    case FileOpened:
      break;
    case FileNotThere:
      WriteSaveFile();
      return;
    case FileNotRegular:
      FailSaveRead(0);
    default:
      FailSaveWrite();
  }

  // A short file leaves the prepared values in place, so an empty file loads
  // as an empty table.
  FileReadAt(&file, magic, sizeof(magic), 0);
  if (memcmp(magic, SaveMagic, sizeof(magic)) != 0) {
    FileCloseRegular(&file);
    FailSaveRead(0);
  }
  FileReadAt(&file, version, sizeof(version), sizeof(magic));
  uint16_t v = static_cast<uint16_t>(GetLittle(version, 2));
  if (static_cast<uint16_t>(v - 0x0100) > 0x11) {
    FileCloseRegular(&file);
    FailSaveRead(1);
  }
  uint8_t table[TableBytes];
  EncodeTable(table);
  FileReadAt(&file, table, sizeof(table), sizeof(magic) + sizeof(version));
  DecodeTable(table);
  FileCloseRegular(&file);
}

void WriteSaveFile(void) {
  if (SaveFileKept == 0) return;
  uint8_t data[SaveBytes];
  memcpy(data, SaveMagic, 8);
  PutLittle(data + 8, SaveVersion, 2);
  EncodeTable(data + 10);

  // Replaced whole where its links lead (a stranger's link in a shared
  // folder is not followed), given the old file's mode, owner and group, so
  // that a failure keeps the old file and every member of a shared folder
  // keeps the save; written in place where its folder takes no new file or
  // a new file could not carry the owner and group.
  if (FileReplaceWhole(SaveFileName, data, SaveBytes,
                       FileKeepMode | FileKeepOwner | FileFollowLinks | FileInPlaceWhenRefused) !=
      FileReplaced) {
    FailSaveWrite();
  }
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
