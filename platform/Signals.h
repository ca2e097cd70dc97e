// The host's requests to end the program: Ctrl-C (SIGINT) and SIGTERM. The
// console has none; on a PC they end the program by its normal road, as
// closing the window does. Also the host's signals for a write that fails
// for good, which must not end the program either.
#pragma once
#include <signal.h>

namespace platform {

// Catches SIGINT and SIGTERM from now on, once per process: the program
// does it first thing, the display again as it opens (for programs that
// start elsewhere). A signal the program was started with ignored (a
// shell's background job ignores SIGINT) stays ignored. Two that come
// within kSameRequestMillis of each other are one request (timeout sends
// SIGTERM to the program, then to its process group); one that comes later
// ends the program at once, by the signal's default action.
void CatchEndSignals();
constexpr long kSameRequestMillis = 100;

// Ends the program with exit(0), so its exit handlers write its stores back
// and remove a private host root, when one of the signals has come. Called
// where the program is between two steps of its own: every present, input
// read and clock wait.
void EndIfSignalled();

// Ignores both signals from now on: the program is at its last step (the
// removal of its private host root), which a second signal would only cut
// short.
void IgnoreEndSignals();

// From now on a write that fails for good (to a pipe whose reader has gone:
// SIGPIPE; past the file size limit: SIGXFSZ) fails as a write, with its
// error, and never ends the program: a standard output that no longer takes
// anything loses what is printed, and the end road still runs whole. Called
// beside CatchEndSignals. A program the process becomes (the menu program,
// the shell of system) starts with both at their defaults, as before; one
// the program was started with ignored stays ignored.
void OutliveFailedWrites();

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
