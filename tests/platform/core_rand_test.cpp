// The random generator: the fixed per-mode seeds must give the game's known
// first pairs, which only the 1998 seeding of MT19937 produces.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/platform.h"

namespace {

// Draws pairs the way a new game does: a, then b, again while they are equal.
// Answers every pair drawn, the rejected ones included.
std::vector<std::pair<int, int>> DrawPairs(int accepted) {
  std::vector<std::pair<int, int>> pairs;
  while (accepted > 0) {
    int a = RandUpTo(3) + 1;
    int b = RandUpTo(3) + 1;
    pairs.emplace_back(a, b);
    if (a != b) accepted--;
  }
  return pairs;
}

using Pairs = std::vector<std::pair<int, int>>;

TEST(RandTest, ModeSeedsGiveTheKnownPairs) {
  RandSeed(0);
  EXPECT_EQ(DrawPairs(2), (Pairs{{1, 4}, {3, 3}, {3, 1}}));
  RandSeed(2048);
  EXPECT_EQ(DrawPairs(2), (Pairs{{2, 3}, {4, 2}}));
  RandSeed(32768);
  EXPECT_EQ(DrawPairs(2), (Pairs{{1, 1}, {1, 3}, {3, 4}}));
}

TEST(RandTest, ReseedingReplaysTheSequence) {
  RandSeed(2048);
  std::vector<uint32_t> first;
  for (int i = 0; i < 1300; i++) first.push_back(RandNext32());  // crosses two block refills
  RandSeed(2048);
  for (int i = 0; i < 1300; i++) ASSERT_EQ(RandNext32(), first[size_t(i)]) << i;
}

TEST(RandTest, UpToScalesTheWordIntoRange) {
  // RandUpTo(n) is the word times n + 1, shifted down by 32: RandUpTo(3) is
  // 3 exactly for words from 0xC0000000 up.
  RandSeed(12345);
  std::vector<uint32_t> words;
  for (int i = 0; i < 2000; i++) words.push_back(RandNext32());
  RandSeed(12345);
  int threes = 0;
  for (uint32_t word : words) {
    int value = RandUpTo(3);
    EXPECT_EQ(value == 3, word >= 0xC0000000u);
    EXPECT_EQ(value, int((uint64_t(word) * 4) >> 32));
    threes += value == 3;
  }
  EXPECT_GT(threes, 0);
  RandSeed(7);
  for (int i = 0; i < 2000; i++) {
    int value = RandUpTo(25);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 25);
  }
}

}  // namespace
