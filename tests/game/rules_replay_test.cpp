// A deterministic replay of whole games through the rules alone: each mode
// starts from its seed and start rows, every pair is locked where the
// scripted player's fixed placement rule puts it (the best of the nineteen
// places by touching equal neighbours and depth, keeping away from the
// spawn columns), the well is settled and resolved step by step, and the
// turn ends spout on the mode's cadence, until the game is over or 400
// pairs are played. The
// recorded outcome of each mode was worked out independently from the
// rules; running all of it twice in one process shows any hidden state.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "game/board.h"
#include "game/gravity.h"
#include "game/new_game.h"
#include "game/phases.h"
#include "game/resolve.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/game_fixture.h"
#include "tests/support/well.h"
#include "tools/scripted_player/scripted_player.h"

namespace {

using RulesReplay = GameTest;

struct Outcome {
  int32_t mode;
  int pairs, steps;
  bool over;
  int64_t score;
  int32_t spouts;
  uint32_t nextWord;
  Picture well;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.mode == b.mode && a.pairs == b.pairs && a.steps == b.steps && a.over == b.over &&
         a.score == b.score && a.spouts == b.spouts && a.nextWord == b.nextWord && a.well == b.well;
}

Outcome PlayGame(int32_t mode, int maxPairs) {
  CurrentGameMode = mode;
  PrepareNewGame();
  EndScriptedCountdown();

  Outcome outcome{mode, 0, 0, false, 0, 0, 0, {}};
  while (outcome.pairs < maxPairs && !outcome.over) {
    PairPlaceRecord place;
    ChooseScriptedPlace(&place);
    LockPairAt(place);
    outcome.pairs++;
    do {
      while (CountSettledCells() < WellCells) EaseCells();
      ResolveStep();
      outcome.steps++;
      if (ClearedCount > 0) ApplyGravity();
      outcome.over = GameOverReached();
    } while (!outcome.over && ClearedCount > 0);
    if (!outcome.over) EndScriptedCountdown();
  }
  outcome.score = Score;
  outcome.spouts = SpoutCount;
  outcome.nextWord = RandNext32();
  outcome.well = Well();
  return outcome;
}

void ExpectOutcome(const Outcome& got, const Outcome& want) {
  SCOPED_TRACE("mode " + std::to_string(want.mode));
  EXPECT_EQ(got.pairs, want.pairs);
  EXPECT_EQ(got.steps, want.steps);
  EXPECT_EQ(got.over, want.over);
  EXPECT_EQ(got.score, want.score);
  EXPECT_EQ(got.spouts, want.spouts);
  EXPECT_EQ(got.nextWord, want.nextWord);
  EXPECT_EQ(got.well, want.well);
}

// The games follow one another without a reset between them: each new game
// must set all that its play reads.
TEST_F(RulesReplay, ScriptedGamesGiveTheRecordedOutcomeEveryTime) {
  const Outcome recorded[] = {
      {Easy,
       400,
       925,
       false,
       301500LL,
       133,
       4142236090u,
       {"..5.......", "..8.......", "2.65......", "41217.....", "34324.....", "412437.4..", "321328.6.3",
        "232432.414", "1231482147", "4142313214"}},
      {Normal,
       150,
       348,
       true,
       274027200LL,
       71,
       1752429214u,
       {"34a7241a73", "1a248a4142", "314a423713", "1a14342124", "a423124343", "1a12432414", "31a1263121",
        "4232a24214", "1a21412131", "2312123242"}},
      {Hard,
       167,
       375,
       true,
       1331149300LL,
       75,
       2161099009u,
       {"3a34689681", "4328a4943a", "629a329a47", "2431a12124", "1a42423212", "31a1342343", "141245a537",
        "2343a41323", "14124a4214", "a231323423"}},
  };
  std::vector<Outcome> first;
  for (const Outcome& want : recorded) {
    first.push_back(PlayGame(want.mode, 400));
    ExpectOutcome(first.back(), want);
  }
  // The same games again, in another order, in the same process.
  for (int i = 2; i >= 0; i--) EXPECT_TRUE(PlayGame(recorded[i].mode, 400) == first[i]) << "mode " << i;
}

}  // namespace
