#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/Clock.h"
#include "platform/SystemPaths.h"

TEST(HostPaths, AbsolutePathsLandUnderTheRootRelativeOnesStay) {
  const std::string& root = platform::HostRoot();
  EXPECT_EQ(platform::HostPath("/mnt/sd/x.tmp"), root + "/mnt/sd/x.tmp");
  EXPECT_EQ(platform::HostPath("level.dat"), "level.dat");
}

TEST(HostPaths, RelativeRootIsTakenFromTheStartFolder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, root not yet made
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string want = std::string(cwd) + "/korvex-relative-root";
  EXPECT_EXIT(
      {
        setenv("KORVEX_ROOT", "korvex-relative-root/", 1);
        if (chdir("/") != 0) exit(2);  // as the runtime changes folder at start-up
        bool ok = platform::HostRoot() == want &&
                  platform::HostPath("/mnt/sd/x") == want + "/mnt/sd/x";
        rmdir((want + "/mnt/sd").c_str());
        rmdir((want + "/mnt").c_str());
        rmdir(want.c_str());
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Clock, VirtualClockStepsOnEveryRead) {
  // A step that would not advance the clock is reported and taken as 1 ms.
  struct { const char* setting; double step; const char* message; } cases[] = {
      {"5", 5, "^$"},
      {"0.5", 0.5, "^$"},
      {"0", 1, "KORVEX_VIRTUAL_CLOCK: \"0\" is not a positive step"},
      {"-3", 1, "\"-3\" is not a positive step"},
      {"fast", 1, "\"fast\" is not a positive step"}};
  for (auto c : cases) {
    // The virtual mode is read once per process: check it in a child.
    EXPECT_EXIT(
        {
          setenv("KORVEX_VIRTUAL_CLOCK", c.setting, 1);
          double a = platform::ClockMillis();
          double b = platform::ClockMillis();
          exit(b - a == c.step && a == 1.7e12 ? 0 : 1);
        },
        testing::ExitedWithCode(0), c.message)
        << c.setting;
  }
}
