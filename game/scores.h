// The high-score table and its save file "save.dat" in the working
// directory: the ten best scores of each mode with the local time each was
// made. The file is read once when loading ends (or created when absent) and
// written again whenever a finished game enters its mode's ten.
//
// Layout, 970 bytes, every field little-endian: "SAVEZBG0", the version
// (0x0111 written, 0x0100..0x0111 accepted), 30 signed 64-bit scores (place
// p, mode m at 10 + 8 (3p + m)), 180 signed 32-bit time fields (field f of
// place p, mode m at 250 + 4 (6 (3p + m) + f)).
#pragma once

#include <stdint.h>

// The local time a score was made.
struct ScoreTime {
  int32_t year, month, day, hour, minute, second;
};
// Place p (0 the best) of mode m at [p][m].
struct ScoreTableRecord {
  int64_t scores[10][3];
  ScoreTime times[10][3];
};
extern ScoreTableRecord ScoreTable;

// Names the file the table is kept in instead of "save.dat" in the working
// directory (the temporary file goes beside it), or none (nullptr): the
// table is then neither read nor written. For tools that play games
// without touching a player's rankings; the game itself never calls it.
// 0, or -1 for an empty name or one too long to keep.
int SetSaveFile(const char* path);

// Loads the table, or creates the file when there is none. Returns only on
// success; a refused or unwritable file ends the program with its report,
// and so does a folder, FIFO or device named save.dat (the read report,
// without waiting on it).
void LoadOrCreateSave(void);
// Enters Score into the column of CurrentGameMode when it beats a place, then
// writes the file; otherwise changes nothing.
void RecordScore(void);
// Writes the whole file anew: to a temporary file of a name of its own
// beside it, every write checked and flushed to disk, given the old file's
// mode, then renamed over save.dat, so a failure keeps the old file whole
// and removes the temporary one. A save.dat that is a symbolic link is
// written where the link leads, and stays a link. When the folder takes no
// new file (no permission, read-only), or lets none replace save.dat (a
// shared sticky folder where it is another user's), but save.dat may be
// written, all of it is written over save.dat in place, then flushed; the
// same when save.dat is a mount point (a file mapped in by a container). A
// write in place that fails part-way has changed save.dat already, and ends
// in the report all the same. When neither way works the program ends with
// its report.
void WriteSaveFile(void);

// The table back to empty (all zero). The file named by SetSaveFile stays.
void ResetScoreState(void);
