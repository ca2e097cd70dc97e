// The program's entry routine: keeps the command line and runs the program.
#include <cstdio>

#include "start/GameMain.h"
#include "platform/Settings.h"
#include "platform/Signals.h"
#include "runtime/FrameCommands.h"
#include "runtime/RuntimeGlobals.h"

namespace {

// The console configuration the start routine hands to start-up, then the
// game body and the program end.
[[noreturn]] void RunProgram() {
  StoreConsoleConfiguration();
  InitRuntime(nullptr, 0, commandLine.CStr(), 0, "Zabbermaw");
  errorNumber = 0;
  errorLine = 0;
  currentLine = 0;
  GameMain();
  ExitToMenu();
}

}  // namespace

int main(int argc, char** argv) {
  // First thing: before anything the normal road undoes is made (the host
  // root, the stores).
  platform::CatchEndSignals();
  // A standard output that takes nothing more (a pipe whose reader went
  // with the same Ctrl-C) must not cut that road short.
  platform::OutliveFailedWrites();
  platform::CheckSettings();  // wrong host settings end the program here
  // Each line as it is printed, to a file or a pipe too: a run that is
  // killed keeps what it said.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  BuildCommandLine(argc, argv);
  RunProgram();
}
