// The SDL layer's sound on the dummy audio device: WAV and MP3 files loaded
// through the file reader (at once and in the background), played once and
// looped, stopped, restarted, per-handle volume, music and effects at once,
// and damaged, empty and missing files refused.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_hooks.h"
#include "tests/platform/sdl_test_support.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

class SdlSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MakeTempFolder(&folder, "sdl-sound"), 0);
    dir = folder.path;
    std::u16string caption = Wide("zumbelo-sound-test-" + std::to_string(getpid()));
    SysSetWindowCaption(caption.c_str());
    ASSERT_EQ(SysStart(), 0) << SDL_GetError();
    shortWav = dir + "/short.wav";
    longWav = dir + "/long.wav";
    WriteFile(shortWav, MakeWav(22050, 0.15, 440));
    WriteFile(longWav, MakeWav(44100, 1.5, 220));
  }
  void TearDown() override {
    AsyncSetEnabled(0);
    SndDeleteAll();
    SysEnd();
  }
  int Load(const std::string& path) { return SndLoad(Wide(path).c_str()); }
  // Makes an MP3 with the command-line encoder; "" when there is none.
  std::string MakeMp3() {
    std::string mp3 = dir + "/tone.mp3";
    std::string command = "lame --quiet " + longWav + " " + mp3 + " >/dev/null 2>&1";
    if (system(command.c_str()) != 0 || !std::filesystem::exists(mp3)) return "";
    return mp3;
  }
  // Waits until the sound stops, for at most ms; its last state.
  int WaitStopped(int sound, int ms) {
    int start = TimeNowMs();
    while (SndIsPlaying(sound) == 1 && TimeNowMs() - start < ms) SysSleep(5);
    return SndIsPlaying(sound);
  }
  TempFolder folder;  // the test's files, removed after each case
  std::string dir, shortWav, longWav;
};

TEST_F(SdlSound, AWavPlaysOnceLoopsStopsAndRestarts) {
  int sound = Load(shortWav);
  ASSERT_GE(sound, 0);
  EXPECT_EQ(AsyncHandleState(sound), 0);
  EXPECT_EQ(SndIsPlaying(sound), 0);
  ASSERT_EQ(SndPlay(sound, PlayNoWait, 1), 0);
  EXPECT_EQ(SndIsPlaying(sound), 1);
  EXPECT_EQ(WaitStopped(sound, 3000), 0);  // a 0.15 s sound ends by itself

  ASSERT_EQ(SndPlay(sound, PlayRepeat, 1), 0);
  SysSleep(400);
  EXPECT_EQ(SndIsPlaying(sound), 1);            // looped past its length
  EXPECT_EQ(SndPlay(sound, PlayNoWait, 0), 0);  // already playing: left as it is
  EXPECT_EQ(SndIsPlaying(sound), 1);
  EXPECT_EQ(SndStop(sound), 0);
  EXPECT_EQ(SndIsPlaying(sound), 0);
  EXPECT_EQ(SndStop(sound), 0);  // stopping a stopped sound is fine
}

TEST_F(SdlSound, MusicAndEffectsPlayAtOnceWithTheirOwnVolume) {
  int music = Load(longWav);
  int effect = Load(shortWav);
  ASSERT_GE(music, 0);
  ASSERT_GE(effect, 0);
  EXPECT_NE(SdlSoundChannel(music), SdlSoundChannel(effect));
  ASSERT_EQ(SndPlay(music, PlayRepeat, 1), 0);
  ASSERT_EQ(SndPlay(effect, PlayNoWait, 1), 0);
  EXPECT_EQ(SndIsPlaying(music), 1);
  EXPECT_EQ(SndIsPlaying(effect), 1);
  struct {
    int volume, mixer;
  } volumes[] = {{0, 0}, {255, MIX_MAX_VOLUME}, {128, 64}, {-5, 0}, {999, MIX_MAX_VOLUME}};
  for (auto& v : volumes) {
    EXPECT_EQ(SndSetVolume(v.volume, music), 0);
    EXPECT_EQ(Mix_Volume(SdlSoundChannel(music), -1), v.mixer) << v.volume;
  }
  EXPECT_EQ(Mix_Volume(SdlSoundChannel(effect), -1), MIX_MAX_VOLUME);  // untouched
  SndSetVolume(40, music);
  ASSERT_EQ(SndPlay(music, PlayRepeat, 1), 0);  // a restart keeps the volume
  EXPECT_EQ(Mix_Volume(SdlSoundChannel(music), -1), (40 * MIX_MAX_VOLUME + 127) / 255);
  SndDeleteAll();
  EXPECT_EQ(SndIsPlaying(music), -1);
  EXPECT_EQ(SndPlay(effect, PlayNoWait, 1), -1);
}

TEST_F(SdlSound, AnMp3PlaysOnTheDummyDevice) {
  std::string mp3 = MakeMp3();
  if (mp3.empty()) GTEST_SKIP() << "no command-line MP3 encoder";
  int sound = Load(mp3);
  ASSERT_GE(sound, 0);
  ASSERT_EQ(SndPlay(sound, PlayNoWait, 1), 0);
  EXPECT_EQ(SndIsPlaying(sound), 1);
  EXPECT_EQ(DeleteHandle(sound), 0);
  EXPECT_EQ(SndIsPlaying(sound), -1);
}

TEST_F(SdlSound, ManySoundsLoadInTheBackground) {
  std::string mp3 = MakeMp3();
  std::string wav = MakeWav(22050, 0.05, 880);
  std::vector<std::string> paths;
  for (int i = 0; i < 24; i++) {
    paths.push_back(dir + "/effect" + std::to_string(i) + ".wav");
    WriteFile(paths.back(), wav);
  }
  if (!mp3.empty()) paths.push_back(mp3);
  WriteFile(dir + "/broken.wav", wav.substr(0, 30));
  AsyncSetEnabled(1);
  std::vector<int> handles;
  for (auto& path : paths) handles.push_back(Load(path));
  int broken = Load(dir + "/broken.wav");
  int missing = Load(dir + "/absent.mp3");
  AsyncSetEnabled(0);
  int start = TimeNowMs();
  while (AsyncPendingCount() > 0 && TimeNowMs() - start < 20000) SysSleep(1);
  EXPECT_EQ(AsyncPendingCount(), 0);
  std::vector<int> channels;
  for (int handle : handles) {
    ASSERT_GE(handle, 0);
    EXPECT_EQ(AsyncHandleState(handle), 0);
    EXPECT_EQ(SndPlay(handle, PlayNoWait, 1), 0);
    channels.push_back(SdlSoundChannel(handle));
  }
  std::sort(channels.begin(), channels.end());
  EXPECT_EQ(std::unique(channels.begin(), channels.end()), channels.end());  // a channel each
  EXPECT_EQ(AsyncHandleState(broken), -1);
  EXPECT_EQ(AsyncHandleState(missing), -1);
  EXPECT_EQ(SndPlay(broken, PlayNoWait, 1), -1);
}

TEST_F(SdlSound, DamagedEmptyAndMissingSoundsFail) {
  std::string wav = MakeWav(22050, 0.1, 440);
  std::string noData = wav.substr(0, 44);
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.wav", ""},
      {"header.wav", wav.substr(0, 20)},
      {"nodata.wav", noData},
      {"text.mp3", "this is plainly not a sound file"},
      {"zeros.mp3", std::string(4096, '\0')},
  };
  for (auto& c : cases) WriteFile(dir + "/" + c.name, c.bytes);
  for (auto& c : cases) EXPECT_EQ(Load(dir + "/" + c.name), -1) << c.name;
  EXPECT_EQ(Load(dir + "/missing.wav"), -1);
  EXPECT_EQ(Load(dir), -1);
  EXPECT_EQ(SndPlay(-1, PlayNoWait, 1), -1);
  EXPECT_EQ(SndIsPlaying(-1), -1);
  EXPECT_EQ(SndSetVolume(100, -1), -1);
  EXPECT_EQ(SndStop(777), -1);
  EXPECT_GE(Load(shortWav), 0);  // and a good file still loads
}

}  // namespace
