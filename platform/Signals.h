// The host's requests to end the program: Ctrl-C (SIGINT) and SIGTERM. The
// console has none; on a PC they end the program by its normal road, as
// closing the window does.
#pragma once
#include <signal.h>

namespace platform {

// Catches SIGINT and SIGTERM from now on, once per process: the program
// does it first thing, the display again as it opens (for programs that
// start elsewhere). A signal the program was started with ignored (a
// shell's background job ignores SIGINT) stays ignored.
void CatchEndSignals();

// Ends the program with exit(0), so its exit handlers write its stores back
// and remove a private host root, when one of the signals has come. Called
// where the program is between two steps of its own: every present, input
// read and clock wait.
void EndIfSignalled();

// Ignores both signals from now on: the program is at its last step (the
// removal of its private host root), which a second signal would only cut
// short.
void IgnoreEndSignals();

// Ignores SIGPIPE for its life, then puts back what was there: a server that
// closes a connection while it is being set up (an X server resetting) makes
// the write fail, for the caller to try again, instead of ending the program.
class BrokenPipesIgnored {
 public:
  BrokenPipesIgnored();
  ~BrokenPipesIgnored();
  BrokenPipesIgnored(const BrokenPipesIgnored&) = delete;
  BrokenPipesIgnored& operator=(const BrokenPipesIgnored&) = delete;

 private:
  struct sigaction before_;
};

}  // namespace platform
