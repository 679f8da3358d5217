// What the tests of zumbelo-archive share: the program of this build, run
// through the shell with its messages caught, a look for raw control bytes
// in what it wrote, and a file's bytes read back.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The build folder: from the environment, else three levels above the
// test's working directory (its build folder's tests/tools/archive).
inline std::string BinaryDir() {
  const char* dir = getenv("ZUMBELO_BINARY_DIR");
  return dir != nullptr ? dir : "../../..";
}

// Runs the tool with the arguments, which may end in a redirection of its
// output; a shell prefix (a umask, a ulimit) may go before it. The output
// holds what it wrote to standard error and, unless redirected, standard
// output. Its exit status, or -1 when it did not exit.
inline int RunTool(const std::string& arguments, std::string* output, const std::string& prefix = "") {
  std::string command = prefix + BinaryDir() + "/tools/archive/zumbelo-archive 2>&1 " + arguments;
  FILE* p = popen(command.c_str(), "r");
  char buffer[512];
  output->clear();
  while (fgets(buffer, sizeof(buffer), p) != nullptr) *output += buffer;
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first byte below 0x20 other than a line end in the text, or "none".
inline std::string ControlByteIn(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 && c != '\n') return "byte " + std::to_string(c);
  return "none";
}

// The bytes of a file; none when it cannot be read.
inline std::vector<uint8_t> Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
