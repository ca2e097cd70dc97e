#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Signals.h"
#include "platform/SystemPaths.h"

TEST(HostPaths, AbsolutePathsLandUnderTheRootRelativeOnesStay) {
  const std::string& root = platform::HostRoot();
  EXPECT_EQ(platform::HostPath("/mnt/sd/x.tmp"), root + "/mnt/sd/x.tmp");
  EXPECT_EQ(platform::HostPath("level.dat"), "level.dat");
}

// After every other exit handler of a child: was the root it used removed?
// (A named one is removed here, once looked at.)
char rootToReport[4096];
void ReportRootAfterExit() {
  if (!rootToReport[0]) return;
  const bool kept = access(rootToReport, F_OK) == 0;
  fprintf(stderr, "root %s\n", kept ? "kept" : "removed");
  if (kept && system(("rm -rf '" + std::string(rootToReport) + "'").c_str()) != 0) _exit(3);
}
__attribute__((constructor(900))) void RegisterRootReport() { atexit(ReportRootAfterExit); }

// A private root goes with the process that made it; a named one stays, and
// a forked child leaves its parent's root alone.
TEST(HostPaths, PrivateRootIsRemovedAtExitANamedOneKept) {
  const struct {
    const char* style;
    bool named;
    const char* report;
  } cases[] = {
      {"threadsafe", false, "root removed"},  // a fresh process makes its own
      {"threadsafe", true, "root kept"},
      {"fast", false, "root kept"},  // the parent made it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.style) + (c.named ? " named" : " private"));
    GTEST_FLAG_SET(death_test_style, c.style);
    if (!c.named && std::string(c.style) == "fast") platform::HostRoot();
    EXPECT_EXIT(
        {
          char named[] = "/tmp/korvex-named-root-XXXXXX";
          if (c.named && !mkdtemp(named)) exit(2);
          if (c.named) {
            setenv("KORVEX_ROOT", named, 1);
          } else {
            unsetenv("KORVEX_ROOT");
          }
          FILE* made = fopen(platform::HostPath("/mnt/sd/save.dat").c_str(), "w");
          if (!made) exit(2);
          fclose(made);
          snprintf(rootToReport, sizeof rootToReport, "%s", platform::HostRoot().c_str());
          exit(0);
        },
        testing::ExitedWithCode(0), c.report);
  }
}

// A script refused after start-up (the check before the start saw another
// file) ends the program through its exit handlers: the root goes too.
TEST(HostPaths, RefusedInputScriptTakesThePrivateRootAlong) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process makes its own root
  EXPECT_EXIT(
      {
        unsetenv("KORVEX_ROOT");
        snprintf(rootToReport, sizeof rootToReport, "%s", platform::HostRoot().c_str());
        platform::UseInputScript((platform::HostRoot() + "/no-script").c_str());
        exit(0);
      },
      testing::ExitedWithCode(2), "no-script: cannot be read(.|\n)*root removed");
}

int EntriesIn(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return -1;
  int n = 0;
  while (const dirent* e = readdir(dir)) n += e->d_name[0] != '.';
  closedir(dir);
  return n;
}

// A second stop signal ends the process at once, before its exit handlers
// can remove its private root; the next start that makes a private root in
// the same folder removes the one left behind.
TEST(HostPaths, RootLeftByASecondStopSignalIsRemovedAtTheNextStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // fresh processes make their own roots
  // Made once: each child runs this test again from its start.
  char templ[] = "/tmp/korvex-left-roots-XXXXXX";
  if (!getenv("LEFT_ROOTS_FOLDER")) {
    ASSERT_NE(mkdtemp(templ), nullptr);
    setenv("LEFT_ROOTS_FOLDER", templ, 1);
  }
  const std::string folder = getenv("LEFT_ROOTS_FOLDER");
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    EXPECT_EXIT(
        {
          unsetenv("KORVEX_ROOT");
          setenv("TMPDIR", folder.c_str(), 1);
          platform::HostPath("/mnt/sd/save.dat");
          platform::CatchEndSignals();
          raise(signal);  // noted, as between two steps
          raise(signal);
          exit(0);
        },
        testing::KilledBySignal(signal), "");
    EXPECT_EQ(EntriesIn(folder), 1) << "the forced end leaves its root";
    EXPECT_EXIT(
        {
          unsetenv("KORVEX_ROOT");
          setenv("TMPDIR", folder.c_str(), 1);
          platform::HostRoot();
          exit(EntriesIn(folder));
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(EntriesIn(folder), 0);
  }
  EXPECT_EQ(rmdir(folder.c_str()), 0);
  unsetenv("LEFT_ROOTS_FOLDER");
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
        bool ok = platform::HostRoot() == want && platform::HostPath("/mnt/sd/x") == want + "/mnt/sd/x";
        rmdir((want + "/mnt/sd").c_str());
        rmdir((want + "/mnt").c_str());
        rmdir(want.c_str());
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Clock, VirtualClockStepsOnEveryRead) {
  // A step that would not advance the clock, or would run it out of range,
  // is reported and taken as 1 ms.
  struct {
    const char* setting;
    double step;
    const char* message;
  } cases[] = {{"5", 5, "^$"},
               {"0.5", 0.5, "^$"},
               {"0", 1, "KORVEX_VIRTUAL_CLOCK: \"0\" is not a step from 0.001 to 60000 ms"},
               {"-3", 1, "\"-3\" is not a step"},
               {"0.00001", 1, "\"0.00001\" is not a step"},
               {"1e15", 1, "\"1e15\" is not a step"},
               {"fast", 1, "\"fast\" is not a step"}};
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
