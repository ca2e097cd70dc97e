// A child process that a test ends or interrupts with a signal starts as a
// program started in the foreground does, whatever the test itself was
// started with (a shell's background job ignores SIGINT, and an ignore is
// inherited and kept by the program; no gtest here).
#pragma once
#include <signal.h>

// In the child, before it becomes the program.
inline void DefaultEndSignals() {
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}
