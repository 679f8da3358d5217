// The replay core: a whole game of one mode played through the real frame
// loop on the recording fake with scripted keys, from the switch point of
// the rules screen's fade-out to the moment the game leaves the play scene
// or the script ends. A player's report of a rules fault is reproduced with
// it, and the whole-game tests run it in-process.
//
// Script: one step a line, "<frames> <keys>": hold exactly these keys for
// that many frames. keys is "-" (none) or a "+"-joined list of Left, Right,
// Down, Z, X, Tab and P. Blank lines and everything from "#" to the end of a
// line are skipped.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct ReplayStep {
  int32_t frames;
  std::vector<int> keys;  // key codes held in each of these frames
};

struct ReplayResult {
  int64_t frames;  // frames run
  int64_t score;
  int32_t phase;
  int32_t spouts;
  int32_t scene;
  int8_t board[13][12];
};

// The mode named "easy", "normal" or "hard", or -1.
int32_t ParseReplayMode(const char* name);
// Reads a script; 0, or -1 with a message naming the line in *error.
int ParseReplayScript(const std::string& text, std::vector<ReplayStep>* steps, std::string* error);
// Reads a script file; 0, or -1 with a message in *error.
int LoadReplayScript(const char* path, std::vector<ReplayStep>* steps, std::string* error);
// Plays the script with the game's files of the working directory, which
// must hold "Animal/list.txt" with at least one set (set 0 is played). The
// rankings come from saveFile (loaded first, created when absent, written
// when the game over enters a score); with none (nullptr) they start empty
// and no file is read or written. 0 with the outcome in *result, or -1 when
// the save file's name is refused (empty or too long).
int RunReplay(int32_t mode, const std::vector<ReplayStep>& steps, const char* saveFile, ReplayResult* result);
// The outcome as printed: frames, score, phase, spouts and scene lines, then
// the 13 board rows as 12 lowercase hex digits each.
std::string FormatReplayResult(const ReplayResult& result);
