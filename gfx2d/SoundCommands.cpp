#include "gfx2d/SoundCommands.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cstdio>

#include "files/CrateCommands.h"
#include "gfx2d/Sound.h"
#include "platform/SoundLog.h"
#include "runtime/Convert.h"
#include "runtime/RuntimeGlobals.h"

namespace {

constexpr int kLastCommandSlot = 127;

// The slot a command's number names, or null for a negative number or before
// the slots exist.
SoundSample* CommandSlot(double number, int* index = nullptr) {
  int n = SaturateToInt(number);
  if (n > kLastCommandSlot) n = kLastCommandSlot;
  if (n < 0 || !soundSlots) return nullptr;
  if (index) *index = n;
  return &soundSlots[n];
}

void PrintMovieLine() { puts("PLAYMOVIE + LOOPMOVIE only on Win32"); }

void LogSampleRequest(double slot) {
  char text[32];
  snprintf(text, sizeof text, "%d", SaturateToInt(slot));
  platform::LogSoundEvent("sample", text);
}

}  // namespace

void LOADSAMPLE(RuntimeString& name, double slot, double unused) {
  ResolveResourceText(name);
  SoundSample* sample = CommandSlot(slot);
  if (sample) sample->Load(name.CStr(), soundSystem, SaturateToInt(unused));
}

double PLAYSAMPLE(double slot, double pan, double volume) {
  LogSampleRequest(slot);
  int index = 0;
  SoundSample* sample = CommandSlot(slot, &index);
  if (!sample) return -1;
  double panned = pan >= 1 ? 255 : pan < -1 ? -255 : pan * 255;
  double percent = volume * 100;
  int volumePercent = percent >= 100 ? 100 : percent < 0 ? 0 : SaturateToInt(percent);
  int channel = sample->Play(SaturateToInt(panned), volumePercent);
  if (channel < 0) return -1;
  // The handle names the slot that played, not the number asked for.
  return channel + 256.0 * index;
}

double ISSOUNDPLAYING(double handle) {
  if (handle < 0) return 0;
  int h = SaturateToInt(handle);
  // The slot does not change the answer; it is kept within the slots.
  SoundSample* sample = CommandSlot(h / 256);
  return sample && sample->IsPlaying(h % 256) ? 1 : 0;
}

void STOPALLSOUNDS() {
  if (!soundSlots) return;
  for (int n = 0; n <= kLastCommandSlot; ++n) soundSlots[n].Stop();
}

void PLAYMUSIC(const RuntimeString& name) {
  platform::LogSoundEvent("music", name.CStr());
  ReleaseMusic(currentMusic);
  currentMusic = Mix_LoadMUS(name.CStr());
  if (currentMusic) {
    Mix_PlayMusic(currentMusic, -1);
  } else {
    puts("PLAYMUSIC:");
    puts(SDL_GetError());
  }
  // A volume set for the previous music does not carry over.
  Mix_VolumeMusic(128);
}

void HALTMUSIC() {
  platform::LogSoundEvent("halt", nullptr);
  ReleaseMusic(currentMusic);
}

void SETMUSICVOLUME(double volume) { Mix_VolumeMusic(SaturateToInt(volume * 128)); }

double QUERYMOVIE() {
  PrintMovieLine();
  return 0;
}

void PLAYMOVIE(const RuntimeString&) { PrintMovieLine(); }

void LOOPMOVIE(const RuntimeString&) { PrintMovieLine(); }
