#include "gfx2d/Sound.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

SoundSystem::SoundSystem() {
  // 44100 Hz, signed 16 bits, stereo, 256-sample buffer; a failure is silent
  // and leaves the program without sound.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 256) == 0) {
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

SoundSample::~SoundSample() {
  if (chunk) Mix_FreeChunk(chunk);
  chunk = nullptr;
}
