// Ctrl-C and SIGTERM on a PC (Signals.h). The handler only notes the signal:
// the program ends at its next present, input read or clock wait, never in
// the middle of a step. The second one ends it at once (the default action),
// as a second Ctrl-C is expected to: its private host root stays until the
// next start removes it (platform/SystemPaths.cpp). Once that removal, the
// last step of the end, has begun, they are ignored. A signal ignored when
// the program started is left so, as Unix programs do. Limits: a program
// that does none of these steps for long is not ended by the first signal.
#include "platform/Signals.h"

#include <signal.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM};

volatile sig_atomic_t signalled = 0;

void Note(int) { signalled = 1; }

}  // namespace

void CatchEndSignals() {
  // Once: taken again, a signal already noted would lose its reset.
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action = {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int end : kEndSignals) {
    struct sigaction before;
    if (sigaction(end, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(end, &action, nullptr);
  }
}

void EndIfSignalled() {
  if (!signalled) return;
  signalled = 0;
  exit(0);
}

void IgnoreEndSignals() {
  for (int end : kEndSignals) signal(end, SIG_IGN);
}

BrokenPipesIgnored::BrokenPipesIgnored() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &before_);
}

BrokenPipesIgnored::~BrokenPipesIgnored() { sigaction(SIGPIPE, &before_, nullptr); }

}  // namespace platform
