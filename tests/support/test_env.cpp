// Linked into every test program: before any test runs, the environment
// gets SDL's dummy drivers and the source and build folders, unless the
// caller set them already. Sub-processes the tests start inherit them.
#include <stdlib.h>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ZUMBELO_SOURCE_DIR", ZUMBELO_TEST_SOURCE_DIR, 0);
    setenv("ZUMBELO_BINARY_DIR", ZUMBELO_TEST_BINARY_DIR, 0);
  }
};

const TestEnvironment environment;

}  // namespace
