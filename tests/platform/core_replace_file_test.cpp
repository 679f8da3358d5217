// The folder part of a byte path that whole-file replacement flushes after
// its rename and that a link's relative target is read against: the root's
// own '/' and a name with no folder at all are the edges.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(FileFolderLength, IsThePathUpToAndWithItsLastSlash) {
  struct Case {
    const char* path;
    int64_t length;
  } cases[] = {
      {"save.dat", 0}, {"", 0},      {"/save.dat", 1},  {"keep/real.dat", 5},  {"/a/b/c.dat", 5},
      {"a//b", 3},     {"keep/", 5}, {"./save.dat", 2}, {"\xff\xfe/x.dat", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(FileFolderLength(c.path), c.length) << c.path;
}

}  // namespace
