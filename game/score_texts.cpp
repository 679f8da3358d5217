// The watch on the score table for the text cache (see score_texts.h): a
// copy of the table as it stood when its texts were last warmed. The texts
// themselves are formatted by the modules that draw them.
#include "game/score_texts.h"

#include <string.h>

#include "game/hud.h"
#include "game/menu_draw.h"
#include "game/scores.h"

namespace {

// The scores whose texts were last warmed; none before the first frame.
ScoreTableRecord warmedScores;
int scoresWarmed = 0;

}  // namespace

void WarmChangedScores(void) {
  if (scoresWarmed && memcmp(&warmedScores, &ScoreTable, sizeof ScoreTable) == 0) return;
  WarmRankingRows();
  WarmHudScores();
  warmedScores = ScoreTable;
  scoresWarmed = 1;
}

void ResetScoreTextState(void) {
  warmedScores = ScoreTableRecord{};
  scoresWarmed = 0;
}
