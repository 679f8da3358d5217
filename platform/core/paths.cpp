// Path operations on the disk: the current directory and file attributes.
// Paths are UTF-16 here and bytes on disk, converted as utf.cpp does. The
// current directory is the system's, where only '/' separates and '\' is a
// byte of a name.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/core/private.h"

int FileGetCurrentDir(char16_t* out, int64_t bytes) {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) {
      if (out && bytes >= 2) out[0] = 0;
      return -1;
    }
    buffer.resize(buffer.size() * 2);
  }
  return StoreBounded(PathToWide(buffer.data()), out, bytes);
}

int FileSetCurrentDir(const char16_t* path) {
  std::string name;
  if (!PathToNarrow(path, &name)) return -1;
  return chdir(name.c_str()) == 0 ? 0 : -1;
}

int FileGetAttributes(const char16_t* path) {
  std::string name;
  struct stat info;
  if (!PathToNarrow(path, &name) || stat(name.c_str(), &info) != 0) return -1;
  return S_ISDIR(info.st_mode) ? 0x10 : 0x80;
}
