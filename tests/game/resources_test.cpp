// The program's built-in resources: the icon registered at start is the
// PNG that the build packed into the built-in archive image, byte for byte,
// read back through the in-memory archive open and its deciphering in place.
#include "game/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/internal.h"

namespace {

TEST(BuiltinResources, TheIconIsThePngThatWasPacked) {
  std::ifstream in(std::string(ZUMBELO_TEST_BINARY_DIR) + "/assets/icon/zumbelo.png", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::vector<uint8_t> packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(packed.size(), 8u);
  ASSERT_EQ(std::string(packed.begin() + 1, packed.begin() + 4), "PNG");

  RegisterBuiltinResources();
  const uint8_t* data = nullptr;
  int64_t size = 0;
  ASSERT_EQ(ResourceGet(IconResource, &data, &size), 0);
  EXPECT_EQ(std::vector<uint8_t>(data, data + size), packed);
}

}  // namespace
