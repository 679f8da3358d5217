// The recording fake's loading and sound: background loads completing when
// issued or, in the manual mode, one by one in order; the handle states and
// pending count on the way; sound plays, stops and volumes.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/fake/fake.h"
#include "platform/platform.h"

namespace {

class FakeLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeReset();
    ASSERT_EQ(FakeWritePng("fake_loading_a.png", 40, 80, 0xFF0000FF), 0);
    ASSERT_EQ(FakeWritePng("fake_loading_b.png", 200, 120, 0x00FF00FF), 0);
    WriteFile("fake_loading.wav", "RIFF....WAVE");
    WriteFile("fake_loading_empty.wav", "");
  }
  // Renamed into place: other tests of this file may be reading it now.
  static void WriteFile(const char* path, const char* text) {
    std::string temporary = std::string(path) + ".part" + std::to_string(getpid());
    FILE* file = fopen(temporary.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs(text, file);
    fclose(file);
    ASSERT_EQ(rename(temporary.c_str(), path), 0);
  }
};

TEST_F(FakeLoadingTest, BackgroundLoadsCompleteWhenIssuedByDefault) {
  AsyncSetEnabled(1);
  int image = GfxLoadImage(u"fake_loading_a.png", 1);
  int missing = GfxLoadImage(u"fake_loading_missing.png", 1);
  int sound = SndLoad(u"fake_loading.wav");
  AsyncSetEnabled(0);
  ASSERT_NE(image, -1);
  ASSERT_NE(missing, -1);  // the handle comes at once; the failure shows in its state
  EXPECT_EQ(AsyncPendingCount(), 0);
  EXPECT_EQ(AsyncHandleState(image), 0);
  EXPECT_EQ(AsyncHandleState(missing), -1);
  EXPECT_EQ(AsyncHandleState(sound), 0);
  int width = 0, height = 0;
  EXPECT_EQ(GfxImageSize(image, &width, &height), 0);
  EXPECT_EQ(height, 80);
}

TEST_F(FakeLoadingTest, ManualLoadsStayPendingAndCompleteInOrder) {
  FakeAsyncSetManual(1);
  AsyncSetEnabled(1);
  int a = GfxLoadImage(u"fake_loading_a.png", 1);
  int bad = GfxLoadImage(u"fake_loading_missing.png", 1);
  int b = GfxLoadImage(u"fake_loading_b.png", 1);
  int sound = SndLoad(u"fake_loading_empty.wav");
  AsyncSetEnabled(0);
  int handles[] = {a, bad, b, sound};
  for (int handle : handles) EXPECT_EQ(AsyncHandleState(handle), 1);
  EXPECT_EQ(AsyncPendingCount(), 4);
  EXPECT_EQ(FakeImagePath(b), u"fake_loading_b.png");
  int width = 0, height = 0;
  EXPECT_EQ(GfxImageSize(a, &width, &height), -1);

  const int states[4][4] = {{0, 1, 1, 1}, {0, -1, 1, 1}, {0, -1, 0, 1}, {0, -1, 0, -1}};
  for (int step = 0; step < 4; step++) {
    EXPECT_EQ(FakeAsyncCompleteNext(), 0);
    EXPECT_EQ(AsyncPendingCount(), 3 - step);
    for (int i = 0; i < 4; i++) EXPECT_EQ(AsyncHandleState(handles[i]), states[step][i]) << step << " " << i;
  }
  EXPECT_EQ(FakeAsyncCompleteNext(), -1);
  EXPECT_EQ(GfxImageSize(b, &width, &height), 0);
  EXPECT_EQ(width, 200);

  // A pending load whose handle is deleted is dropped; loads made while
  // background loading is off never wait.
  AsyncSetEnabled(1);
  int dropped = GfxLoadImage(u"fake_loading_a.png", 1);
  int kept = SndLoad(u"fake_loading.wav");
  AsyncSetEnabled(0);
  EXPECT_EQ(DeleteHandle(dropped), 0);
  EXPECT_EQ(AsyncHandleState(dropped), -1);
  EXPECT_EQ(AsyncPendingCount(), 1);
  EXPECT_NE(GfxLoadImage(u"fake_loading_b.png", 1), -1);
  FakeAsyncCompleteAll();
  EXPECT_EQ(AsyncPendingCount(), 0);
  EXPECT_EQ(AsyncHandleState(kept), 0);
}

TEST_F(FakeLoadingTest, ResetDropsHandlesPendingLoadsAndManualMode) {
  FakeAsyncSetManual(1);
  AsyncSetEnabled(1);
  int pending = GfxLoadImage(u"fake_loading_a.png", 1);
  FakeReset();
  EXPECT_FALSE(AsyncIsEnabled());
  EXPECT_EQ(AsyncPendingCount(), 0);
  EXPECT_EQ(AsyncHandleState(pending), -1);
  AsyncSetEnabled(1);
  int image = GfxLoadImage(u"fake_loading_a.png", 1);
  AsyncSetEnabled(0);
  EXPECT_EQ(AsyncHandleState(image), 0);
}

void SayGoodbye() {
  fputs("goodbye\n", stderr);
}

// A test process may fork (death tests) while loads wait at their gates: the
// child's exit runs its exit handlers and ends with the status, and the
// parent can still complete its loads afterwards.
TEST_F(FakeLoadingTest, ExitingWhileLoadsWaitEndsWithTheStatus) {
  FakeAsyncSetManual(1);
  AsyncSetEnabled(1);
  int a = GfxLoadImage(u"fake_loading_a.png", 1);
  int b = SndLoad(u"fake_loading.wav");
  AsyncSetEnabled(0);
  EXPECT_EXIT(
      {
        atexit(SayGoodbye);
        SysExit(3);
      },
      testing::ExitedWithCode(3), "goodbye");
  FakeAsyncCompleteAll();
  EXPECT_EQ(AsyncHandleState(a), 0);
  EXPECT_EQ(AsyncHandleState(b), 0);
}

TEST_F(FakeLoadingTest, SoundsRecordPlaysStopsAndVolumes) {
  EXPECT_EQ(SndLoad(u"fake_loading_missing.wav"), -1);
  EXPECT_EQ(SndLoad(u"fake_loading_empty.wav"), -1);
  int effect = SndLoad(u"fake_loading.wav");
  int music = SndLoad(u"fake_loading.wav");
  ASSERT_NE(effect, -1);
  EXPECT_EQ(FakeSoundPath(effect), u"fake_loading.wav");
  EXPECT_EQ(FakeSoundVolume(music), 255);
  EXPECT_EQ(SndIsPlaying(effect), 0);

  EXPECT_EQ(SndPlay(effect, PlayNoWait, 1), 0);
  EXPECT_EQ(SndSetVolume(128, music), 0);
  EXPECT_EQ(SndPlay(music, PlayRepeat, 1), 0);
  EXPECT_EQ(SndIsPlaying(effect), 1);
  FakeSoundFinish(effect);
  FakeSoundFinish(music);  // a looped sound never runs out
  EXPECT_EQ(SndIsPlaying(effect), 0);
  EXPECT_EQ(SndIsPlaying(music), 1);
  EXPECT_EQ(SndStop(music), 0);
  EXPECT_EQ(SndIsPlaying(music), 0);
  EXPECT_EQ(FakeSoundVolume(music), 128);

  const std::vector<FakeSoundEvent>& events = FakeSoundEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].op, FakeSndPlay);
  EXPECT_EQ(events[0].sound, effect);
  EXPECT_EQ(events[0].playType, PlayNoWait);
  EXPECT_EQ(events[0].fromStart, 1);
  EXPECT_EQ(events[1].op, FakeSndSetVolume);
  EXPECT_EQ(events[1].volume, 128);
  EXPECT_EQ(events[2].playType, PlayRepeat);
  EXPECT_EQ(events[2].volume, 128);
  EXPECT_EQ(events[3].op, FakeSndStop);
  EXPECT_EQ(events[3].sound, music);

  SndDeleteAll();
  for (int sound : {effect, music, -1}) {
    EXPECT_EQ(SndIsPlaying(sound), -1);
    EXPECT_EQ(SndPlay(sound, PlayNoWait, 1), -1);
    EXPECT_EQ(SndStop(sound), -1);
    EXPECT_EQ(SndSetVolume(1, sound), -1);
  }
  EXPECT_EQ(FakeSoundEvents().size(), 4u);
}

}  // namespace
