// Whole games through the replay core: a small key script per mode, played
// from the new game to the ranking, gives the recorded frame count, final
// score and board, and the same again when it is played a second time in the
// same process. Also the script reader and the tool's exit status for a
// malformed script.
#include "tools/replay/replay.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game/state.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const char* path, const std::string& bytes) {
  FILE* file = fopen(path, "wb");
  ASSERT_NE(file, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

// The source tree from the environment, else from this file's own path.
std::string ReplayDir() {
  const char* source = getenv("ZUMBELO_SOURCE_DIR");
  std::string file = __FILE__;
  std::string root = source != nullptr ? source : file.substr(0, file.rfind("/tests/game/"));
  return root + "/tests/game/replays/";
}

// Each test runs in a fresh folder laid out like the game's: one animal set.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(home_, sizeof(home_)), nullptr);
    char pattern[] = "/tmp/zumbelo-replay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_EQ(mkdir("Animal", 0755), 0);
    ASSERT_EQ(mkdir("Animal/zoo", 0755), 0);
    // "zoo" CR LF "Zoo" CR LF in UTF-16 little-endian after the mark.
    std::string list = "\xFF\xFE";
    for (char c : std::string("zoo\r\nZoo\r\n")) list += std::string(1, c) + '\0';
    WriteFile("Animal/list.txt", list);
    ASSERT_EQ(FakeWritePng("Animal/zoo/Parts.png", 768, 64, 0x808080FF), 0);
  }
  void TearDown() override {
    FakeReset();
    ASSERT_EQ(chdir(home_), 0);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  char home_[4096];
  std::string dir_;
};

TEST_F(ReplayTest, EachModesScriptPlaysToTheRecordedEndTwice) {
  for (const char* mode : {"easy", "normal", "hard"}) {
    SCOPED_TRACE(mode);
    std::vector<ReplayStep> steps;
    std::string error;
    ASSERT_EQ(LoadReplayScript((ReplayDir() + mode + ".txt").c_str(), &steps, &error), 0) << error;
    std::string expected = ReadText(ReplayDir() + mode + ".out");
    ASSERT_FALSE(expected.empty());

    ReplayResult first = RunReplay(ParseReplayMode(mode), steps);
    EXPECT_EQ(FormatReplayResult(first), expected);
    // The game ended and the ranking was reached; the score was recorded.
    EXPECT_EQ(first.phase, GameOver);
    EXPECT_EQ(first.scene, Menus);
    EXPECT_EQ(ScoreTable.scores[0][ParseReplayMode(mode)], first.score);

    ReplayResult second = RunReplay(ParseReplayMode(mode), steps);
    EXPECT_EQ(FormatReplayResult(second), expected);
    // The second game found the first one's score in save.dat.
    EXPECT_EQ(ScoreTable.scores[1][ParseReplayMode(mode)], first.score);
  }
}

// The first Easy pair (kinds 1 and 4) turned Below as it nears the start
// rows. At 452 pixels of fall the turn goes ahead and the pair locks at once
// upright in rows 8 and 9 of column 5; at 487 this frame's fall would carry
// animal 2 into row 10, so the turn is refused and the pair locks side by
// side in row 9 with nothing lost.
TEST_F(ReplayTest, FirstEasyPairTurnedBelowAboveTheStartRows) {
  struct Case {
    const char* script;
    const char* rows[4];  // board rows 8 to 11 after the lock
  };
  const Case cases[] = {
      {"512 -\n1 X\n1 -\n", {"000001000000", "000004000000", "023412341230", "012341234120"}},
      {"547 -\n1 X\n1 -\n", {"000000000000", "000001400000", "023412341230", "012341234120"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<ReplayStep> steps;
    std::string error;
    ASSERT_EQ(ParseReplayScript(c.script, &steps, &error), 0) << error;
    ReplayResult result = RunReplay(Easy, steps);
    EXPECT_EQ(result.phase, Falling);  // the turn has ended: the next pair waits
    int pieces = 0;
    for (int row = 0; row < 13; row++) {
      std::string line;
      for (int column = 0; column < 12; column++) {
        line += static_cast<char>('0' + result.board[row][column]);
        pieces += result.board[row][column] != EmptyCell;
      }
      if (row >= 8 && row <= 11) {
        EXPECT_EQ(line, c.rows[row - 8]) << "row " << row;
      }
    }
    EXPECT_EQ(pieces, 22);
  }
}

TEST_F(ReplayTest, ScriptReaderTakesStepsCommentsAndBlankLines) {
  std::vector<ReplayStep> steps;
  std::string error;
  ASSERT_EQ(ParseReplayScript("# a comment\n\n3 -\r\n  12\tLeft+Down   # hold both\n1 Z+X+Tab+P+Right\n",
                              &steps, &error),
            0);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].frames, 3);
  EXPECT_TRUE(steps[0].keys.empty());
  EXPECT_EQ(steps[1].frames, 12);
  EXPECT_EQ(steps[1].keys, (std::vector<int>{KeyLeft, KeyDown}));
  EXPECT_EQ(steps[2].keys, (std::vector<int>{KeyZ, KeyX, KeyTab, KeyP, KeyRight}));

  for (const char* bad : {"3", "x Left", "0 Left", "-1 Left", "3 left", "3 Left+", "3 Left Right", "3 Up",
                          "123456789 -", "3 +Left"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseReplayScript(std::string("1 -\n") + bad + "\n", &steps, &error), -1);
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

TEST_F(ReplayTest, ToolRefusesAMalformedScriptWithStatusTwo) {
  // The build tree from the environment, else two folders above this
  // test's working folder (build/tests/game).
  const char* binary = getenv("ZUMBELO_BINARY_DIR");
  std::string tool = (binary != nullptr ? std::string(binary) : std::string(home_) + "/../..") +
                     "/tools/replay/zumbelo-replay";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "zumbelo-replay not built";
  WriteFile("bad.txt", "10 Left\n5 Jump\n");
  WriteFile("good.txt", "1 -\n");
  struct Case {
    std::string arguments;
    int status;
  };
  const Case cases[] = {{"easy bad.txt", 2},
                        {"easy missing.txt", 2},
                        {"medium good.txt", 2},
                        {"easy", 2},
                        {"easy good.txt", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    int status = system(("'" + tool + "' " + c.arguments + " > out.txt 2> err.txt").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    if (c.status == 2) {
      EXPECT_FALSE(ReadText("err.txt").empty());
    }
  }
  // One frame of the first countdown: nothing has moved yet.
  std::string start = "frames 1\nscore 0\nphase 0\nspouts 0\nscene 3\n";
  EXPECT_EQ(ReadText("out.txt").substr(0, start.size()), start);
}

}  // namespace
