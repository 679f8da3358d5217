// Start and end of the file layer, run by both backends' SysStart and
// SysEnd: the hooks the archive layer plugs in with SysSetFileLayer, and the
// current directory saved at start (the game's working folder, which
// FileGetStartDir answers) and restored at end through the installed
// file-access table.
#include "platform/core/private.h"

namespace {

int (*startHook)(void) = nullptr;
void (*endHook)(void) = nullptr;
char16_t savedDir[1536];
int haveSavedDir = 0;

}  // namespace

void SysSetFileLayer(int (*start)(void), void (*end)(void)) {
  startHook = start;
  endHook = end;
}

int PlatformStartFileLayer(void) {
  CharInitCodes();
  if (startHook && startHook() != 0) return -1;
  FileAccessTable table = FileCurrentAccessTable();
  savedDir[0] = 0;
  haveSavedDir = 0;
  if (table.getCurrentDirSized && table.getCurrentDirSized(savedDir, int64_t(sizeof savedDir)) == 0 &&
      savedDir[0] != 0) {
    haveSavedDir = 1;
  }
  return 0;
}

int FileGetStartDir(char16_t* out, int64_t bytes) {
  if (!out) return -1;
  int64_t units = 0;
  while (haveSavedDir && savedDir[units] != 0) units++;
  if (!haveSavedDir || (units + 1) * 2 > bytes) {
    if (bytes >= 2) out[0] = 0;
    return -1;
  }
  MemCopy(out, savedDir, uint64_t(units + 1) * 2);
  return 0;
}

void PlatformEndFileLayer(void) {
  if (haveSavedDir) {
    FileAccessTable table = FileCurrentAccessTable();
    if (table.setCurrentDir) table.setCurrentDir(savedDir);
    haveSavedDir = 0;
  }
  if (endHook) endHook();
}
