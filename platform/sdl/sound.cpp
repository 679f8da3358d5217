// Sound with SDL2_mixer: every sound, music included, is one chunk decoded
// whole from the bytes the file reader gives (WAV or MP3), playing on a mixer
// channel of its own, so music and effects play at once and each handle has
// its own volume. The mixer opens on the dummy audio driver when there is no
// sound device, so loads and play state work everywhere.
#include <SDL_mixer.h>
#include <stdlib.h>

#include <vector>

#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_internal.h"

namespace {

struct Sound {
  Mix_Chunk* chunk;
  int channel;
  int volume;  // 0..255
};

struct SoundLoad {
  char16_t* path;
  Mix_Chunk* chunk;
};

// Decoders run on the loader threads one at a time.
pthread_mutex_t decodeLock = PTHREAD_MUTEX_INITIALIZER;
std::vector<char> channelUsed;

int MixerVolume(int volume) {
  return (volume * MIX_MAX_VOLUME + 127) / 255;
}

int TakeChannel(void) {
  for (size_t i = 0; i < channelUsed.size(); i++)
    if (!channelUsed[i]) {
      channelUsed[i] = 1;
      return int(i);
    }
  size_t count = channelUsed.empty() ? 16 : channelUsed.size() * 2;
  if (Mix_AllocateChannels(int(count)) != int(count)) return -1;
  size_t first = channelUsed.size();
  channelUsed.resize(count, 0);
  channelUsed[first] = 1;
  return int(first);
}

void FreeChannel(int channel) {
  if (channel >= 0 && size_t(channel) < channelUsed.size()) channelUsed[size_t(channel)] = 0;
}

void DeleteSound(int handle, void* object) {
  (void)handle;
  auto* sound = static_cast<Sound*>(object);
  if (!sound) return;
  if (Sdl.audioOpen) {
    Mix_HaltChannel(sound->channel);
    Mix_FreeChunk(sound->chunk);
  }
  FreeChannel(sound->channel);
  MemFree(sound);
}

Sound* ReadySound(int sound) {
  return static_cast<Sound*>(HandleObject(sound, HandleKindSound));
}

int SoundWork(void* ctx) {
  auto* load = static_cast<SoundLoad*>(ctx);
  if (!Sdl.audioOpen) return -1;
  uint8_t* data = nullptr;
  int64_t size = 0;
  if (FileLoadWhole(load->path, &data, &size) != 0) return -1;
  if (size > 0 && size <= 0x7fffffff) {
    pthread_mutex_lock(&decodeLock);
    SDL_RWops* bytes = SDL_RWFromConstMem(data, int(size));
    Mix_Chunk* chunk = bytes ? Mix_LoadWAV_RW(bytes, 1) : nullptr;
    pthread_mutex_unlock(&decodeLock);
    // A file that decodes to nothing is no sound.
    if (chunk && chunk->alen == 0) {
      Mix_FreeChunk(chunk);
      chunk = nullptr;
    }
    load->chunk = chunk;
  }
  MemFree(data);
  return load->chunk ? 0 : -1;
}

void SoundDiscard(void* ctx) {
  auto* load = static_cast<SoundLoad*>(ctx);
  if (load->chunk) Mix_FreeChunk(load->chunk);
  MemFree(load->path);
  MemFree(load);
}

void* SoundFinish(void* ctx) {
  auto* load = static_cast<SoundLoad*>(ctx);
  Sound* sound = nullptr;
  if (load->chunk && Sdl.audioOpen) {
    int channel = TakeChannel();
    sound = channel >= 0 ? static_cast<Sound*>(MemAlloc(sizeof(Sound))) : nullptr;
    if (sound) {
      *sound = {load->chunk, channel, 255};
      load->chunk = nullptr;
      Mix_Volume(channel, MIX_MAX_VOLUME);
    } else {
      FreeChannel(channel);
    }
  }
  SoundDiscard(ctx);
  return sound;
}

}  // namespace

void SdlSoundRegister(void) {
  HandleSetDeleter(HandleKindSound, DeleteSound);
}

int SdlSoundOpen(void) {
  if (Sdl.audioOpen) return 0;
  Mix_Init(MIX_INIT_MP3);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
      Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    // No sound device: the dummy driver plays into nothing, so the game
    // runs the same without a sound card.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0)
      return -1;
  }
  channelUsed.clear();
  Mix_AllocateChannels(16);
  channelUsed.resize(16, 0);
  Sdl.audioOpen = 1;
  return 0;
}

void SdlSoundEnd(void) {
  HandleSetDeleter(HandleKindSound, DeleteSound);
  HandleDeleteAll(HandleKindSound);
  if (Sdl.audioOpen) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Sdl.audioOpen = 0;
  }
  channelUsed.clear();
  Mix_Quit();
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SndLoad(const char16_t* path) {
  if (!path) return -1;
  HandleSetDeleter(HandleKindSound, DeleteSound);
  auto* load = static_cast<SoundLoad*>(MemAlloc(sizeof(SoundLoad)));
  char16_t* copy = SdlCopyPath(path);
  if (!load || !copy) {
    MemFree(load);
    MemFree(copy);
    return -1;
  }
  *load = {copy, nullptr};
  return SdlSubmitLoad(HandleKindSound, AsyncJob{SoundWork, SoundFinish, SoundDiscard, load});
}

int SndPlay(int handle, int playType, int fromStart) {
  Sound* sound = ReadySound(handle);
  if (!sound || !Sdl.audioOpen) return -1;
  if (!fromStart && Mix_Playing(sound->channel)) return 0;
  Mix_Volume(sound->channel, MixerVolume(sound->volume));
  return Mix_PlayChannel(sound->channel, sound->chunk, playType == PlayRepeat ? -1 : 0) == -1 ? -1 : 0;
}

int SndStop(int handle) {
  Sound* sound = ReadySound(handle);
  if (!sound) return -1;
  if (Sdl.audioOpen) Mix_HaltChannel(sound->channel);
  return 0;
}

int SndIsPlaying(int handle) {
  Sound* sound = ReadySound(handle);
  if (!sound)
    return HandleKindOf(handle) == HandleKindSound && HandleGetState(handle) == HandleLoading ? 0 : -1;
  return Sdl.audioOpen && Mix_Playing(sound->channel) ? 1 : 0;
}

int SndSetVolume(int volume, int handle) {
  Sound* sound = ReadySound(handle);
  if (!sound) return -1;
  sound->volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
  if (Sdl.audioOpen) Mix_Volume(sound->channel, MixerVolume(sound->volume));
  return 0;
}

void SndDeleteAll(void) {
  HandleSetDeleter(HandleKindSound, DeleteSound);
  HandleDeleteAll(HandleKindSound);
}

int SdlSoundChannel(int handle) {
  Sound* sound = ReadySound(handle);
  return sound ? sound->channel : -1;
}
