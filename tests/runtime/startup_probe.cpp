// Starts the runtime as the game's start routine does, then does what its
// first argument names, so the tests can watch start-up and the frame call
// from outside the process. Linked with startup_trace.cpp, which prints the
// engine calls as lines starting with "> ".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx2d/DrawCommands.h"
#include "runtime/FrameCommands.h"
#include "runtime/RuntimeGlobals.h"

namespace {

void Frames(int n) {
  for (int i = 0; i < n; ++i) {
    PRESENTFRAME();
    printf("frame %.3f\n", GETFRAMETIME());
  }
}

}  // namespace

int main(int argc, char** argv) {
  BuildCommandLine(argc, argv);
  StoreConsoleConfiguration();
  InitRuntime(nullptr, 0, commandLine.CStr(), 0, "probe");
  const char* mode = argc > 1 ? argv[1] : "start";
  const int count = argc > 2 ? atoi(argv[2]) : 0;
  printf("started: frame time %.3f, elapsed %.3f\n", GETFRAMETIME(), GETELAPSEDMS());
  if (strcmp(mode, "frames") == 0) {
    Frames(count);
  } else if (strcmp(mode, "combo-off") == 0) {
    SETEXITCOMBO(0);
    Frames(count);
  } else if (strcmp(mode, "display") == 0) {
    SETDISPLAYMODE(640.9, 480.2, 1);
    double w, h;
    QUERYSCREENSIZE(w, h);
    printf("mode %d %d %d, screen %g %g\n", screenWidth, screenHeight, fullScreen, w, h);
  }
  puts("still running");
  ENDPROGRAM();
}
