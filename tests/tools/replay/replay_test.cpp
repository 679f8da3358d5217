// Whole games through the replay core: a small key script per mode, played
// from the new game to the ranking, gives the recorded frame count, final
// score and board, and the same again when it is played a second time in the
// same process. Also the script reader, the tool's exit status for a wrong
// call, and the tool leaving the game directory alone: it writes a save file
// only where it is told to.
#include "tools/replay/replay.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "game/board.h"
#include "game/menus.h"
#include "game/play_state.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The source tree from the environment, else from this file's own path.
std::string ReplayDir() {
  const char* source = getenv("ZUMBELO_SOURCE_DIR");
  std::string file = __FILE__;
  std::string root = source != nullptr ? source : file.substr(0, file.rfind("/tests/tools/replay/"));
  return root + "/tests/tools/replay/replays/";
}

// The replay tool of this build. The test fails, not skips, without it:
// building the test builds the tool.
std::string ToolPath() {
  const char* binary = getenv("ZUMBELO_BINARY_DIR");
  return std::string(binary != nullptr ? binary : "") + "/tools/replay/zumbelo-replay";
}

// Every file and folder under root with its bytes (folders with none).
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    files[entry.path().string()] = entry.is_regular_file() ? ReadText(entry.path().string()) : "<folder>";
  }
  return files;
}

// A board row after a game, one digit a cell.
std::string BoardRow(const ReplayResult& result, int row) {
  std::string line;
  for (int column = 0; column < 12; column++) line += static_cast<char>('0' + result.board[row][column]);
  return line;
}

int CountPieces(const ReplayResult& result) {
  int pieces = 0;
  for (int row = 0; row < 13; row++) {
    for (int column = 0; column < 12; column++) pieces += result.board[row][column] != EmptyCell;
  }
  return pieces;
}

// Each test runs in a fresh folder "game" laid out like the game's
// directory, with one animal set, and works in it.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(EnterTempFolder(&folder_, "replay"), 0);
    game_ = folder_.path + "/game";
    ASSERT_EQ(mkdir(game_.c_str(), 0755), 0);
    ASSERT_EQ(chdir(game_.c_str()), 0);
    ASSERT_EQ(mkdir("Animal", 0755), 0);
    ASSERT_EQ(mkdir("Animal/zoo", 0755), 0);
    // "zoo" CR LF "Zoo" CR LF in UTF-16 little-endian after the mark.
    std::string list = "\xFF\xFE";
    for (char c : std::string("zoo\r\nZoo\r\n")) list += std::string(1, c) + '\0';
    WriteFile("Animal/list.txt", list);
    ASSERT_EQ(FakeWritePng("Animal/zoo/Parts.png", 768, 64, 0x808080FF), 0);
  }
  void TearDown() override { FakeReset(); }
  TempFolder folder_;  // holds the game folder; removed after each case
  std::string game_;
};

TEST_F(ReplayTest, EachModesScriptPlaysToTheRecordedEndTwice) {
  for (const char* mode : {"easy", "normal", "hard"}) {
    SCOPED_TRACE(mode);
    std::vector<ReplayStep> steps;
    std::string error;
    ASSERT_EQ(LoadReplayScript((ReplayDir() + mode + ".txt").c_str(), &steps, &error), 0) << error;
    std::string expected = ReadText(ReplayDir() + mode + ".out");
    ASSERT_FALSE(expected.empty());

    ReplayResult first;
    ASSERT_EQ(RunReplay(ParseReplayMode(mode), steps, "scores.dat", &first), 0);
    EXPECT_EQ(FormatReplayResult(first), expected);
    // The game ended and the ranking was reached; the score was recorded.
    EXPECT_EQ(first.phase, GameOver);
    EXPECT_EQ(first.scene, Menus);
    EXPECT_EQ(ScoreTable.scores[0][ParseReplayMode(mode)], first.score);

    ReplayResult second;
    ASSERT_EQ(RunReplay(ParseReplayMode(mode), steps, "scores.dat", &second), 0);
    EXPECT_EQ(FormatReplayResult(second), expected);
    // The second game found the first one's score in the save file.
    EXPECT_EQ(ScoreTable.scores[1][ParseReplayMode(mode)], first.score);
  }
}

// A mode value outside the three plays Easy's game throughout: its rules,
// fall speed, scores, frame, ranking column and ranking screen.
TEST_F(ReplayTest, AModeOutsideTheThreePlaysAsEasy) {
  std::vector<ReplayStep> steps;
  std::string error;
  ASSERT_EQ(LoadReplayScript((ReplayDir() + "easy.txt").c_str(), &steps, &error), 0) << error;
  std::string expected = ReadText(ReplayDir() + "easy.out");
  for (int32_t mode : {-1, 3, 1000}) {
    SCOPED_TRACE(mode);
    ReplayResult result;
    ASSERT_EQ(RunReplay(mode, steps, nullptr, &result), 0);
    EXPECT_EQ(FormatReplayResult(result), expected);
    EXPECT_EQ(ScoreTable.scores[0][Easy], result.score);
    EXPECT_EQ(CurrentMenuScreen, RankingEasy);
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
    ReplayResult result;
    ASSERT_EQ(RunReplay(Easy, steps, nullptr, &result), 0);
    EXPECT_EQ(result.phase, Falling);  // the turn has ended: the next pair waits
    for (int row = 8; row <= 11; row++) EXPECT_EQ(BoardRow(result, row), c.rows[row - 8]) << "row " << row;
    EXPECT_EQ(CountPieces(result), 22);
  }
}

// Three Easy pairs dropped upright under the spawn fill column 5 to row 3;
// the fourth, turned Below as it leaves its spawn, locks at once with
// animal 2 in the top row of the well and animal 1 above the well, where it
// is lost. The resolve step that follows ends the game in that frame (329);
// 175 frames later the ranking is reached, and the score of 0 enters none.
TEST_F(ReplayTest, AnimalOneAboveTheWellIsLostAndTheGameEnds) {
  std::vector<ReplayStep> steps;
  std::string error;
  ASSERT_EQ(ParseReplayScript("60 -\n1 X\n55 Down\n43 -\n1 Z\n55 Down\n37 -\n1 X\n55 Down\n20 -\n1 X\n3 -\n"
                              "200 -\n",
                              &steps, &error),
            0)
      << error;
  ReplayResult result;
  ASSERT_EQ(RunReplay(Easy, steps, nullptr, &result), 0);
  EXPECT_EQ(result.phase, GameOver);
  EXPECT_EQ(result.frames, 329 + 175);
  EXPECT_EQ(result.scene, Menus);
  EXPECT_EQ(CurrentMenuScreen, RankingEasy);
  EXPECT_EQ(result.score, 0);
  EXPECT_EQ(ScoreTable.scores[0][Easy], 0);
  const char* top[] = {"000000000000", "000000000000", "000003000000", "000002000000"};
  for (int row = 0; row < 4; row++) EXPECT_EQ(BoardRow(result, row), top[row]) << "row " << row;
  // The start rows, a spout row, three pairs and animal 2.
  EXPECT_EQ(CountPieces(result), 20 + 10 + 6 + 1);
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

TEST_F(ReplayTest, ToolRefusesAWrongCallWithStatusTwo) {
  std::string tool = ToolPath();
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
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
                        {"--game-dir missing easy good.txt", 2},
                        {"--save '' easy good.txt", 2},
                        {"--fast easy good.txt", 2},
                        {"easy good.txt --save", 2},
                        {"--save", 2},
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

// The recorded Easy game ends in a ranking entry. Played from the game
// directory or from elsewhere with --game-dir, it leaves the game directory
// as it was; with --save its score goes to the named file alone.
TEST_F(ReplayTest, ToolWritesNoFileButTheSaveFileItIsGiven) {
  std::string tool = ToolPath();
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  std::string caller = folder_.path + "/caller";
  ASSERT_EQ(mkdir(caller.c_str(), 0755), 0);
  std::string script = ReplayDir() + "easy.txt";
  std::string expected = ReadText(ReplayDir() + "easy.out");
  int64_t score = std::stoll(expected.substr(expected.find("score ") + 6));
  ASSERT_GT(score, 0);
  const std::map<std::string, std::string> game = Snapshot(game_);

  struct Case {
    const char* name;
    std::string folder, arguments;
    std::string save;  // the file the score goes to, or none
  };
  const Case cases[] = {
      {"in the game directory", game_, "easy '" + script + "'", ""},
      {"from elsewhere", caller, "--game-dir '" + game_ + "' easy '" + script + "'", ""},
      {"a save file named from elsewhere", caller,
       "--game-dir '" + game_ + "' --save scores.dat easy '" + script + "'", caller + "/scores.dat"},
      {"a save file named in the game directory", caller,
       "--save '" + game_ + "/save.dat' --game-dir '" + game_ + "' easy '" + script + "'",
       game_ + "/save.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = "cd '" + c.folder + "' && '" + tool + "' " + c.arguments + " > '" + folder_.path +
                          "/out.txt' 2> '" + folder_.path + "/err.txt'";
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << ReadText(folder_.path + "/err.txt");
    EXPECT_EQ(ReadText(folder_.path + "/out.txt"), expected);

    std::map<std::string, std::string> want = game;
    std::map<std::string, std::string> wantCaller;
    std::string saved;
    if (!c.save.empty()) {
      saved = ReadText(c.save);
      (c.save.rfind(game_, 0) == 0 ? want : wantCaller)[c.save] = saved;
    }
    EXPECT_EQ(Snapshot(game_), want);
    EXPECT_EQ(Snapshot(caller), wantCaller);
    if (c.save.empty()) continue;
    // The file holds the game's score at the first place of Easy.
    ASSERT_EQ(saved.size(), 970u);
    int64_t first = 0;
    for (int i = 7; i >= 0; i--) first = first << 8 | static_cast<uint8_t>(saved[10 + i]);
    EXPECT_EQ(first, score);
    ASSERT_EQ(unlink(c.save.c_str()), 0);
  }
}

}  // namespace
