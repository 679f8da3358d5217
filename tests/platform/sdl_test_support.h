// What every test of the real SDL layer shares: UTF-16 paths from narrow
// text, and a lock-file folder of the test process's own, so that the
// single-instance lock of one test program never meets another's.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

inline std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// The lock files of this process's starts go to a folder of its own, removed
// when the tests end.
class LockFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/zumbelo-locks-XXXXXX";
    if (mkdtemp(pattern)) {
      folder = pattern;
      setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
  }
  void TearDown() override {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::string folder;
};
inline ::testing::Environment* const lockFolder = ::testing::AddGlobalTestEnvironment(new LockFolder);
