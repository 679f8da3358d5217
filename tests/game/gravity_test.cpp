// Gravity and spout rows. Boards are pictures of the well, one string per
// row with the last string the bottom row (row 11): '.' empty, '1'-'4'
// animals, '5'-'8' sweepers, '9' block, 'a' bonus animal. Exact spout rows
// and draw counts were worked out by hand from the generator's sequence for
// each seed; the sweeps over many spouts check the row's own rules.
#include "game/gravity.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/board.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/game_fixture.h"
#include "tests/support/sounds.h"
#include "tests/support/well.h"

namespace {

std::string BottomRow(void) {
  return Well().back();
}

// Every well position's four motion values set to a marker, so that any
// value a rule writes shows up.
constexpr float Marker = -7.0f;
void MarkMotion(void) {
  for (int row = 0; row < BoardRows; row++) {
    for (int column = 0; column < BoardColumns; column++) {
      CellMotion.targetX[row][column] = CellMotion.targetY[row][column] = Marker;
      CellMotion.drawnX[row][column] = CellMotion.drawnY[row][column] = Marker;
    }
  }
}

// The number of words drawn since RandSeed(seed), given the word that the
// generator answers next.
int DrawsMade(uint32_t seed, uint32_t nextWord) {
  RandSeed(seed);
  for (int draws = 0; draws < 100000; draws++) {
    if (RandNext32() == nextWord) return draws;
  }
  return -1;
}

class Gravity : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    SpoutSound = LoadSound("gravity_spout.wav");
    ASSERT_GT(SpoutSound, 0);
    FakeClearSoundEvents();
  }
};

// Every column packs at the bottom in its order; a moved piece's drawnY is
// its old row's height, and nothing else of the motion grids is written.
TEST_F(Gravity, PacksEveryColumnAndDrawsMovedPiecesFromTheirOldRow) {
  struct Moved {
    int row, column;
    float drawnY;
  };
  struct Case {
    const char* name;
    Picture before, after;
    std::vector<Moved> moved;
  };
  const Case cases[] = {
      {"pieces in rows 5 and 9",
       {"3.........", "..........", "..........", "..........", "2.........", "..........", ".........."},
       {"3.........", "2........."},
       {{11, 1, 576.0f}, {10, 1, 320.0f}}},
      {"empty and packed columns stay as they are",
       {"1.2.......", "2.1.......", "1.2......."},
       {"1.2.......", "2.1.......", "1.2......."},
       {}},
      {"blocks and bonus animals fall, pieces rest on them",
       {"....1.....", "..........", "....9.....", "..........", "....a.....", ".........."},
       {"....1.....", "....9.....", "....a....."},
       {{11, 5, 640.0f}, {10, 5, 512.0f}, {9, 5, 384.0f}}},
      {"a full column over one gap moves every piece one row",
       {".......1..", ".......2..", ".......3..", ".......4..", ".......1..", ".......2..", ".......3..",
        ".......4..", ".......1..", ".........."},
       {".......1..", ".......2..", ".......3..", ".......4..", ".......1..", ".......2..", ".......3..",
        ".......4..", ".......1.."},
       {{11, 8, 640.0f},
        {10, 8, 576.0f},
        {9, 8, 512.0f},
        {8, 8, 448.0f},
        {7, 8, 384.0f},
        {6, 8, 320.0f},
        {5, 8, 256.0f},
        {4, 8, 192.0f},
        {3, 8, 128.0f}}},
      {"gaps between pieces close",
       {"........2.", ".........1", "........4.", ".........3", "........1.", ".........."},
       {"........2.", "........41", "........13"},
       {{11, 9, 640.0f}, {10, 9, 512.0f}, {9, 9, 384.0f}, {11, 10, 576.0f}, {10, 10, 448.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWell(c.before);
    MarkMotion();
    ApplyGravity();
    EXPECT_EQ(Well(), Whole(c.after));
    for (int row = 0; row < BoardRows; row++) {
      for (int column = 0; column < BoardColumns; column++) {
        float expected = Marker;
        for (const Moved& moved : c.moved) {
          if (moved.row == row && moved.column == column) expected = moved.drawnY;
        }
        EXPECT_EQ(CellMotion.drawnY[row][column], expected) << row << "," << column;
        EXPECT_EQ(CellMotion.drawnX[row][column], Marker);
        EXPECT_EQ(CellMotion.targetY[row][column], Marker);
      }
    }
  }
}

// A piece that stands in row 1 falls into the well like any other.
TEST_F(Gravity, TakesPiecesFromRowOne) {
  SetWell({});
  Board[1][4] = 3;
  MarkMotion();
  ApplyGravity();
  EXPECT_EQ(Board[1][4], EmptyCell);
  EXPECT_EQ(Board[11][4], 3);
  EXPECT_EQ(CellMotion.drawnY[11][4], 64.0f);
}

// The shift: the well moves up one row, row 2 is lost, every drawn height
// falls by 64 with its position, the new row is drawn; the count rises and
// the spout sound plays.
TEST_F(Gravity, SpoutShiftsTheWellUpOneRow) {
  RandSeed(5);
  SetWell({"..1.......", "..2.......", "..........", "..........", "..........", "..........", "..........",
           "..........", "..........", "3........4"});
  for (int row = 0; row < BoardRows; row++) {
    for (int column = 0; column < BoardColumns; column++) {
      CellMotion.drawnY[row][column] = static_cast<float>(64 * row + 1);
      CellMotion.drawnX[row][column] = CellMotion.targetY[row][column] = Marker;
    }
  }
  SpoutAnimals();
  EXPECT_EQ(Board[2][3], 2);  // the piece in row 2 is gone, the one below took its place
  EXPECT_EQ(Board[10][1], 3);
  EXPECT_EQ(Board[10][10], 4);
  for (int row = 0; row < BoardRows; row++) {
    for (int column = 0; column < BoardColumns; column++) {
      const bool well = BoardIsWellCell(row, column);
      EXPECT_EQ(CellMotion.drawnY[row][column], static_cast<float>(64 * row + 1 - (well ? 64 : 0)));
      EXPECT_EQ(CellMotion.drawnX[row][column], Marker);
      if (!well) {
        EXPECT_EQ(Board[row][column], EmptyCell);
      }
    }
  }
  for (int column = WellLeftColumn; column <= WellRightColumn; column++)
    EXPECT_NE(Board[11][column], EmptyCell);
  EXPECT_EQ(SpoutCount, 1);
  ASSERT_EQ(FakeSoundEvents().size(), 1u);
  EXPECT_EQ(FakeSoundEvents()[0].op, FakeSndPlay);
  EXPECT_EQ(FakeSoundEvents()[0].sound, SpoutSound);
  EXPECT_EQ(FakeSoundEvents()[0].playType, PlayNoWait);
  EXPECT_EQ(FakeSoundEvents()[0].fromStart, 1);
}

// Exact rows and the exact number of words drawn, for given seeds.
TEST_F(Gravity, SpoutRowsAndDrawCountsForGivenSeeds) {
  struct Case {
    const char* name;
    int32_t mode;
    uint32_t seed;
    int32_t spoutsBefore;
    Picture before, after;
    int draws;
  };
  const Case cases[] = {
      {"easy, first spout, empty well", Easy, 0, 0, {}, {"3141431231"}, 59},
      {"normal, fourth spout: sweepers and a bonus animal",
       Normal,
       2048,
       3,
       {"1234123412"},
       {"1234123412", "a173834136"},
       176},
      {"hard, first spout",
       Hard,
       32768,
       0,
       {"1234123412", "2341234123"},
       {"1234123412", "2341234123", "321a413232"},
       90},
      {"hard, eighth spout",
       Hard,
       32768,
       7,
       {"9.9.......", "2341234123"},
       {"9.9.......", "2341234123", "3183a28372"},
       130},
      {"hard, several blocks from one spout", Hard, 48, 0, {"1234123412"}, {"1234123412", "a199342941"}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentGameMode = c.mode;
    SpoutCount = c.spoutsBefore;
    SetWell(c.before);
    RandSeed(c.seed);
    SpoutAnimals();
    EXPECT_EQ(Well(), Whole(c.after));
    EXPECT_EQ(SpoutCount, c.spoutsBefore + 1);
    EXPECT_EQ(DrawsMade(c.seed, RandNext32()), c.draws);
  }
}

// Ten bonus draws in Normal and Hard and ten block draws in Hard, whatever
// is placed: a well that takes neither a bonus animal (bonus animals above
// every column) nor a block (five already) draws exactly as many words as
// an empty one.
TEST_F(Gravity, SpoutDrawsDoNotDependOnWhatIsPlaced) {
  for (int32_t mode : {Normal, Hard}) {
    for (uint32_t seed : {3u, 48u, 901u}) {
      SCOPED_TRACE(std::to_string(mode) + " seed " + std::to_string(seed));
      CurrentGameMode = mode;
      SpoutCount = 0;
      SetWell({"..........", "aaaaaaaaaa"});
      RandSeed(seed);
      SpoutAnimals();
      const uint32_t afterFull = RandNext32();
      EXPECT_EQ(BottomRow().find('a'), std::string::npos);
      SpoutCount = 0;
      SetWell({"99999.....", ".........."});
      RandSeed(seed);
      SpoutAnimals();
      EXPECT_EQ(BottomRow().find('9'), std::string::npos);
      EXPECT_EQ(RandNext32(), afterFull);
      SpoutCount = 0;
      SetWell({});
      RandSeed(seed);
      SpoutAnimals();
      EXPECT_EQ(RandNext32(), afterFull);
    }
  }
}

// Many spouts in a row per mode: the new row's own rules hold every time.
TEST_F(Gravity, SpoutRowRulesOverManySpouts) {
  for (int32_t mode : {Easy, Normal, Hard}) {
    SCOPED_TRACE(mode);
    CurrentGameMode = mode;
    SpoutCount = 0;
    SetWell({});
    RandSeed(12345u + static_cast<uint32_t>(mode));
    int sweepers = 0, bonusAnimals = 0, blocks = 0;
    for (int spout = 0; spout < 400; spout++) {
      int blocksBefore = 0;
      for (int row = 3; row <= WellBottomRow; row++) {
        for (int column = WellLeftColumn; column <= WellRightColumn; column++)
          blocksBefore += Board[row][column] == 9;
      }
      const int32_t fourth = SpoutCount % 4 == 3;
      SpoutAnimals();
      int bonusInRow = 0;
      for (int column = WellLeftColumn; column <= WellRightColumn; column++) {
        const int8_t kind = Board[11][column];
        ASSERT_GE(kind, 1);
        ASSERT_LE(kind, 10);
        if (kind != BlockCell) {
          EXPECT_NE(kind, Board[11][column - 1]) << "spout " << spout << " column " << column;
          EXPECT_NE(kind, Board[10][column]) << "spout " << spout << " column " << column;
        }
        if (kind >= 5 && kind <= 8) {
          EXPECT_TRUE(fourth) << "spout " << spout;
          sweepers++;
        }
        if (kind == BonusAnimal) bonusInRow++;
        if (kind == BlockCell) {
          EXPECT_EQ(mode, Hard);
          EXPECT_NE(column, 5);
          EXPECT_NE(column, 6);
          EXPECT_LT(blocksBefore, 5) << "spout " << spout;
          blocks++;
        }
      }
      EXPECT_LE(bonusInRow, mode == Easy ? 0 : 1);
      bonusAnimals += bonusInRow;
    }
    EXPECT_EQ(SpoutCount, 400);
    EXPECT_GT(sweepers, 0);
    if (mode != Easy) {
      EXPECT_GT(bonusAnimals, 0);
    }
    if (mode == Hard) {
      EXPECT_GT(blocks, 0);
    }
  }
}

// The block count is taken once before the ten draws: a well with four
// blocks may get several in one spout; one with five gets none.
TEST_F(Gravity, BlocksAreCountedOnceBeforeTheDraws) {
  CurrentGameMode = Hard;
  RandSeed(777);
  int mostInOneSpout = 0;
  for (int spout = 0; spout < 400; spout++) {
    for (int blocksBefore : {4, 5}) {
      SpoutCount = 0;
      SetWell({"..........", "..........", "..........", "..........", "..........", "..........",
               blocksBefore == 4 ? "9.9.9.9..." : "9.9.9.9.9.", "..........", ".........."});
      SpoutAnimals();
      const std::string row = BottomRow();
      const int added = static_cast<int>(std::count(row.begin(), row.end(), '9'));
      if (blocksBefore == 5) {
        EXPECT_EQ(added, 0);
      }
      mostInOneSpout = std::max(mostInOneSpout, added);
    }
  }
  EXPECT_GE(mostInOneSpout, 2);
}

}  // namespace
