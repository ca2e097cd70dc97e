#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Clock.h"
#include "platform/SystemPaths.h"

TEST(HostPaths, AbsolutePathsLandUnderTheRootRelativeOnesStay) {
  const std::string& root = platform::HostRoot();
  EXPECT_EQ(platform::HostPath("/mnt/sd/x.tmp"), root + "/mnt/sd/x.tmp");
  EXPECT_EQ(platform::HostPath("level.dat"), "level.dat");
}

TEST(Clock, VirtualClockStepsOnEveryRead) {
  // The virtual mode is read once per process: check it in a child.
  EXPECT_EXIT(
      {
        setenv("KORVEX_VIRTUAL_CLOCK", "5", 1);
        double a = platform::ClockMillis();
        double b = platform::ClockMillis();
        exit(b - a == 5.0 && a == 1.7e12 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
