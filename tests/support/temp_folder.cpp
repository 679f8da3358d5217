// The temporary folders of the tests: made with mkdtemp, removed by walking
// them without following a link. See temp_folder.h.
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tests/support/folder_names.h"

namespace {

// Removes path and, when it is a folder (not a link to one), all it holds:
// 0, or -1.
int RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return -1;
  if (!S_ISDIR(info.st_mode)) return unlink(path.c_str());
  // A folder closed to its owner gets owner read, write and search added first; without them its
  // entries could not be listed or removed.
  if ((info.st_mode & S_IRWXU) != S_IRWXU && chmod(path.c_str(), info.st_mode | S_IRWXU) != 0) return -1;
  int result = 0;
  for (const std::string& name : FolderNames(path)) {
    // A failed entry does not stop the walk; the rest is still removed and the failure is kept in
    // result.
    if (RemoveTree(path + "/" + name) != 0) result = -1;
  }
  if (rmdir(path.c_str()) != 0) result = -1;
  return result;
}

}  // namespace

TempFolder::~TempFolder() {
  RemoveTempFolder(this);
}

int MakeTempFolder(TempFolder* folder, const char* label) {
  std::string pattern = std::string("/tmp/zumbelo-") + label + "-XXXXXX";
  // mkdtemp writes the chosen characters into pattern's own buffer, so pattern then holds the made
  // name.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make " << pattern;
    return -1;
  }
  folder->path = pattern;
  return 0;
}

int EnterTempFolder(TempFolder* folder, const char* label) {
  char home[4096];
  if (getcwd(home, sizeof home) == nullptr) {
    ADD_FAILURE() << "no working folder to come back to";
    return -1;
  }
  if (MakeTempFolder(folder, label) != 0) return -1;
  if (chdir(folder->path.c_str()) != 0) {
    ADD_FAILURE() << "cannot work in " << folder->path;
    return -1;
  }
  // Set only after chdir succeeds, so removal goes back to home only when the folder was really
  // entered.
  folder->home = home;
  return 0;
}

int RemoveTempFolder(TempFolder* folder) {
  int result = 0;
  if (!folder->home.empty()) {
    if (chdir(folder->home.c_str()) != 0) {
      ADD_FAILURE() << "cannot go back to " << folder->home;
      result = -1;
    }
    // Clearing home and path makes a later call, such as the destructor's after an explicit one,
    // do nothing.
    folder->home.clear();
  }
  if (!folder->path.empty()) {
    if (RemoveTree(folder->path) != 0) {
      ADD_FAILURE() << "cannot remove " << folder->path;
      result = -1;
    }
    folder->path.clear();
  }
  return result;
}
