// Sound output through the audio mixer: the mixer itself, the sample slots and
// the release of the current music.
#pragma once

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

// Opens the audio mixer on construction and closes it on destruction.
class SoundSystem {
 public:
  SoundSystem();
  ~SoundSystem();

  bool opened = false;  // whether the mixer could be opened
};

// One sound slot: a loaded sample or nothing.
class SoundSample {
 public:
  SoundSample();
  ~SoundSample();

  // Frees the old sample and loads the file at path (empty on failure).
  // The mixer and the number are not used. Always 1.
  int Load(const char* path, SoundSystem* system, int number);
  // Plays the sample once on the first free mixer channel at volume percent
  // (0..100); the pan has no effect on this device. The channel, or -1 when
  // the slot is empty, the mixer is not open or no channel is free.
  int Play(int pan, int volumePercent);
  // Whether the mixer channel is playing, whichever slot is asked (0 while
  // the mixer is not open).
  int IsPlaying(int channel) const;
  // Halts every mixer channel (when the mixer is open), whichever slot is
  // asked. 1.
  int Stop();

  Mix_Chunk* chunk = nullptr;

 private:
  void Free();
};

// Releases for program end, each clearing the pointer before the object goes:
// the music through the mixer (which stops it), the slot array (each slot frees
// its sample) and the mixer itself, in that order.
void ReleaseMusic(Mix_Music*& music);
void ReleaseSoundSlots(SoundSample*& slots);
void ReleaseSoundSystem(SoundSystem*& system);
