// The resolve step, its erasures and scoring, and the turn end with its
// countdown and spout cadence. Boards are pictures of the well, one string
// per row with the last string the bottom row (row 11): '.' empty, '1'-'4'
// animals, '5'-'8' sweepers, '9' block, 'a' bonus animal.
#include "game/resolve.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "game/assets.h"
#include "game/board.h"
#include "game/gravity.h"
#include "game/pair.h"
#include "game/play_state.h"
#include "game/scene_rules.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/game_fixture.h"
#include "tests/support/sounds.h"
#include "tests/support/well.h"

namespace {

int CountPlays(int sound) {
  int plays = 0;
  for (const FakeSoundEvent& event : FakeSoundEvents()) {
    if (event.op == FakeSndPlay && event.sound == sound) {
      EXPECT_EQ(event.playType, PlayNoWait);
      EXPECT_EQ(event.fromStart, 1);
      plays++;
    }
  }
  return plays;
}

class Resolve : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    GetSound = LoadSound("resolve_get.wav");
    SpoutSound = LoadSound("resolve_spout.wav");
    ASSERT_GT(GetSound, 0);
    ASSERT_GT(SpoutSound, 0);
    FakeClearSoundEvents();
    PlayPhase = Settling;
    RandSeed(1);
  }
};

// One step on a picture: what is erased, what it scores, and whether the
// turn goes on (something erased: chain counted, get sound) or ends.
TEST_F(Resolve, OneStepErasesAndScoresByMode) {
  struct Case {
    const char* name;
    int32_t mode;
    int32_t chainBefore;
    Picture before, after;
    int32_t cleared;
    int64_t points;
    int32_t bonusGroups;
  };
  const Case cases[] = {
      {"easy pair of two", Easy, 0, {"11.3......"}, {"...3......"}, 2, 200, 0},
      {"normal bent group of four",
       Normal,
       0,
       {"2.........", "2.4.......", "22........"},
       {"..........", "..4.......", ".........."},
       4,
       6400,
       0},
      {"hard chain three of five", Hard, 2, {"733333...."}, {"7........."}, 5, 1093500, 0},
      {"easy several groups in one step",
       Easy,
       0,
       {"3.......4.", "3122.1.144"},
       {"..........", ".1...1.1.."},
       7,
       700,
       0},
      {"diagonal cells are no group",
       Easy,
       0,
       {"1212121212", "2121212121"},
       {"1212121212", "2121212121"},
       0,
       0,
       0},
      {"an animal and its sweeper are no group", Easy, 0, {"15..26..37"}, {"15..26..37"}, 0, 0, 0},
      {"blocks never erased",
       Normal,
       0,
       {"9.9.......", "9119999..."},
       {"9.9.......", "9..9999..."},
       2,
       3200,
       0},
      {"sweeper pair sweeps its kind in the whole well",
       Normal,
       0,
       {"2.....6...", "5...1....2", "..22..3...", "1.....66.2"},
       {"..........", "5...1.....", "......3...", "1........."},
       8,
       8 * 1600,
       0},
      {"lone sweeper next to three of its kind",
       Normal,
       0,
       {"..2.......", ".262......"},
       {"..2.......", ".262......"},
       0,
       0,
       0},
      {"sweepers of two kinds side by side",
       Hard,
       0,
       {"56..78....", "12..34...."},
       {"56..78....", "12..34...."},
       0,
       0,
       0},
      {"two bonus pairs in hard",
       Hard,
       0,
       {"aa.a......", "...a....a."},
       {"..........", "........a."},
       4,
       160000000,
       2},
      {"a bonus group of three is one group", Normal, 0, {"aaa......."}, {".........."}, 3, 10000000, 1},
      {"bonus animals in easy erase but score nothing",
       Easy,
       0,
       {"a.........", "a........."},
       {"..........", ".........."},
       2,
       0,
       1},
      {"bonus cells do not count in the chain score",
       Normal,
       1,
       {"11aa......"},
       {".........."},
       4,
       2 * 2 * 2 * 1600 + 10000000,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentGameMode = c.mode;
    SetWell(c.before);
    ChainCounter = c.chainBefore;
    TurnCounter = 0;
    ClearedCount = 77;
    Score = 1000;
    FakeClearSoundEvents();
    ResolveStep();
    EXPECT_EQ(Well(), Whole(c.after));
    EXPECT_EQ(ClearedCount, c.cleared);
    EXPECT_EQ(Score - 1000, c.points);
    EXPECT_EQ(BonusGroupCount, c.bonusGroups);
    if (c.cleared > 0) {
      EXPECT_EQ(ChainCounter, c.chainBefore + 1);
      EXPECT_EQ(CountPlays(GetSound), 1);
      EXPECT_EQ(PlayPhase, Settling);
    } else {
      EXPECT_EQ(ChainCounter, 0);
      EXPECT_EQ(CountPlays(GetSound), 0);
      EXPECT_EQ(PlayPhase, Falling);
      PlayPhase = Settling;
    }
  }
}

// A turn in Normal: 4 cells, then 3 brought together by gravity, then an
// empty step that ends the turn.
TEST_F(Resolve, ChainAcrossStepsInNormal) {
  CurrentGameMode = Normal;
  SetWell({"3.........", "1.........", "13........", "11........", "32........"});
  NextPair.kind1 = 2;
  NextPair.kind2 = 4;
  const struct {
    int32_t cleared;
    int64_t score;
    int32_t chain;
  } steps[] = {{4, 6400, 1}, {3, 6400 + 19200, 2}, {0, 6400 + 19200, 0}};
  for (const auto& step : steps) {
    ResolveStep();
    EXPECT_EQ(ClearedCount, step.cleared);
    EXPECT_EQ(Score, step.score);
    EXPECT_EQ(ChainCounter, step.chain);
    if (ClearedCount > 0) ApplyGravity();
  }
  EXPECT_EQ(Well(), Whole({".2........"}));
  EXPECT_EQ(PlayPhase, Falling);
  EXPECT_EQ(FallingPair.kind1, 2);
  EXPECT_EQ(FallingPair.kind2, 4);
  EXPECT_EQ(TurnCounter, 1);
  EXPECT_EQ(CountPlays(GetSound), 2);
}

// EraseGroup empties exactly the 4-connected cells of its kind, adds them
// to ClearedCount, and reads nothing outside rows 1-11, columns 1-10.
TEST_F(Resolve, EraseGroupFillsTheConnectedCellsOfItsKind) {
  struct Case {
    int32_t row, column;
    int8_t kind;
    Picture after;
    int32_t erased;
  };
  const Picture before = {"1.1.......", "111.2.....", "1.21......", "11.1...333"};
  const Case cases[] = {
      {8, 1, 1, {"..........", "....2.....", "..21......", "...1...333"}, 8},
      {11, 4, 1, {"1.1.......", "111.2.....", "1.2.......", "11.....333"}, 2},
      {11, 8, 3, {"1.1.......", "111.2.....", "1.21......", "11.1......"}, 3},
      // A kind that differs from the cell, or an empty start cell.
      {11, 8, 1, before, 0},
      {11, 3, 0, before, 0},
      // Outside rows 1-11 and columns 1-10: nothing is read or erased.
      {0, 1, 0, before, 0},
      {12, 1, 0, before, 0},
      {11, 0, 0, before, 0},
      {11, 11, 0, before, 0},
      {-1, 5, 1, before, 0},
      {5, -40, 1, before, 0},
      {100000, 100000, 1, before, 0},
      {INT32_MIN, INT32_MAX, 1, before, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    SetWell(before);
    ClearedCount = 5;
    EraseGroup(c.row, c.column, c.kind);
    EXPECT_EQ(Well(), Whole(c.after));
    EXPECT_EQ(ClearedCount, 5 + c.erased);
  }
  // Row 1 lies inside the fill's bounds.
  SetWell({"4........."});
  Board[1][1] = 4;
  for (int row = 2; row <= 10; row++) Board[row][1] = 4;
  ClearedCount = 0;
  EraseGroup(11, 1, 4);
  EXPECT_EQ(ClearedCount, 11);
  EXPECT_EQ(Board[1][1], EmptyCell);
}

// The turn end: the next pair's kinds at the spawn, orientation Right, the
// mode's countdown, and a spout on the mode's cadence (every third turn
// under a pinch).
TEST_F(Resolve, TurnEndCadenceByModeAndPinch) {
  struct Case {
    int32_t mode, pinch, turnsBefore;
    int32_t countdown, turnsAfter;
    bool spouts;
  };
  const Case cases[] = {
      {Easy, 0, 0, 60, 1, false},
      {Easy, 0, 1, 60, 2, false},
      {Easy, 0, 2, 60, 0, true},
      {Easy, 1, 1, 60, 2, false},
      {Easy, 1, 2, 60, 0, true},
      {Normal, 0, 0, 30, 1, false},
      {Normal, 0, 1, 30, 0, true},
      {Normal, 1, 0, 30, 1, false},
      {Normal, 1, 1, 30, 2, false},
      {Normal, 1, 2, 30, 0, true},
      {Hard, 0, 0, 15, 1, false},
      {Hard, 0, 1, 15, 0, true},
      {Hard, 1, 1, 15, 2, false},
      {Hard, 1, 2, 15, 0, true},
      // Leaving a pinch with a count of 2 spouts at the next turn end.
      {Normal, 0, 2, 30, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " pinch " + std::to_string(c.pinch) + " turns " +
                 std::to_string(c.turnsBefore));
    CurrentGameMode = c.mode;
    Pinch = c.pinch;
    TurnCounter = c.turnsBefore;
    SpoutCount = 0;
    SetWell({"1234123412"});
    FallingPair = FallingPairRecord{64.0f, 700.0f, 64.0f, 636.0f, 1, 2, Above};
    NextPair = NextPairRecord{7, 3, 1.0f, 2.0f, 3.0f, 4.0f};
    ChainCounter = 4;
    PlayPhase = Settling;
    FakeClearSoundEvents();
    TurnEnd();
    EXPECT_EQ(FallingPair.kind1, 7);
    EXPECT_EQ(FallingPair.kind2, 3);
    EXPECT_EQ(FallingPair.orientation, Right);
    EXPECT_EQ(FallingPair.x1, 320.0f);
    EXPECT_EQ(FallingPair.y1, 88.0f);
    EXPECT_EQ(FallingPair.x2, 384.0f);
    EXPECT_EQ(FallingPair.y2, 88.0f);
    EXPECT_EQ(NextPair.previewX1, 1.0f);  // the preview is left alone
    EXPECT_EQ(ChainCounter, 0);
    EXPECT_EQ(PlayPhase, Falling);
    EXPECT_EQ(Countdown, c.countdown);
    EXPECT_EQ(TurnCounter, c.turnsAfter);
    EXPECT_EQ(SpoutCount, c.spouts ? 1 : 0);
    EXPECT_EQ(CountPlays(SpoutSound), c.spouts ? 1 : 0);
    EXPECT_EQ(Board[10][1], c.spouts ? 1 : 0);  // the old bottom row moved up
  }
}

TEST_F(Resolve, SpoutsCountSpoutsNotTurns) {
  CurrentGameMode = Normal;
  for (int turn = 0; turn < 7; turn++) {
    SetWell({});
    ResolveStep();
  }
  EXPECT_EQ(SpoutCount, 3);
  EXPECT_EQ(TurnCounter, 1);
}

// The score of a step may carry Score past ScoreCap (the main loop holds it
// there), but no product or sum wraps around the 64-bit range.
TEST_F(Resolve, ScoreAdditionsSaturateInsteadOfOverflowing) {
  struct Case {
    const char* name;
    int32_t mode;
    int64_t scoreBefore;
    int32_t chainBefore;
    Picture board;
    int64_t scoreAfter;
  };
  const Case cases[] = {
      {"past the cap, exactly", Normal, ScoreCap - 100, 0, {"2222......"}, ScoreCap - 100 + 6400},
      {"at the cap", Hard, ScoreCap, 0, {"11........"}, ScoreCap + 16200},
      {"sum beyond the 64-bit range", Easy, INT64_MAX - 100, 0, {"11........"}, INT64_MAX},
      {"chain product beyond the 64-bit range", Hard, 0, 2000000, {"11........"}, INT64_MAX},
      {"long chain from the cap", Hard, ScoreCap, 3000000, {"1111111111"}, INT64_MAX},
      {"bonus beyond the 64-bit range", Hard, INT64_MAX - 1000, 0, {"aa........"}, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentGameMode = c.mode;
    SetWell(c.board);
    Score = c.scoreBefore;
    ChainCounter = c.chainBefore;
    ResolveStep();
    EXPECT_EQ(Score, c.scoreAfter);
    EXPECT_GE(Score, ScoreCap - 100);
  }
}

}  // namespace
