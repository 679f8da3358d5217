// A folder of one test's own under /tmp, for the tests that work with real
// files. It is made under a name no other user can have made ahead, which
// only its owner may enter, and the test may work in it. When the record
// goes (a fixture's member at the end of each case, a local at the end of
// its block) the working folder it was entered from is taken back and the
// folder is removed with all it holds: links are removed, never followed,
// and a folder inside that the test closed to its owner is opened again to
// be emptied. A removal that fails is a failure of the test.
#pragma once

#include <string>

struct TempFolder {
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  std::string path;  // the folder, absolute; empty until made
  std::string home;  // the working folder it was entered from; empty unless entered
};

// Makes the folder /tmp/zumbelo-<label>-XXXXXX, its last six characters
// chosen at random, into folder->path: 0, or -1 (a test failure).
int MakeTempFolder(TempFolder* folder, const char* label);

// MakeTempFolder, then the folder becomes the working folder; the one before
// is kept in folder->home: 0, or -1 (a test failure).
int EnterTempFolder(TempFolder* folder, const char* label);

// Takes back folder->home if the folder was entered and removes the folder:
// 0, or -1 (a test failure). What the destructor does; a second call, or one
// on a folder never made, does nothing.
int RemoveTempFolder(TempFolder* folder);
