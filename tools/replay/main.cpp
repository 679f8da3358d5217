// zumbelo-replay <easy|normal|hard> <script>: plays the script as a game of
// that mode in the working directory and prints the outcome (see replay.h).
// A wrong call or a malformed script gives a message and exit status 2.
#include <stdio.h>

#include "tools/replay/replay.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: zumbelo-replay <easy|normal|hard> <script>\n");
    return 2;
  }
  int32_t mode = ParseReplayMode(argv[1]);
  if (mode < 0) {
    fprintf(stderr, "zumbelo-replay: unknown mode \"%s\" (easy, normal or hard)\n", argv[1]);
    return 2;
  }
  std::vector<ReplayStep> steps;
  std::string error;
  if (LoadReplayScript(argv[2], &steps, &error) != 0) {
    fprintf(stderr, "zumbelo-replay: %s\n", error.c_str());
    return 2;
  }
  ReplayResult result = RunReplay(mode, steps);
  fputs(FormatReplayResult(result).c_str(), stdout);
  return 0;
}
