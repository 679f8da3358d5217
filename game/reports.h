// The fatal reports: a message box with a fixed text and the game's title as
// caption, then the end of the process with status -1. The library is ended
// first wherever it had started. None of the Fail operations returns.
#pragma once

#include <stdint.h>

// The code of the animal-data failure that FailAnimalData reports.
extern int32_t AnimalErrorCode;

// The library could not start (no usable display, or a second copy).
[[noreturn]] void FailGraphicsInit(void);
// A broken animal set; the text is chosen by AnimalErrorCode (0..6; any other
// value shows no box).
[[noreturn]] void FailAnimalData(void);
[[noreturn]] void FailTextureLoad(void);
[[noreturn]] void FailSoundEffectLoad(void);
[[noreturn]] void FailMusicLoad(void);
// The save file could not be written.
[[noreturn]] void FailSaveWrite(void);
// The save file was refused: code 0 a wrong magic, 1 an unknown version.
[[noreturn]] void FailSaveRead(int code);
// data.bin is missing: the box only, shown before the library starts; the
// caller ends the program.
void ShowMissingArchiveReport(void);

// AnimalErrorCode back to 0.
void ResetReportState(void);
