// zumbelo-replay [--game-dir DIR] [--save FILE] <easy|normal|hard> <script>:
// plays the script as a game of that mode with the game directory's animal
// sets and prints the outcome (see replay.h). It writes no file but the save
// file it is given. A wrong call or a malformed script gives a message and
// exit status 2.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "tools/replay/replay.h"

namespace {

const char Usage[] =
    "usage: zumbelo-replay [--game-dir DIR] [--save FILE] <easy|normal|hard> <script>\n"
    "\n"
    "Plays the script as a game of that mode on the recording fake, from the\n"
    "start of the game to its end or the end of the script, and prints the\n"
    "frames run, score, phase, spouts, scene and the 13 board rows.\n"
    "\n"
    "  --game-dir DIR  the game directory to play from: its Animal/list.txt\n"
    "                  and the first set listed there (default: the working\n"
    "                  folder). Nothing is written there.\n"
    "  --save FILE     the rankings: FILE is read first (created when absent)\n"
    "                  and written when the finished game enters a ranking.\n"
    "                  Without it the rankings start empty and no save file\n"
    "                  is read or written.\n"
    "\n"
    "The script has one step a line, \"<frames> <keys>\": hold exactly these\n"
    "keys for that many frames (1 to 99999999). keys is \"-\" for none or a\n"
    "\"+\"-joined list of Left, Right, Down, Z, X, Tab and P. Blank lines are\n"
    "skipped, and \"#\" starts a comment that runs to the end of its line,\n"
    "also after a step:\n"
    "\n"
    "  # Easy: the first pair to the left wall\n"
    "  60 -            # the first pair waits at its spawn\n"
    "  45 Left+Down    # to the left wall and down\n"
    "  1 X\n";

int Refuse(const char* message) {
  fprintf(stderr, "zumbelo-replay: %s\n\n%s", message, Usage);
  return 2;
}

// A path named relative to the folder the tool was started in, made absolute
// so that it still names the same file once the game directory is entered.
int AbsolutePath(const char* path, std::string* out) {
  if (path[0] == '/') {
    *out = path;
    return 0;
  }
  char here[4096];
  if (getcwd(here, sizeof(here)) == nullptr) return -1;
  *out = std::string(here) + "/" + path;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* gameDir = nullptr;
  const char* saveFile = nullptr;
  int next = 1;
  while (next < argc && strncmp(argv[next], "--", 2) == 0) {
    const char* option = argv[next];
    if (next + 1 >= argc) return Refuse("an option without its value");
    if (strcmp(option, "--game-dir") == 0) {
      gameDir = argv[next + 1];
    } else if (strcmp(option, "--save") == 0) {
      saveFile = argv[next + 1];
    } else {
      return Refuse("unknown option");
    }
    next += 2;
  }
  if (argc - next != 2) return Refuse("a mode and a script are needed");
  int32_t mode = ParseReplayMode(argv[next]);
  if (mode < 0) {
    fprintf(stderr, "zumbelo-replay: unknown mode \"%s\" (easy, normal or hard)\n", argv[next]);
    return 2;
  }
  std::vector<ReplayStep> steps;
  std::string error;
  if (LoadReplayScript(argv[next + 1], &steps, &error) != 0) {
    fprintf(stderr, "zumbelo-replay: %s\n", error.c_str());
    return 2;
  }
  std::string save;
  if (saveFile != nullptr && (saveFile[0] == '\0' || AbsolutePath(saveFile, &save) != 0)) {
    fprintf(stderr, "zumbelo-replay: cannot use the save file \"%s\"\n", saveFile);
    return 2;
  }
  if (gameDir != nullptr && chdir(gameDir) != 0) {
    fprintf(stderr, "zumbelo-replay: cannot enter the game directory \"%s\"\n", gameDir);
    return 2;
  }
  ReplayResult result;
  if (RunReplay(mode, steps, saveFile != nullptr ? save.c_str() : nullptr, &result) != 0) {
    fprintf(stderr, "zumbelo-replay: cannot use the save file \"%s\"\n", saveFile);
    return 2;
  }
  fputs(FormatReplayResult(result).c_str(), stdout);
  return 0;
}
