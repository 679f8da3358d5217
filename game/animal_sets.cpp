// The catalogue of animal sets (see animal_sets.h).
//
// Error codes: 0 the list cannot be opened, 1 it does not start with the
// byte-order mark, 2 no CR LF follows the mark, 3 an odd number of CR LF
// pairs (counted up to 16), 4 a listed folder does not exist, or its paths
// do not fit their tables (a box with the tested path comes first).
#include "game/animal_sets.h"

#include "game/reports.h"
#include "game/text.h"
#include "platform/platform.h"

AnimalCatalogueRecord AnimalCatalogue;
int AnimalListHandle;
int32_t ChosenAnimalSet;

void ResetAnimalSetState(void) {
  AnimalCatalogue = AnimalCatalogueRecord{};
  AnimalListHandle = 0;
  ChosenAnimalSet = 0;
}

namespace {

const char16_t AnimalListFile[] = u"Animal/list.txt";
constexpr int NameUnits = 256;  // each table entry, terminator included
constexpr int MaxPairs = 16;

[[noreturn]] void Fail(int code) {
  if (AnimalListHandle != 0) {
    DeleteHandle(AnimalListHandle);
    AnimalListHandle = 0;
  }
  AnimalErrorCode = code;
  FailAnimalData();
}

int64_t UnitCount(const char16_t* text) {
  int64_t n = 0;
  while (text[n] != 0) n++;
  return n;
}

// Counts the CR LF pairs after the mark, up to 16. Only whole units count:
// a trailing half unit is no unit, so a final CR with a half unit after it
// forms no pair.
int CountLineEnds(int handle) {
  FileSeek(handle, 2);
  int count = 0;
  int previous = -1;
  uint8_t buffer[4096];
  int carried = 0;  // a byte of a unit split across two reads, in buffer[0]
  for (;;) {
    int64_t got = FileRead(buffer + carried, static_cast<int64_t>(sizeof(buffer)) - carried, handle);
    if (got <= 0) break;
    int64_t bytes = carried + got;
    int64_t whole = bytes & ~static_cast<int64_t>(1);
    for (int64_t i = 0; i < whole; i += 2) {
      int unit = buffer[i] | (buffer[i + 1] << 8);
      if (previous == 0x000D && unit == 0x000A && ++count == MaxPairs) return count;
      previous = unit;
    }
    carried = static_cast<int>(bytes - whole);
    if (carried != 0) buffer[0] = buffer[whole];
  }
  return count;
}

// The folder's path as tested and, when it does not fit the tables, the
// refusal: a box with the full path, then error 4.
[[noreturn]] void FailFolder(const char16_t* folder) {
  static char16_t shown[4096 + 8 + NameUnits];
  shown[0] = 0;
  if (FileGetCurrentDir(shown, 4096 * sizeof(char16_t)) != 0) shown[0] = 0;
  StrAppend(WideEncoding, shown, sizeof(shown), u"/Animal/");
  StrAppend(WideEncoding, shown, sizeof(shown), folder);
  SysErrorBox(TextTitle, shown);
  Fail(4);
}

// Writes the set's tile image path, "Animal/<folder>/Parts.png", into the
// catalogue, testing on the way that the folder exists on disk; a folder
// that is missing or whose paths do not fit ends the program with error 4.
void WriteSetImagePath(int set) {
  const char16_t* folder = AnimalCatalogue.folderName[set];
  int64_t folderUnits = UnitCount(folder);
  char16_t* image = AnimalCatalogue.imagePath[set];

  // "Animal/" + folder + "/Parts.png" must fit the image path's table.
  if (7 + folderUnits + 10 > NameUnits - 1) FailFolder(folder);
  char16_t path[NameUnits];
  path[0] = 0;
  if (FileGetCurrentDir(path, sizeof(path) - sizeof(char16_t)) != 0) FailFolder(folder);
  if (UnitCount(path) + 8 + folderUnits > NameUnits - 1) FailFolder(folder);

  image[0] = 0;
  StrAppend(WideEncoding, image, NameUnits * sizeof(char16_t), u"Animal/");
  StrAppend(WideEncoding, image, NameUnits * sizeof(char16_t), folder);
  StrAppend(WideEncoding, path, sizeof(path), u"/Animal/");
  StrAppend(WideEncoding, path, sizeof(path), folder);
  if (FileGetAttributes(path) == -1) {
    SysErrorBox(TextTitle, path);
    Fail(4);
  }
  StrAppend(WideEncoding, image, NameUnits * sizeof(char16_t), u"/Parts.png");
}

}  // namespace

void LoadAnimalList(void) {
  AnimalListHandle = FileOpen(AnimalListFile, AsyncIsEnabled());
  if (AnimalListHandle == 0) Fail(0);

  uint8_t mark[2];
  FileSeek(AnimalListHandle, 0);
  if (FileReadBytes(mark, 2, AnimalListHandle) != 2 || (mark[0] | (mark[1] << 8)) != 0xFEFF) Fail(1);

  int pairs = CountLineEnds(AnimalListHandle);
  if (pairs == 0) Fail(2);
  if (pairs % 2 != 0) Fail(3);
  AnimalCatalogue.count = pairs / 2;

  // Each scan reads the next line's first run as the folder name, drops the
  // unit that ended it and reads the following line's first run as the
  // display name; the first scan also skips the mark.
  FileSeek(AnimalListHandle, 0);
  for (int i = 0; i < AnimalCatalogue.count; i++) {
    FileScan(AnimalListHandle, u"%s,%s", AnimalCatalogue.folderName[i], AnimalCatalogue.displayName[i]);
  }
  DeleteHandle(AnimalListHandle);
  AnimalListHandle = 0;

  for (int i = 0; i < AnimalCatalogue.count; i++) WriteSetImagePath(i);
}
