// The text catalogue: every text the player sees, the window title and the
// font face, as constants fixed before anything runs. Every module takes its
// texts from here so that wording stays in one place. In the texts "\n" is
// the only line break.
#pragma once

// The title: window caption and caption of every message box.
extern const char16_t TextTitle[];
extern const char16_t TextVersion[];
extern const char16_t TextFontFace[];

// Start-up failures.
extern const char16_t TextMissingArchive[];
extern const char16_t TextGraphicsInitFailed[];

// Animal-data failures, indexed by the error code 0..6.
extern const char16_t* const TextAnimalDataFailed[7];

// Save-file failures.
extern const char16_t TextSaveWriteFailed[];
extern const char16_t TextSaveReadFailedMagic[];
extern const char16_t TextSaveReadFailedVersion[];

// Asset failures.
extern const char16_t TextTextureLoadFailed[];
extern const char16_t TextSoundEffectLoadFailed[];
extern const char16_t TextMusicLoadFailed[];

// Loading screen: a format taking one double, the finished percentage.
extern const char16_t TextLoadingFormat[];

// Title and main menu.
extern const char16_t TextTitlePrompt[];
extern const char16_t* const TextMainMenuItems[3];
extern const char16_t* const TextMainMenuDescriptions[3];

// Animal selection.
extern const char16_t TextAnimalSelectPrompt[];

// Mode selection: three description lines per mode, then the mode names
// (also shown on the play screen), indexed by the game mode.
extern const char16_t* const TextModeDescriptions[3][3];
extern const char16_t* const TextModeNames[3];

// Rules screen.
extern const char16_t TextRulesHeading[];
extern const char16_t* const TextRuleLines[6];

// Play screen labels and banners.
extern const char16_t TextHighScoreLabel[];
extern const char16_t TextScoreLabel[];
extern const char16_t TextNextLabel[];
extern const char16_t TextLevelLabel[];
extern const char16_t TextPinchBanner[];
extern const char16_t TextGameOverBanner[];

// Rankings: the heading of the ranking menu (the same words as its main-menu
// item), the heading per mode and the row format (place, score, year, month,
// day, hour, minute, second).
extern const char16_t TextRankingMenuHeading[];
extern const char16_t* const TextRankingHeadings[3];
extern const char16_t TextRankingRowFormat[];

// Going back: on the animal selection, the ranking menu's item, on a ranking.
extern const char16_t TextBackWithX[];
extern const char16_t TextBackItem[];
extern const char16_t TextBackWithEnter[];

// Pause texts, from the top.
extern const char16_t* const TextPauseLines[4];
