// The fatal reports (see reports.h). Each runs inside the frame on the game
// thread, so the game stands still while the box is open.
#include "game/reports.h"

#include "game/text.h"
#include "platform/platform.h"

int32_t AnimalErrorCode;

void ResetReportState(void) {
  AnimalErrorCode = 0;
}

namespace {

[[noreturn]] void Report(const char16_t* text, int endLibrary) {
  if (text != nullptr) SysErrorBox(TextTitle, text);
  if (endLibrary) SysEnd();
  SysExit(-1);
}

}  // namespace

void ShowMissingArchiveReport(void) {
  SysErrorBox(TextTitle, TextMissingArchive);
}

// The library never started, so it is not ended.
void FailGraphicsInit(void) {
  Report(TextGraphicsInitFailed, 0);
}

void FailAnimalData(void) {
  const char16_t* text = nullptr;
  if (AnimalErrorCode >= 0 && AnimalErrorCode <= 6) text = TextAnimalDataFailed[AnimalErrorCode];
  Report(text, 1);
}

void FailTextureLoad(void) {
  Report(TextTextureLoadFailed, 1);
}
void FailSoundEffectLoad(void) {
  Report(TextSoundEffectLoadFailed, 1);
}
void FailMusicLoad(void) {
  Report(TextMusicLoadFailed, 1);
}
void FailSaveWrite(void) {
  Report(TextSaveWriteFailed, 1);
}
void FailSaveRead(int code) {
  Report(code == 0 ? TextSaveReadFailedMagic : TextSaveReadFailedVersion, 1);
}
