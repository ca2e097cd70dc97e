// Ends the program through the runtime in the way its first argument names,
// so the tests can watch the program-end road from outside the process.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx2d/ScreenDevice.h"
#include "runtime/DataLists.h"
#include "runtime/RuntimeGlobals.h"

namespace {

// Registered before ExitToMenu, like the clean-ups of the units before the
// runtime: shows that the remaining exit handlers still run.
void LateHandler() {
  puts("late handler");
  fflush(stdout);
}

void FatalInHandler() {
  puts("fatal in handler");
  SetErrorNumber(FileIoFailed);
  ExitToMenu();
}

}  // namespace

int main(int argc, char** argv) {
  // Linked as in the game: the screen device's clean-up, registered before
  // main, runs after every exit handler and prints its line last.
  GetScreenDevice();
  const char* mode = argc > 1 ? argv[1] : "end";
  BuildCommandLine(argc, argv);
  atexit(LateHandler);
  if (strcmp(mode, "fatal-in-handler") == 0) atexit(FatalInHandler);
  RegisterExitToMenu();
  puts("probe start");  // stays in the buffer: stdout is a pipe in the tests

  if (strcmp(mode, "end") == 0) {
    ENDPROGRAM();
  } else if (strcmp(mode, "debug-end") == 0) {
    debugMode = 1;
    ENDPROGRAM();
  } else if (strcmp(mode, "error9") == 0) {
    debugMode = 1;
    SetCurrentLine(2, 17);
    SetErrorNumber(IndexOutOfBounds);
    ExitToMenu();
  } else if (strcmp(mode, "huge-error") == 0) {
    debugMode = 1;
    SetCurrentLine(-1e300, 1e300);
    SetErrorNumber(1e20);
    ExitToMenu();
  } else if (strcmp(mode, "exit42") == 0) {
    exit(42);
  } else if (strcmp(mode, "call") == 0) {
    CALLPROGRAM(RuntimeString(argc > 2 ? argv[2] : ""));
  } else if (strcmp(mode, "data") == 0) {
    debugMode = 1;
    static const DataItem items[] = {{1, nullptr}};
    static DataBlock block = {items, 1, 0};
    RESTOREDATA(&block);
    double v;
    READDATANUMBER(&v);
    printf("read %g\n", v);
    READDATANUMBER(&v);
    puts("not reached");
  } else if (strcmp(mode, "fatal-in-handler") == 0) {
    ENDPROGRAM();
  } else if (strcmp(mode, "cmdline") == 0) {
    printf("[%s]\n", commandLine.CStr());
    ENDPROGRAM();
  }
  puts("unknown mode");
  return 3;
}
