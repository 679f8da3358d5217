// Inputs the fuzz targets once found faults with, kept in their corpora:
// each must now be refused or read without fault.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/memory.h"
#include "platform/platform.h"

namespace {

std::vector<uint8_t> ReadCorpusFile(const std::string& name) {
  std::string path = std::string(getenv("ZUMBELO_SOURCE_DIR")) + "/fuzz/corpus/" + name;
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A coded entry that stores nothing, placed far beyond the image: the open
// must refuse it rather than form a pointer outside the image.
TEST(FuzzRegression, CodedEmptyEntryOutsideTheImageIsRefused) {
  std::vector<uint8_t> image = ReadCorpusFile("open_memory/regression-coded-empty-entry-outside");
  ASSERT_FALSE(image.empty());
  Archive archive;
  MemFill(&archive, 0, sizeof archive);
  EXPECT_EQ(OpenArchiveMemory(&archive, image.data(), static_cast<int64_t>(image.size()), nullptr, nullptr),
            ArchiveDamaged);
}

}  // namespace
