// The game's program-wide state: every value that more than one module of
// the game reads or writes, with its records and constants. All of it
// belongs to the game thread and is zero at process start unless a value is
// given (state.cpp defines it). Each module owns the operations that change
// its part; the names here are the names every module uses.
#pragma once

#include <stdint.h>

#include "game/scene_rules.h"

extern int RunnerImage, WaitImage;

// ---------------------------------------------------------------------------
// Asset handles (the loading screen)
// ---------------------------------------------------------------------------

extern int TextureHandles[5];
extern int MusicHandles[2];
extern int EffectHandles[5];
// Each handle by its name: the loading screen fills the tables in order.
inline int& TitleLogoTexture = TextureHandles[0];
inline int& TitleBackgroundTexture = TextureHandles[1];
inline int& Frame1Texture = TextureHandles[2];
inline int& Frame2Texture = TextureHandles[3];
inline int& Frame3Texture = TextureHandles[4];
inline int& TitleMusic = MusicHandles[0];
inline int& GameMainMusic = MusicHandles[1];
inline int& Select1Sound = EffectHandles[0];
inline int& Select2Sound = EffectHandles[1];
inline int& GetSound = EffectHandles[2];
inline int& SpoutSound = EffectHandles[3];
inline int& GameOverSound = EffectHandles[4];

struct LoadingProgressRecord {
  int32_t total;
  float target;
  float shown;
};
extern LoadingProgressRecord LoadingProgress;
// The loading screen's runner: the step counts up without bound (the frame
// drawn is the step modulo 6); the tick runs 0, 1, 2 between steps.
extern uint32_t LoadingRunnerStep;
extern int32_t LoadingRunnerTick;

// ---------------------------------------------------------------------------
// Fatal reports
// ---------------------------------------------------------------------------

extern int32_t AnimalErrorCode;

// ---------------------------------------------------------------------------
// Board, cells, motion, mode rules
// ---------------------------------------------------------------------------

constexpr int BoardRows = 13;
constexpr int BoardColumns = 12;
constexpr int CellSize = 64;
constexpr float SnapDistance = 0.2f;

enum CellKind : int8_t {
  EmptyCell = 0,
  // 1..4 AnimalCell, 5..8 SweeperAnimal
  BlockCell = 9,
  BonusAnimal = 10,
  BonusGlow = 11,
};

extern int8_t Board[BoardRows][BoardColumns];

struct CellMotionRecord {
  float targetX[BoardRows][BoardColumns];
  float targetY[BoardRows][BoardColumns];
  float drawnX[BoardRows][BoardColumns];
  float drawnY[BoardRows][BoardColumns];
};
extern CellMotionRecord CellMotion;

extern int PartsImage;
extern int32_t BoardOffsetX, BoardOffsetY;

enum GameMode : int32_t { Easy = 0, Normal = 1, Hard = 2 };

struct ModeRulesRecord {
  uint32_t seed;
  int32_t startRows;
  int32_t countdownAtNewGame;
  int32_t countdownAtTurnEnd;
  int32_t turnsPerSpout;
  int32_t turnsPerSpoutInPinch;
  int32_t bonusInSpouts;
  int32_t blocksInSpouts;
  float easeRate;
};
extern const ModeRulesRecord ModeRules[3];

// ---------------------------------------------------------------------------
// Play counters, falling pair, phases
// ---------------------------------------------------------------------------

extern int64_t Score;
extern int32_t ChainCounter, ClearedCount, BonusGroupCount, TurnCounter;
extern int32_t SpoutCount;

enum Orientation : int32_t { Right = 0, Below = 1, Left = 2, Above = 3 };

struct FallingPairRecord {
  float x1, y1, x2, y2;
  int8_t kind1, kind2;
  int32_t orientation;
};
extern FallingPairRecord FallingPair;

struct MoveRepeatRecord {
  int32_t left, right;
};
extern MoveRepeatRecord MoveRepeat;
extern float FallSpeed;

enum PlayPhaseValue : int32_t { Falling = 0, Landed = 1, Settling = 2, Leaving = 3, GameOver = 4 };
extern int32_t PlayPhase;
extern int32_t Countdown;
extern int32_t Paused;
extern int32_t Pinch;

struct NextPairRecord {
  int8_t kind1, kind2;
  float previewX1, previewY1, previewX2, previewY2;
};
extern NextPairRecord NextPair;

extern int BackgroundImage;
extern int32_t UseBackgroundImage;

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

enum MenuScreen : int32_t {
  Title = 0,
  MainMenu = 1,
  AnimalSelect = 2,
  ModeSelect = 3,
  Rules = 4,
  RankingMenu = 5,
  RankingEasy = 6,
  RankingNormal = 7,
  RankingHard = 8,
};
extern int32_t CurrentGameMode;
extern int32_t CurrentMenuScreen;
extern int32_t MenuCursor;
extern int32_t ChosenAnimalSet;

// ---------------------------------------------------------------------------
// High scores
// ---------------------------------------------------------------------------

struct ScoreTime {
  int32_t year, month, day, hour, minute, second;
};
struct ScoreTableRecord {
  int64_t scores[10][3];
  ScoreTime times[10][3];
};
extern ScoreTableRecord ScoreTable;

// ---------------------------------------------------------------------------
// Animal sets
// ---------------------------------------------------------------------------

struct AnimalCatalogueRecord {
  int32_t count;
  char16_t folderName[8][256];
  char16_t displayName[8][256];
  char16_t imagePath[8][256];
};
extern AnimalCatalogueRecord AnimalCatalogue;
// The file handle of the animal list while it is read, else 0.
extern int AnimalListHandle;
