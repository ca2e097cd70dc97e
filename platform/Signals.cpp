// Ctrl-C and SIGTERM on a PC (Signals.h). The handler only notes the signal:
// the program ends at its next present, input read or clock wait, never in
// the middle of a step. A second request ends it at once (the default
// action), as a second Ctrl-C is expected to: its private host root stays
// until the next start removes it (platform/SystemPaths.cpp). Signals that
// come together are one request: timeout, as scripts run programs, sends its
// SIGTERM to the program and then to the whole group. Once the root's
// removal, the last step of the end, has begun, they are ignored. A signal
// ignored when the program started is left so, as Unix programs do. Limits:
// a program that does none of these steps for long is not ended by the first
// signal.
#include "platform/Signals.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM};
constexpr int kFailedWriteSignals[] = {SIGPIPE, SIGXFSZ};

volatile sig_atomic_t signalled = 0;

// When the first request came, in nanoseconds of the monotonic clock (0:
// none yet). Each thread may take a signal, so two handlers may race for it.
std::atomic<long long> firstRequest{0};
static_assert(std::atomic<long long>::is_always_lock_free, "read and written in a signal handler");
std::atomic<bool> ignoring{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

long long MonotonicNanos() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long nanos = now.tv_sec * 1000000000LL + now.tv_nsec;
  return nanos != 0 ? nanos : 1;
}

void Note(int number) {
  const int saved = errno;  // the step the handler interrupts may be reading it
  const long long now = MonotonicNanos();
  long long first = 0;
  if (firstRequest.compare_exchange_strong(first, now)) {
    signalled = 1;
  } else if (now - first >= kSameRequestMillis * 1000000LL && !ignoring) {
    // Blocked while the handler runs: the default action ends the program
    // as soon as it returns.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    raise(number);
  }
  errno = saved;
}

// The write that raised the signal fails with its own error (EPIPE, EFBIG).
// Caught rather than ignored: an ignore would be handed on to the programs
// this one becomes or starts, a handler is not.
void LetTheWriteFail(int) {}

}  // namespace

void CatchEndSignals() {
  // Once per process: the display's call finds it done.
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action = {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  for (int end : kEndSignals) sigaddset(&action.sa_mask, end);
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
  ignoring = true;
  for (int end : kEndSignals) signal(end, SIG_IGN);
}

void OutliveFailedWrites() {
  struct sigaction action = {};
  action.sa_handler = LetTheWriteFail;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int failure : kFailedWriteSignals) {
    struct sigaction before;
    if (sigaction(failure, nullptr, &before) == 0 && before.sa_handler != SIG_DFL) continue;
    sigaction(failure, &action, nullptr);
  }
}

BrokenPipesIgnored::BrokenPipesIgnored() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &before_);
}

BrokenPipesIgnored::~BrokenPipesIgnored() { sigaction(SIGPIPE, &before_, nullptr); }

}  // namespace platform
