// The fake's sound: a sound handle is a FakeSound record (its path, volume
// and whether it plays); plays, stops and volume changes are recorded as
// FakeSoundEvents. Nothing is heard; a sound plays until it is stopped or a
// test ends it with FakeSoundFinish.
#include <vector>

#include "platform/fake/fake_internal.h"

namespace {

std::vector<FakeSoundEvent> soundEvents;

FakeSound* Sound(int sound) {
  return static_cast<FakeSound*>(HandleObject(sound, HandleKindSound));
}

void Record(int op, int sound, int playType, int fromStart, int volume) {
  soundEvents.push_back(FakeSoundEvent{op, sound, playType, fromStart, volume});
}

}  // namespace

std::vector<FakeSoundEvent>& FakeSoundEvents() {
  return soundEvents;
}
void FakeClearSoundEvents() {
  soundEvents.clear();
}
void FakeResetSound() {
  soundEvents.clear();
}

int SndPlay(int sound, int playType, int fromStart) {
  FakeSound* object = Sound(sound);
  if (!object) return -1;
  Record(FakeSndPlay, sound, playType, fromStart, object->volume);
  object->playing = 1;
  object->looped = playType == PlayRepeat;
  return 0;
}

int SndStop(int sound) {
  FakeSound* object = Sound(sound);
  if (!object) return -1;
  Record(FakeSndStop, sound, 0, 0, object->volume);
  object->playing = 0;
  return 0;
}

int SndIsPlaying(int sound) {
  FakeSound* object = Sound(sound);
  return object ? object->playing : -1;
}

int SndSetVolume(int volume, int sound) {
  FakeSound* object = Sound(sound);
  if (!object) return -1;
  object->volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
  Record(FakeSndSetVolume, sound, 0, 0, object->volume);
  return 0;
}

void SndDeleteAll(void) {
  FakeEnsureDeleters();
  HandleDeleteAll(HandleKindSound);
}

std::u16string FakeSoundPath(int sound) {
  if (FakeSound* object = Sound(sound)) return object->path;
  return FakeQueuedPath(sound);
}

int FakeSoundVolume(int sound) {
  FakeSound* object = Sound(sound);
  return object ? object->volume : -1;
}

void FakeSoundFinish(int sound) {
  FakeSound* object = Sound(sound);
  if (object && !object->looped) object->playing = 0;
}
