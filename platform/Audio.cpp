// The console's sound device on a PC: SDL's own audio drivers (see Audio.h).
#include "platform/Audio.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/SystemPaths.h"

namespace platform {

void PrepareAudioDevice() {
  const char* driver = getenv("SDL_AUDIODRIVER");
  if (!driver || strcmp(driver, "disk") != 0) return;
  const char* file = getenv("SDL_DISKAUDIOFILE");
  if (file && *file) return;
  std::string device = HostPath("/dev/dsp");
  setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
}

}  // namespace platform
