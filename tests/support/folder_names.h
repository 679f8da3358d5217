// The names a folder holds, for tests that check what a write left beside
// its file.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

// The names in a folder, sorted, "." and ".." left out; none when it cannot
// be read.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}
