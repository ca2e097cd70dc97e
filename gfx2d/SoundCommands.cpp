#include "gfx2d/SoundCommands.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cstdio>
#include <string>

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

// A sample that played is logged by the slot that played, one that did not
// by the number asked, marked failed.
void LogSample(int slot, bool played) {
  char text[48];
  snprintf(text, sizeof text, played ? "%d" : "%d failed", slot);
  platform::LogSoundEvent("sample", text);
}

}  // namespace

void LOADSAMPLE(RuntimeString& name, double slot, double unused) {
  ResolveResourceText(name);
  SoundSample* sample = CommandSlot(slot);
  if (sample) sample->Load(name.CStr(), soundSystem, SaturateToInt(unused));
}

double PLAYSAMPLE(double slot, double pan, double volume) {
  int index = 0;
  SoundSample* sample = CommandSlot(slot, &index);
  if (!sample) {
    LogSample(SaturateToInt(slot), false);
    return -1;
  }
  double panned = pan >= 1 ? 255 : pan < -1 ? -255 : pan * 255;
  double percent = volume * 100;
  int volumePercent = percent >= 100 ? 100 : percent < 0 ? 0 : SaturateToInt(percent);
  int channel = sample->Play(SaturateToInt(panned), volumePercent);
  LogSample(channel < 0 ? SaturateToInt(slot) : index, channel >= 0);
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
  ReleaseMusic(currentMusic);
  currentMusic = Mix_LoadMUS(name.CStr());
  bool played = false;
  if (currentMusic) {
    played = Mix_PlayMusic(currentMusic, -1) == 0 && Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
  } else {
    puts("PLAYMUSIC:");
    puts(SDL_GetError());
  }
  std::string logged = name.CStr();
  platform::LogSoundEvent("music", played ? logged.c_str() : (logged + " failed").c_str());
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
