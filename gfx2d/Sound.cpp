#include "gfx2d/Sound.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include "platform/Audio.h"

namespace {

// The mixer's channels exist only while it is open: a channel call before it
// opened or after it closed reads channels that are not there.
bool MixerOpen() { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }

}  // namespace

SoundSystem::SoundSystem() {
  // 44100 Hz, signed 16 bits, stereo, 256-sample buffer; a failure leaves
  // the program without sound.
  if (platform::OpenAudioDevice(44100, AUDIO_S16LSB, 2, 256)) {
    opened = true;
    Mix_Volume(-1, 128);
    Mix_VolumeMusic(64);
  }
}

SoundSystem::~SoundSystem() {
  if (opened) Mix_CloseAudio();
  // Mix_OpenAudio brought SDL's audio up; take it down with the mixer.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  opened = false;
}

SoundSample::SoundSample() = default;

SoundSample::~SoundSample() { Free(); }

void SoundSample::Free() {
  if (chunk) Mix_FreeChunk(chunk);
  chunk = nullptr;
}

int SoundSample::Load(const char* path, SoundSystem*, int) {
  Free();
  // The chunk takes the stream over (freesrc), also when loading fails.
  chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
  return 1;
}

int SoundSample::Play(int, int volumePercent) {
  if (!chunk || !MixerOpen()) return -1;
  Mix_VolumeChunk(chunk, volumePercent * 128 / 100);
  return Mix_PlayChannelTimed(-1, chunk, 0, -1);
}

int SoundSample::IsPlaying(int channel) const {
  return channel != -1 && MixerOpen() && Mix_Playing(channel) ? 1 : 0;
}

int SoundSample::Stop() {
  if (MixerOpen()) Mix_HaltChannel(-1);
  return 1;
}

void ReleaseMusic(Mix_Music*& music) {
  Mix_Music* m = music;
  music = nullptr;
  if (m) Mix_FreeMusic(m);
}

void ReleaseSoundSlots(SoundSample*& slots) {
  SoundSample* s = slots;
  slots = nullptr;
  delete[] s;
}

void ReleaseSoundSystem(SoundSystem*& system) {
  SoundSystem* s = system;
  system = nullptr;
  delete s;
}
