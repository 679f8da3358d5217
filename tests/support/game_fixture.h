// A fresh game for every test on the recording fake: the fake and every
// program-wide value of the game back to their start, as in a new process,
// so that no test sees what an earlier one left. A fixture's SetUp calls
// GameTest::SetUp first, then sets only what its cases need; a case that
// runs several games in turn calls ResetFakeAndGame between them.
#pragma once

#include <gtest/gtest.h>

#include "game/loop.h"
#include "platform/fake/fake.h"

inline void ResetFakeAndGame(void) {
  FakeReset();
  ResetGameState();
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFakeAndGame(); }
};
