// The release step of the program's end road: every engine object the
// start-up created, each through its own subsystem's release, in the order
// program end fixes. It stands on the top floor because it reaches them all;
// the road itself (ExitToMenu, runtime/RuntimeGlobals.cpp) only calls it.
#include <cstdio>

#include "files/Crate.h"
#include "gfx2d/InputDevice.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/Sound.h"
#include "net/NetSession.h"
#include "runtime/RuntimeGlobals.h"

void ShutdownRuntime() {
  puts("shutdown");
  fflush(stdout);
  // Each pointer is cleared before its object goes, so a fatal error raised
  // while releasing never releases it twice.
  ReleaseMusic(currentMusic);
  if (OpenGLRainbows* g = graphics) {
    graphics = nullptr;
    delete g;
  }
  ReleaseInputDevice(inputDevice);
  ReleaseSoundSlots(soundSlots);
  ReleaseSoundSystem(soundSystem);
  if (NetSession* session = netSession) {
    netSession = nullptr;
    ReleaseNetSession(session);
  }
  ReleaseCrate(secondCrate);
  ReleaseCrate(firstCrate);
}
