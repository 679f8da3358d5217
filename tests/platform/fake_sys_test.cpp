// The recording fake's window, start and end, virtual clock, keyboard
// script, error boxes, exit and reset.
#include <gtest/gtest.h>

#include "platform/fake/fake.h"
#include "platform/platform.h"

namespace {

// Each case sees only its own file-layer calls because SetUp sets both counters back to zero.
int layerStarts = 0;
int layerEnds = 0;
int StartLayer() {
  layerStarts++;
  return 0;
}
void EndLayer() {
  layerEnds++;
}

class FakeSysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeReset();
    layerStarts = layerEnds = 0;
  }
};

// Reads one keyboard frame and lists the indices of the set entries in ascending order. The
// expected lists therefore follow scan code order, not the order the keys were pushed in.
std::vector<int> HeldKeys() {
  uint8_t keys[256];
  EXPECT_EQ(InputReadKeyboard(keys), 0);
  std::vector<int> held;
  for (int i = 0; i < 256; i++) {
    if (keys[i]) held.push_back(i);
  }
  return held;
}

// Four frames are queued: one with two keys, two with Return and one with nothing. Each read takes
// one frame, and after the script every read shows the held state. Of the held keys, only ScanDown
// fits the 256 entries; 300 and -1 never show.
TEST_F(FakeSysTest, KeyboardPlaysTheScriptThenTheHeldState) {
  FakePushKeyFrame({ScanLeft, ScanZ});
  FakePushKeyFrames(2, {ScanReturn});
  FakePushKeyFrame({});
  FakeSetHeldKeys({ScanDown, 300, -1});
  EXPECT_EQ(FakePendingKeyFrames(), 4);
  EXPECT_EQ(HeldKeys(), (std::vector<int>{ScanZ, ScanLeft}));
  EXPECT_EQ(HeldKeys(), (std::vector<int>{ScanReturn}));
  EXPECT_EQ(HeldKeys(), (std::vector<int>{ScanReturn}));
  EXPECT_EQ(FakePendingKeyFrames(), 1);
  EXPECT_EQ(HeldKeys(), (std::vector<int>{}));
  EXPECT_EQ(HeldKeys(), (std::vector<int>{ScanDown}));
  EXPECT_EQ(HeldKeys(), (std::vector<int>{ScanDown}));
  FakeReset();
  EXPECT_EQ(HeldKeys(), (std::vector<int>{}));
}

// Ticks are microseconds of the virtual clock. Each TimeNowTicks read advances the clock by 50, so
// the reads return 0 and then 50. SysSleep(3) then moves the clock from 100 to 3100.
TEST_F(FakeSysTest, ClockAdvancesBySleepsReadsAndTheTest) {
  EXPECT_EQ(FakeClockUs(), 0u);
  EXPECT_EQ(TimeMsToTicks(16), 16000u);
  EXPECT_EQ(TimeNowTicks(), 0u);
  EXPECT_EQ(TimeNowTicks(), 50u);
  SysSleep(3);
  EXPECT_EQ(FakeClockUs(), 3100u);
  EXPECT_EQ(TimeNowMs(), 3);
  EXPECT_EQ(FakeSleptMs(), 3u);
  FakeAdvanceUs(900);
  EXPECT_EQ(TimeNowMs(), 4);
  EXPECT_EQ(FakeClockUs(), 4000u);  // reading the milliseconds does not advance
  FakeSetClockUs((uint64_t(0x80000000u) + 5) * 1000);
  EXPECT_EQ(TimeNowMs(), 5);  // the top bit is cleared

  // A busy wait on the high-resolution count ends; so does one that sleeps.
  FakeSetClockUs(0);
  // With a step of 7, each read advances the clock by 7 µs, so the busy wait overshoots 2000 by
  // only a few reads. In the second loop each one-millisecond sleep moves the clock by a whole
  // millisecond, so twelve sleeps cover 12 ms.
  FakeSetTickStep(7);
  uint64_t start = TimeNowTicks();
  while (TimeNowTicks() < start + TimeMsToTicks(2)) {
  }
  EXPECT_GE(FakeClockUs(), 2000u);
  EXPECT_LT(FakeClockUs(), 2020u);
  start = TimeNowTicks();
  int sleeps = 0;
  while (TimeNowTicks() < start + TimeMsToTicks(12)) {
    SysSleep(1);
    sleeps++;
  }
  EXPECT_EQ(sleeps, 12);
}

TEST_F(FakeSysTest, WindowClosesAtOnceOrAtTheNthPumpAndStaysClosed) {
  EXPECT_EQ(SysPumpMessages(), 0);
  FakeCloseWindowAtPump(3);
  EXPECT_EQ(SysPumpMessages(), 0);
  EXPECT_EQ(SysPumpMessages(), 0);
  // The third pump, counted from the arming, reports the close, and every later pump keeps
  // reporting it.
  EXPECT_NE(SysPumpMessages(), 0);
  EXPECT_NE(SysPumpMessages(), 0);
  // The pump made before FakeCloseWindowAtPump counts too: 1 + 4 = 5.
  EXPECT_EQ(FakePumpCount(), 5);

  FakeReset();
  FakeCloseWindowAtPump(1);
  EXPECT_NE(SysPumpMessages(), 0);
  FakeReset();
  EXPECT_EQ(SysPumpMessages(), 0);
  FakeCloseWindow();
  EXPECT_NE(SysPumpMessages(), 0);
}

TEST_F(FakeSysTest, StartAndEndRunTheFileLayerAndCount) {
  SysSetFileLayer(StartLayer, EndLayer);
  SysSetWindowCaption(u"ずんべろ");
  SysSetWindowScale(1.5f, -1.0f);
  EXPECT_EQ(FakeWindowCaption(), u"ずんべろ");
  EXPECT_EQ(FakeWindowScaleX(), 1.5f);
  EXPECT_EQ(SysMainWindow(), nullptr);

  EXPECT_EQ(SysStart(), 0);
  EXPECT_NE(SysMainWindow(), nullptr);
  EXPECT_EQ(layerStarts, 1);
  SysEnd();
  // The second SysEnd is counted but does not run the layer's end again.
  SysEnd();
  EXPECT_EQ(SysMainWindow(), nullptr);
  EXPECT_EQ(layerEnds, 1);
  EXPECT_EQ(FakeStartCount(), 1);
  EXPECT_EQ(FakeEndCount(), 2);

  // A failed start is still counted, but it never reaches the file layer's start hook.
  FakeSetStartResult(-1);
  EXPECT_EQ(SysStart(), -1);
  EXPECT_EQ(layerStarts, 1);
  EXPECT_EQ(FakeStartCount(), 2);

  // The reset keeps the file layer hooks but forgets the rest.
  FakeReset();
  EXPECT_EQ(FakeStartCount(), 0);
  EXPECT_EQ(FakeWindowCaption(), u"");
  EXPECT_EQ(FakeWindowScaleX(), 1.0f);
  EXPECT_EQ(SysStart(), 0);
  EXPECT_EQ(layerStarts, 2);
  SysEnd();
  SysSetFileLayer(nullptr, nullptr);
}

TEST_F(FakeSysTest, ErrorBoxesAreRecordedInOrderAndGoToStandardError) {
  testing::internal::CaptureStderr();
  SysErrorBox(u"エラー", u"data.bin が見つかりません");
  SysErrorBox(u"b", u"second");
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(FakeErrorBoxes().size(), 2u);
  EXPECT_EQ(FakeErrorBoxes()[0].caption, u"エラー");
  EXPECT_EQ(FakeErrorBoxes()[0].text, u"data.bin が見つかりません");
  EXPECT_EQ(FakeErrorBoxes()[1].text, u"second");
  EXPECT_NE(err.find("data.bin が見つかりません"), std::string::npos);
  FakeReset();
  EXPECT_TRUE(FakeErrorBoxes().empty());
}

// In the death test's child, stdout is redirected to a file and "buffered" stays in the stdio
// buffer. Only SysExit's flush puts the 8 bytes into the file that the parent reads back.
TEST(FakeSysExitTest, ExitFlushesAndEndsWithTheStatus) {
  EXPECT_EXIT(
      {
        if (!freopen("fake_sys_exit.txt", "w", stdout)) abort();
        printf("buffered");
        SysExit(3);
      },
      testing::ExitedWithCode(3), "");
  FILE* file = fopen("fake_sys_exit.txt", "r");
  ASSERT_NE(file, nullptr);
  char text[16] = {};
  EXPECT_EQ(fread(text, 1, sizeof text - 1, file), 8u);
  fclose(file);
  EXPECT_STREQ(text, "buffered");
}

}  // namespace
