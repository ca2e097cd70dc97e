// Sound output through the audio mixer: the mixer itself and the sample slots.
#pragma once

struct Mix_Chunk;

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

  Mix_Chunk* chunk = nullptr;
};
