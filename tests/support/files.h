// Whole files written for the tests' fixtures.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

// Writes bytes as the whole file at path, made or replaced; a test failure
// when it cannot be opened.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}
