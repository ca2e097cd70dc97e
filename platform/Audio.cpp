// The console's sound device on a PC: SDL's own audio drivers (see Audio.h).
#include "platform/Audio.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/SystemPaths.h"

namespace platform {

namespace {

void PrepareDiskDriver() {
  const char* driver = getenv("SDL_AUDIODRIVER");
  if (!driver || strcmp(driver, "disk") != 0) return;
  const char* file = getenv("SDL_DISKAUDIOFILE");
  if (file && *file) return;
  std::string device = HostPath("/dev/dsp");
  setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
}

// Standard error goes to /dev/null while it lives: the sound libraries print
// every device they fail to open (nine lines of them on a PC without a sound
// card), and the one line that counts is said afterwards.
class QuietStderr {
 public:
  QuietStderr() {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

}  // namespace

bool OpenAudioDevice(int rate, uint16_t format, int channels, int samples) {
  PrepareDiskDriver();
  int opened;
  {
    QuietStderr quiet;
    opened = Mix_OpenAudio(rate, format, channels, samples);
  }
  if (opened == 0) {
    char driver[32] = "?";
    SDL_AudioDriverName(driver, sizeof driver);
    fprintf(stderr, "korvex: sound on (SDL audio driver %s)\n", driver);
    return true;
  }
  fprintf(stderr, "korvex: sound off (no audio output opens: %s)\n", Mix_GetError());
  return false;
}

}  // namespace platform
