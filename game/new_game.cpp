// A new game (see new_game.h). The menus start it at the switch point of the
// rules screen's fade-out and enter the play scene right after it; the first
// play frame then starts the 60-frame wait of the first pair at its spawn.
// The assets come after the rules, so a refused tile image ends the program
// with the well already laid.
#include "game/new_game.h"

#include "game/animal_sets.h"
#include "game/assets.h"
#include "game/board.h"
#include "game/gravity.h"
#include "game/pair.h"
#include "game/play_state.h"
#include "game/reports.h"
#include "game/resolve.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "platform/platform.h"

int BackgroundImage;
int32_t UseBackgroundImage;

void ResetNewGameState(void) {
  BackgroundImage = 0;
  UseBackgroundImage = 0;
}

namespace {

const char16_t BackgroundImagePath[] = u"background-image/background.png";
// The set's tile image: twelve tiles of one cell each, side by side.
constexpr int PartsImageWidth = 12 * CellSize;
constexpr int PartsImageHeight = CellSize;

// The start rows from the bottom: the cell in column c of the row k rows
// above the bottom holds ((c - 1 + k) mod 4) + 1, the animals in turn.
void LayStartRows(int32_t rows) {
  for (int32_t k = 0; k < rows; k++) {
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
      Board[WellBottomRow - k][column] =
          static_cast<int8_t>((column - WellLeftColumn + k) % AnimalKinds + FirstAnimalCell);
    }
  }
}

// An image of the earlier game, released once the new game has its own.
void ReleaseImage(int image) {
  if (image != 0 && image != -1) DeleteHandle(image);
}

// The set's tile image: its twelve tiles and nothing else.
void LoadPartsImage(void) {
  int earlier = PartsImage;
  PartsImage = GfxLoadImage(AnimalCatalogue.imagePath[ChosenAnimalSet], 1);
  if (PartsImage == -1) {
    AnimalErrorCode = 5;
    FailAnimalData();
  }
  int width = 0;
  int height = 0;
  GfxImageSize(PartsImage, &width, &height);
  if (width != PartsImageWidth || height != PartsImageHeight) {
    AnimalErrorCode = 6;
    FailAnimalData();
  }
  ReleaseImage(earlier);
}

// The title music stops; the game music loops from its start unless it is
// already playing.
void SwitchMusic(void) {
  if (SndIsPlaying(TitleMusic) == 1) SndStop(TitleMusic);
  if (SndIsPlaying(GameMainMusic) == 0) SndPlay(GameMainMusic, PlayRepeat, 1);
}

// The optional background image replaces the mode's frame. A file that opens
// but does not load as an image counts as absent, so the frame is drawn.
void ProbeBackgroundImage(void) {
  UseBackgroundImage = 0;
  ReleaseImage(BackgroundImage);
  BackgroundImage = 0;
  int file = FileOpen(BackgroundImagePath, AsyncIsEnabled());
  if (file == 0) return;
  DeleteHandle(file);
  BackgroundImage = GfxLoadImage(BackgroundImagePath, 1);
  if (BackgroundImage != -1) UseBackgroundImage = 1;
}

}  // namespace

void PrepareNewGame(void) {
  const ModeRulesRecord& rules = CurrentModeRules();

  for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) Board[row][column] = EmptyCell;
  }
  RandSeed(rules.seed);
  LayStartRows(rules.startRows);
  for (int32_t row = WellTopRow; row <= WellBottomRow; row++) {
    for (int32_t column = WellLeftColumn; column <= WellRightColumn; column++) {
      if (Board[row][column] != EmptyCell) PutCellAtRest(row, column);
    }
  }

  NextPair.previewX1 = PreviewRest.x1;
  NextPair.previewX2 = PreviewRest.x2;
  NextPair.previewY1 = PreviewRest.y1;
  NextPair.previewY2 = PreviewRest.y2;
  FallingPair.x1 = PairSpawn.x1;
  FallingPair.y1 = PairSpawn.y1;
  FallingPair.x2 = PairSpawn.x2;
  FallingPair.y2 = PairSpawn.y2;

  // The first pair; the preview shows the same kinds until the end of the
  // first countdown draws the real next pair.
  DrawNextPairKinds(3);
  FallingPair.kind1 = NextPair.kind1;
  FallingPair.kind2 = NextPair.kind2;

  PlayPhase = Falling;
  FallingPair.orientation = Right;
  ChainCounter = 0;
  TurnCounter = 0;
  ShownHighScore = ScoreTable.scores[0][CurrentModeIndex()];
  Countdown = rules.countdownAtNewGame;
  SpoutCount = 0;
  Score = 0;
  BoardOffsetX = -32;
  BoardOffsetY = -88;
}

void StartNewGame(void) {
  PrepareNewGame();
  LoadPartsImage();
  SwitchMusic();
  ProbeBackgroundImage();
}
