// Definitions of the game's program-wide state (declared in state.h), with
// the per-mode rule constants.
#include "game/state.h"

int RunnerImage, WaitImage;

int TextureHandles[5];
int MusicHandles[2];
int EffectHandles[5];
LoadingProgressRecord LoadingProgress;
uint32_t LoadingRunnerStep;
int32_t LoadingRunnerTick;

int32_t AnimalErrorCode;

int8_t Board[BoardRows][BoardColumns];
CellMotionRecord CellMotion;
int PartsImage;
int32_t BoardOffsetX, BoardOffsetY;

// seed, start rows, countdown at a new game, at a turn end, turns per spout
// (no pinch, pinch), bonus animals and blocks in spout rows, easing rate.
const ModeRulesRecord ModeRules[3] = {
    {0, 2, 60, 60, 3, 3, 0, 0, 0.2f},
    {2048, 2, 60, 30, 2, 3, 1, 0, 0.3f},
    {32768, 3, 60, 15, 2, 3, 1, 1, 0.4f},
};

int64_t Score;
int32_t ChainCounter, ClearedCount, BonusGroupCount, TurnCounter;
int32_t SpoutCount;
FallingPairRecord FallingPair;
MoveRepeatRecord MoveRepeat;
float FallSpeed;
int32_t PlayPhase;
int32_t Countdown;
int32_t Paused;
int32_t Pinch;
NextPairRecord NextPair;
int BackgroundImage;
int32_t UseBackgroundImage;

int32_t CurrentGameMode;
int32_t CurrentMenuScreen;
int32_t MenuCursor;
int32_t ChosenAnimalSet;

ScoreTableRecord ScoreTable;
AnimalCatalogueRecord AnimalCatalogue;
int AnimalListHandle;
