// The window's start: what it guards against while the X display is opened.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "platform/DisplayBackend.h"
#include "tests/Xvfb.h"

namespace {

// A server that closes a connection while it is being set up (an X server
// resetting) makes the client's next write fail: with SIGPIPE at its
// default that write would end the program. The signal is ignored for as
// long as the display is being opened, at every try, and put back after.
TEST(WindowStart, BrokenPipesAreIgnoredWhileTheDisplayOpens) {
  WatchingDisplay display;
  ASSERT_FALSE(display.display().empty());
  const char* before = getenv("DISPLAY");
  const std::string kept = before ? before : "";
  setenv("DISPLAY", display.display().c_str(), 1);
  struct sigaction fallback = {}, old;
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &fallback, &old);
  int scale = 1;
  std::string why, fit;
  EXPECT_EQ(platform::OpenWindowDisplay(&scale, &why, &fit), nullptr);
  struct sigaction after;
  sigaction(SIGPIPE, &old, &after);
  if (before) {
    setenv("DISPLAY", kept.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  ASSERT_GE(display.setups(), 1) << "no setup came: the test shows nothing (" << why << ")";
  EXPECT_EQ(display.unguarded(), 0) << "of " << display.setups() << " setups";
  EXPECT_EQ(after.sa_handler, SIG_DFL) << "not put back";
}

}  // namespace
