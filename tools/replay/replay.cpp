// The replay core (see replay.h).
#include "tools/replay/replay.h"

#include <stdio.h>
#include <string.h>

#include "game/animal_sets.h"
#include "game/board.h"
#include "game/gravity.h"
#include "game/loop.h"
#include "game/menus.h"
#include "game/new_game.h"
#include "game/play_state.h"
#include "game/resolve.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "platform/fake/fake.h"
#include "platform/platform.h"

int32_t ParseReplayMode(const char* name) {
  if (strcmp(name, "easy") == 0) return Easy;
  if (strcmp(name, "normal") == 0) return Normal;
  if (strcmp(name, "hard") == 0) return Hard;
  return -1;
}

namespace {

// Matching is exact and case-sensitive, so "left" or an empty name (as in "Left+" or "Left++Down")
// gives -1 and fails the step.
int KeyNamed(const std::string& name) {
  static const struct {
    const char* name;
    int key;
  } keys[] = {
      {"Left", KeyLeft}, {"Right", KeyRight}, {"Down", KeyDown}, {"Z", KeyZ},
      {"X", KeyX},       {"Tab", KeyTab},     {"P", KeyP},
  };
  for (const auto& entry : keys) {
    if (name == entry.name) return entry.key;
  }
  return -1;
}

bool IsBlank(char c) {
  // '\r' counts as a blank so that a script with CRLF line ends still splits into the same fields.
  return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into its blank-separated fields.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) i++;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) i++;
    // Trailing blanks leave i equal to start, so no empty field is added.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A frame count: decimal digits, 1 to 99,999,999.
bool ParseFrames(const std::string& text, int32_t* frames) {
  // At most eight digits keeps the value within 99,999,999, so it cannot overflow int32_t; leading
  // zeros are accepted, "007" giving 7.
  if (text.empty() || text.size() > 8) return false;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // "0" and "000" both parse to zero and are refused.
  if (value == 0) return false;
  *frames = value;
  return true;
}

bool ParseKeys(const std::string& text, std::vector<int>* keys) {
  keys->clear();
  // "-" alone gives an empty key list; "-" joined to others, as in "-+Left", fails because "-" is
  // not a key name.
  if (text == "-") return true;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('+', start);
    // For "Left+Down" the first pass takes "Left" (end 4), the next starts at 5 and, finding no
    // '+', takes "Down" to the end.
    std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    int key = KeyNamed(name);
    if (key < 0) return false;
    keys->push_back(key);
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

int ParseReplayScript(const std::string& text, std::vector<ReplayStep>* steps, std::string* error) {
  steps->clear();
  size_t position = 0;
  int lineNumber = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    // A last line without a newline is still read; position then passes the text's size and the
    // loop ends.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(position, end - position);
    position = end + 1;
    // Blank and comment-only lines are counted too, so the number in an error is the line's number
    // in the file.
    lineNumber++;

    size_t comment = line.find('#');
    // The comment is cut off before splitting, so "60 - # wait" still has exactly two fields.
    if (comment != std::string::npos) line.erase(comment);
    std::vector<std::string> fields = Fields(line);
    if (fields.empty()) continue;

    ReplayStep step;
    if (fields.size() != 2 || !ParseFrames(fields[0], &step.frames) || !ParseKeys(fields[1], &step.keys)) {
      *error =
          "line " + std::to_string(lineNumber) +
          ": expected \"<frames> <keys>\" (frames 1 to 99999999; keys \"-\" or Left, Right, Down, Z, X, Tab, "
          "P joined by \"+\")";
      // The steps of the lines before the bad one stay in *steps.
      return -1;
    }
    steps->push_back(step);
  }
  return 0;
}

int LoadReplayScript(const char* path, std::vector<ReplayStep>* steps, std::string* error) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) {
    *error = std::string("cannot read the script \"") + path + "\"";
    return -1;
  }
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
  // fread returns 0 both at the end of the file and on a read error; ferror tells them apart.
  bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) {
    *error = std::string("cannot read the script \"") + path + "\"";
    return -1;
  }
  if (ParseReplayScript(text, steps, error) != 0) {
    *error = std::string(path) + ": " + *error;
    return -1;
  }
  return 0;
}

int RunReplay(int32_t mode, const std::vector<ReplayStep>& steps, const char* saveFile, ReplayResult* out) {
  // A refused save file name returns before any library or game state is reset.
  if (SetSaveFile(saveFile) != 0) return -1;
  // The library and the game as at process start, so that every replay of a
  // script plays the same game.
  FakeReset();
  ResetGameState();
  SysApiLock();
  SysStart();
  SysApiUnlock();
  LoadOrCreateSave();
  LoadAnimalList();

  // The rules screen's switch point: the menus start the game and enter the
  // play scene, and the fade-out is at 250, to be turned into the fade-in by
  // this same frame's fade step.
  CurrentGameMode = mode;
  ChosenAnimalSet = 0;
  CurrentMenuScreen = Rules;
  StartNewGame();
  CurrentScene = Play;
  Fade.mode = FadeOut;
  Fade.alpha = 250;

  ReplayResult result{};
  bool playing = true;
  for (const ReplayStep& step : steps) {
    // playing is tested before each frame, so a step stops part way once the game has left the
    // play scene.
    for (int32_t i = 0; i < step.frames && playing; i++) {
      FakePushKeyFrame(step.keys);
      // The frame's own fade step comes after the scene step; the Escape key
      // is never scripted, so the frame never asks the loop to end.
      GameFrame();
      // The frame that leaves the play scene is counted.
      result.frames++;
      // Clearing the fake's draw and sound records each frame keeps them from growing over a long
      // script.
      FakeClearDrawCalls();
      FakeClearSoundEvents();
      playing = CurrentScene == Play;
    }
    if (!playing) break;
  }

  result.score = Score;
  result.phase = PlayPhase;
  result.spouts = SpoutCount;
  result.scene = CurrentScene;
  memcpy(result.board, Board, sizeof(result.board));
  // The outcome is read from the game state before the library is shut down.
  SysEnd();
  *out = result;
  return 0;
}

std::string FormatReplayResult(const ReplayResult& result) {
  std::string out;
  out += "frames " + std::to_string(result.frames) + "\n";
  out += "score " + std::to_string(result.score) + "\n";
  out += "phase " + std::to_string(result.phase) + "\n";
  out += "spouts " + std::to_string(result.spouts) + "\n";
  out += "scene " + std::to_string(result.scene) + "\n";
  static const char digits[] = "0123456789abcdef";
  for (int row = 0; row < 13; row++) {
    // Only the low four bits are printed, so a cell of -1 shows as 'f'.
    for (int column = 0; column < 12; column++) out += digits[result.board[row][column] & 0x0F];
    out += "\n";
  }
  return out;
}
