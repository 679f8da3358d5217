// The program's resource table: registered data is copied, found by its
// number, replaced by a second registration, and refused when empty.
#include <gtest/gtest.h>

#include "platform/core/internal.h"
#include "platform/platform.h"

namespace {

TEST(ResourcesTest, RegisteredDataIsCopiedAndReplaced) {
  uint8_t first[] = {1, 2, 3};
  ASSERT_EQ(SysSetResource(101, first, sizeof first), 0);
  first[0] = 9;  // the table holds its own copy
  const uint8_t* data = nullptr;
  int64_t size = 0;
  ASSERT_EQ(ResourceGet(101, &data, &size), 0);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(data[0], 1);

  const uint8_t second[] = {7, 8};
  ASSERT_EQ(SysSetResource(101, second, sizeof second), 0);
  ASSERT_EQ(ResourceGet(101, &data, &size), 0);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(data[0], 7);

  EXPECT_EQ(ResourceGet(102, &data, &size), -1);
  EXPECT_EQ(SysSetResource(103, second, 0), -1);
  EXPECT_EQ(SysSetResource(103, nullptr, 2), -1);
  EXPECT_EQ(ResourceGet(103, &data, &size), -1);
}

}  // namespace
