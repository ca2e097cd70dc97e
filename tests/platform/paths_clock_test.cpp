#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Settings.h"
#include "platform/Signals.h"
#include "platform/SystemPaths.h"
#include "tests/ScratchFolder.h"
#include "tests/SignalledChild.h"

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
          const std::string named = c.named ? MakeScratchFolder("korvex-named-root") : "";
          if (c.named && named.empty()) exit(2);
          if (c.named) {
            setenv("KORVEX_ROOT", named.c_str(), 1);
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

// A temporary folder that goes bad after the settings were checked leaves
// no root to run in: the program ends at once, saying why.
TEST(HostPaths, NoPrivateRootCanBeMadeInAFolderGoneBad) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process makes its own root
  EXPECT_DEATH(
      {
        unsetenv("KORVEX_ROOT");
        setenv("TMPDIR", "/nonexistent/korvex-gone", 1);
        platform::HostRoot();
      },
      "korvex: cannot make host root /nonexistent/korvex-gone/.*: No such file or directory");
}

int EntriesIn(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return -1;
  int n = 0;
  while (const dirent* e = readdir(dir)) n += e->d_name[0] != '.';
  closedir(dir);
  return n;
}

// A pause after which a second stop signal is a request of its own.
constexpr useconds_t kPastOneRequestMicros = (platform::kSameRequestMillis + 50) * 1000;

// A second stop signal ends the process at once, before its exit handlers
// can remove its private root; the next start that makes a private root in
// the same folder removes the one left behind.
TEST(HostPaths, RootLeftByASecondStopSignalIsRemovedAtTheNextStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // fresh processes make their own roots
  // Made once: each child runs this test again from its start.
  if (!getenv("LEFT_ROOTS_FOLDER")) {
    const std::string made = MakeScratchFolder("korvex-left-roots");
    ASSERT_FALSE(made.empty());
    setenv("LEFT_ROOTS_FOLDER", made.c_str(), 1);
  }
  const std::string folder = getenv("LEFT_ROOTS_FOLDER");
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    EXPECT_EXIT(
        {
          unsetenv("KORVEX_ROOT");
          setenv("TMPDIR", folder.c_str(), 1);
          platform::HostPath("/mnt/sd/save.dat");
          DefaultEndSignals();
          platform::CatchEndSignals();
          raise(signal);  // noted, as between two steps
          usleep(kPastOneRequestMicros);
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

// The path of an entry of folder (one not starting with '.'); "" for none.
std::string EntryIn(const std::string& folder) {
  std::string entry;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir))
      if (e->d_name[0] != '.') entry = folder + "/" + e->d_name;
    closedir(dir);
  }
  return entry;
}

// The tests below run their program again as fresh processes, each making
// its own root: the test's name and a role (ROOT_ROLE) say what it does.
// With settings as NAME=value; KORVEX_ROOT unless named is unset.
pid_t StartRole(const char* test, const char* role, const std::vector<std::string>& settings) {
  fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    DefaultEndSignals();
    unsetenv("KORVEX_ROOT");
    setenv("ROOT_ROLE", role, 1);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    for (const std::string& s : settings) putenv(strdup(s.c_str()));
    const std::string filter = std::string("--gtest_filter=HostPaths.") + test;
    execl("/proc/self/exe", "paths", filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Roles every such test knows: "start" makes a root (a private one in
// $TMPDIR unless KORVEX_ROOT names one) and ends with the number of entries
// then in $TMPDIR (0 for a named root).
void TakeRole() {
  const char* role = getenv("ROOT_ROLE");
  if (!role || strcmp(role, "start") != 0) return;
  platform::HostRoot();
  const char* tmp = getenv("TMPDIR");
  const char* named = getenv("KORVEX_ROOT");
  exit(tmp && !(named && *named) ? EntriesIn(tmp) : 0);
}

// A named root that went bad after the check (here a link to nothing,
// which no folder is made through) leaves nothing to run in: the program
// ends at once, saying why.
TEST(HostPaths, ANamedRootThatCannotBeMadeEndsTheRun) {
  TakeRole();
  const std::string folder = MakeScratchFolder("korvex-dangling-root");
  ASSERT_FALSE(folder.empty());
  const std::string root = folder + "/root", said = folder + "/said";
  ASSERT_EQ(symlink((folder + "/nowhere").c_str(), root.c_str()), 0);
  const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600), kept = dup(STDERR_FILENO);
  ASSERT_GE(err, 0);
  dup2(err, STDERR_FILENO);
  const pid_t run = StartRole("ANamedRootThatCannotBeMadeEndsTheRun", "start", {"KORVEX_ROOT=" + root});
  dup2(kept, STDERR_FILENO);
  close(kept);
  close(err);
  EXPECT_EQ(ExitStatus(run), 2);
  char text[512] = {};
  FILE* f = fopen(said.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fread(text, 1, sizeof text - 1, f) > 0 ? std::string(text) : "",
            "korvex: cannot make host root " + root + ": No such file or directory\n");
  fclose(f);
  EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

// The clean-up at start removes only this user's real folders named
// korvex-root- plus six characters that carry their owner's mark: not a
// root adopted through KORVEX_ROOT by a run since, nor anything else.
TEST(HostPaths, NextStartRemovesOnlyMarkedPrivateRoots) {
  TakeRole();
  const std::string folder = MakeScratchFolder("korvex-clean-up"), elsewhere = folder + "-elsewhere";
  ASSERT_FALSE(folder.empty());
  enum Mark { kNone, kFile, kFolder };
  const struct {
    const char* name;
    Mark mark;
    bool adopted;  // named by KORVEX_ROOT in a run that has ended
    bool link;     // a link to a marked folder elsewhere
    bool removed;
  } cases[] = {
      {"korvex-root-aaaaaa", kFile, false, false, true},
      {"korvex-root-bbbbbb", kNone, false, false, false},
      {"korvex-root-ccccccc", kFile, false, false, false},
      {"korvex-root-ddddd", kFile, false, false, false},
      {"korvex-root-eeeeee", kFolder, false, false, false},
      {"korvex-root-ffffff", kFile, true, false, false},
      {"korvex-root-gggggg", kFile, false, true, false},
      {"other-root-hhhhhh", kFile, false, false, false},
  };
  for (const auto& c : cases) {
    const std::string path = folder + "/" + c.name;
    const std::string made = c.link ? elsewhere : path;
    ASSERT_EQ(mkdir(made.c_str(), 0700), 0) << made;
    if (c.link) {
      ASSERT_EQ(symlink(made.c_str(), path.c_str()), 0);
    }
    FILE* save = fopen((made + "/save.dat").c_str(), "w");
    ASSERT_NE(save, nullptr);
    fclose(save);
    const std::string mark = made + "/.korvex-owner";
    if (c.mark == kFile) {
      FILE* f = fopen(mark.c_str(), "w");
      ASSERT_NE(f, nullptr);
      fclose(f);
    }
    if (c.mark == kFolder) {
      ASSERT_EQ(mkdir(mark.c_str(), 0700), 0);
    }
    if (c.adopted) {
      EXPECT_EQ(
          ExitStatus(StartRole("NextStartRemovesOnlyMarkedPrivateRoots", "start", {"KORVEX_ROOT=" + path})),
          0);
    }
  }
  EXPECT_EQ(ExitStatus(StartRole("NextStartRemovesOnlyMarkedPrivateRoots", "start", {"TMPDIR=" + folder})),
            std::size(cases));  // its own root in place of the one removed
  for (const auto& c : cases) {
    EXPECT_EQ(access((folder + "/" + c.name + "/save.dat").c_str(), F_OK) != 0, c.removed) << c.name;
  }
  EXPECT_EQ(access((elsewhere + "/save.dat").c_str(), F_OK), 0);
  EXPECT_EQ(system(("rm -rf '" + folder + "' '" + elsewhere + "'").c_str()), 0);
}

// An empty KORVEX_ROOT is unset: a private root, not the start folder.
TEST(HostPaths, EmptyRootSettingMeansAPrivateRoot) {
  TakeRole();
  const std::string folder = MakeScratchFolder("korvex-empty-root");
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(ExitStatus(StartRole("EmptyRootSettingMeansAPrivateRoot", "start",
                                 {"KORVEX_ROOT=", "TMPDIR=" + folder})),
            1);
  EXPECT_EQ(EntriesIn(folder), 0);
  EXPECT_EQ(rmdir(folder.c_str()), 0);
}

// The removal of a private root at the end cannot be cut short so that no
// start knows the root any more: a second stop signal is ignored then, and
// the owner mark goes last, so a root whose removal a kill cuts short is
// still taken by the next start. The removal is held at a point the test
// names (after so many removed entries) while the second signal comes, so
// what is left then does not depend on how the machine schedules the two.
constexpr int kFillerFiles = 200;

// Every remove() of this program: in a run of role "fill" whose root is
// being removed, the removal is held after ROOT_FILLER_HOLD_AFTER entries:
// it says so on the descriptor ROOT_FILLER_HELD and goes on when a byte
// comes on ROOT_FILLER_GO (or that descriptor is closed).
extern "C" int remove(const char* path) noexcept {
  static const char* holdAfter = getenv("ROOT_FILLER_HOLD_AFTER");
  static int removed = 0;
  if (holdAfter && removed++ == atoi(holdAfter)) {
    char go = 0;
    if (write(atoi(getenv("ROOT_FILLER_HELD")), "h", 1) != 1 ||
        read(atoi(getenv("ROOT_FILLER_GO")), &go, 1) < 0)
      _exit(4);
  }
  if (unlink(path) == 0) return 0;
  return errno == EISDIR ? rmdir(path) : -1;
}

// Role "fill": makes a root of many files (ROOT_FILLER_FILES, else
// kFillerFiles), says so on the descriptor ROOT_FILLER_READY and waits for a
// stop signal (60 s at most).
void FillRootAndWait() {
  const char* role = getenv("ROOT_ROLE");
  if (!role || strcmp(role, "fill") != 0) return;
  const std::string root = platform::HostRoot();
  const char* files = getenv("ROOT_FILLER_FILES");
  const int count = files ? atoi(files) : kFillerFiles;
  for (int i = 0; i < count; ++i) {
    FILE* f = fopen((root + "/f" + std::to_string(i)).c_str(), "w");
    if (!f) _exit(3);
    fclose(f);
  }
  platform::CatchEndSignals();
  const int ready = atoi(getenv("ROOT_FILLER_READY"));
  if (write(ready, "\n", 1) != 1) _exit(3);
  close(ready);
  for (int i = 0; i < 60000; ++i) {
    platform::EndIfSignalled();
    usleep(1000);
  }
  _exit(3);
}

// A run of role "fill" in folder, once it has made its root and is waiting.
struct Filler {
  pid_t pid = -1;
  std::string root;  // empty when it never got ready
};

Filler StartFiller(const char* test, const std::string& folder, int files,
                   std::vector<std::string> settings = {}) {
  Filler filler;
  int ready[2];
  if (pipe(ready) != 0) return filler;
  settings.insert(settings.end(), {"TMPDIR=" + folder, "ROOT_FILLER_READY=" + std::to_string(ready[1]),
                                   "ROOT_FILLER_FILES=" + std::to_string(files)});
  filler.pid = StartRole(test, "fill", settings);
  close(ready[1]);
  char c = 0;
  const bool filled = read(ready[0], &c, 1) == 1;
  close(ready[0]);
  if (filled) filler.root = EntryIn(folder);
  return filler;
}

TEST(HostPaths, RootRemovalCutShortLeavesNoRootForGood) {
  TakeRole();
  FillRootAndWait();
  const struct {
    int signal;
    int removed;  // entries removed when it comes
    int status;   // how the run ends: the stop signal is ignored, the kill not
  } seconds[] = {{SIGINT, 0, 0},
                 {SIGINT, kFillerFiles / 2, 0},
                 {SIGINT, kFillerFiles - 1, 0},
                 {SIGKILL, 0, 128 + SIGKILL},
                 {SIGKILL, kFillerFiles / 2, 128 + SIGKILL},
                 {SIGKILL, kFillerFiles - 1, 128 + SIGKILL}};
  for (const auto& second : seconds) {
    SCOPED_TRACE(std::string(strsignal(second.signal)) + " after " + std::to_string(second.removed) +
                 " removed");
    const std::string folder = MakeScratchFolder("korvex-cut-short");
    ASSERT_FALSE(folder.empty());
    // The run's ends are inherited; the test's own are closed in it.
    int held[2], go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    fcntl(held[0], F_SETFD, FD_CLOEXEC);
    fcntl(go[1], F_SETFD, FD_CLOEXEC);
    const Filler filler = StartFiller(
        "RootRemovalCutShortLeavesNoRootForGood", folder, kFillerFiles,
        {"ROOT_FILLER_HOLD_AFTER=" + std::to_string(second.removed),
         "ROOT_FILLER_HELD=" + std::to_string(held[1]), "ROOT_FILLER_GO=" + std::to_string(go[0])});
    close(held[1]);
    close(go[0]);
    ASSERT_FALSE(filler.root.empty());
    kill(filler.pid, SIGINT);
    char c = 0;
    ASSERT_EQ(read(held[0], &c, 1), 1) << "the removal was never held";
    EXPECT_EQ(access((filler.root + "/.korvex-owner").c_str(), F_OK), 0) << "the mark went first";
    kill(filler.pid, second.signal);
    if (second.signal != SIGKILL) {
      const platform::BrokenPipesIgnored quiet;  // a run ended by the signal is told by its status
      if (write(go[1], "g", 1) != 1) ADD_FAILURE() << "the run ended before it went on";
    }
    EXPECT_EQ(ExitStatus(filler.pid), second.status);
    close(held[0]);
    close(go[1]);
    if (second.status == 0) {
      EXPECT_EQ(EntriesIn(folder), 0) << "the run ended by its normal road removes its root itself";
    } else {
      EXPECT_EQ(EntriesIn(folder), 1) << "the kill left no root: the test shows nothing";
    }
    EXPECT_EQ(ExitStatus(StartRole("RootRemovalCutShortLeavesNoRootForGood", "start", {"TMPDIR=" + folder})),
              1)
        << "a root left for good";
    EXPECT_EQ(EntriesIn(folder), 0);
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
  }
}

// The private root of a run that still goes on is that run's: the check at
// start refuses it as a named root, a start without the check leaves the
// owner's mark, and the owner removes its root at its end.
TEST(HostPaths, ARootARunStillHoldsIsRefusedAndStaysItsRuns) {
  TakeRole();
  FillRootAndWait();
  const std::string folder = MakeScratchFolder("korvex-live-root");
  ASSERT_FALSE(folder.empty());
  const Filler owner = StartFiller("ARootARunStillHoldsIsRefusedAndStaysItsRuns", folder, 1);
  ASSERT_FALSE(owner.root.empty());
  // The root itself, a folder in it, one to be made in it, and a link
  // into it: each is emptied when the owner ends.
  ASSERT_EQ(mkdir((owner.root + "/mnt").c_str(), 0700), 0);
  const std::string link = folder + "-link";
  ASSERT_EQ(symlink((owner.root + "/mnt").c_str(), link.c_str()), 0);
  const std::string pid = std::to_string(owner.pid);
  const struct {
    std::string root;
    std::string cause;
  } roots[] = {
      {owner.root, "the private host root of a program still running, process " + pid},
      {owner.root + "/mnt", "inside the private host root of a program still running, process " + pid},
      {owner.root + "/mnt/new/root",
       "inside the private host root of a program still running, process " + pid},
      {link, "inside the private host root of a program still running, process " + pid},
  };
  for (const auto& r : roots) {
    setenv("KORVEX_ROOT", r.root.c_str(), 1);
    const std::vector<std::string> lines = platform::WrongSettings();
    unsetenv("KORVEX_ROOT");
    EXPECT_EQ(lines,
              std::vector<std::string>{"korvex: KORVEX_ROOT=\"" + r.root + "\" is not accepted (" + r.cause +
                                       ", emptied when it ends): expected a folder of its own, outside the "
                                       "private host root of a running program"});
  }
  EXPECT_EQ(unlink(link.c_str()), 0);
  EXPECT_EQ(rmdir((owner.root + "/mnt").c_str()), 0);
  EXPECT_EQ(ExitStatus(StartRole("ARootARunStillHoldsIsRefusedAndStaysItsRuns", "start",
                                 {"KORVEX_ROOT=" + owner.root})),
            0);
  EXPECT_EQ(access((owner.root + "/.korvex-owner").c_str(), F_OK), 0) << "the owner's mark was taken";
  kill(owner.pid, SIGTERM);
  EXPECT_EQ(ExitStatus(owner.pid), 0);
  EXPECT_EQ(EntriesIn(folder), 0) << "the owner left its root";
  EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

// A root in another program's private root goes with it: a running program
// empties its root at its end, and the root of one that has ended goes whole
// with the next start beside it, whatever runs in it then. The start of a
// program naming one ends at once, with one line and status 2; the left
// root itself may be named (it is then kept). A start that is removing the
// left root holds it, its mark going last: a root named in it meanwhile is
// refused too.
TEST(HostPaths, ARootInAnotherProgramsPrivateRootIsRefusedAtStart) {
  TakeRole();
  FillRootAndWait();
  GTEST_FLAG_SET(death_test_style, "fast");  // the runs below belong to the test, not to its children
  const char* test = "ARootInAnotherProgramsPrivateRootIsRefusedAtStart";
  const std::string liveFolder = MakeScratchFolder("korvex-live-roots"),
                    leftFolder = MakeScratchFolder("korvex-left-roots");
  ASSERT_FALSE(liveFolder.empty() || leftFolder.empty());
  const Filler live = StartFiller(test, liveFolder, 1), left = StartFiller(test, leftFolder, 1);
  ASSERT_FALSE(live.root.empty() || left.root.empty());
  kill(left.pid, SIGKILL);
  EXPECT_EQ(ExitStatus(left.pid), 128 + SIGKILL);
  ASSERT_EQ(mkdir((left.root + "/mnt").c_str(), 0700), 0);
  const std::string link = leftFolder + "-link";
  ASSERT_EQ(symlink((left.root + "/mnt").c_str(), link.c_str()), 0);
  const std::string running = "the private host root of a program still running, process " +
                              std::to_string(live.pid) + ", emptied when it ends",
                    ended = "inside the private host root of a program that has ended, process " +
                            std::to_string(left.pid) + ", removed by the next start beside it";
  const char* outsideRunning = "a folder of its own, outside the private host root of a running program";
  const char* outsideEnded =
      "a folder of its own, outside the private host root an ended program left (or that root)";
  const struct {
    std::string root;
    std::string cause;  // empty: accepted
    const char* expected;
  } roots[] = {
      {live.root, running, outsideRunning},
      {live.root + "/mnt/new/root", "inside " + running, outsideRunning},
      {left.root, "", nullptr},
      {left.root + "/mnt", ended, outsideEnded},
      {left.root + "/mnt/new/root", ended, outsideEnded},
      {left.root + "/new", ended, outsideEnded},
      {link, ended, outsideEnded},
  };
  for (const auto& r : roots) {
    EXPECT_EXIT(
        {
          setenv("KORVEX_ROOT", r.root.c_str(), 1);
          platform::CheckSettings();
          exit(0);
        },
        testing::ExitedWithCode(r.cause.empty() ? 0 : 2),
        testing::Eq(r.cause.empty() ? ""
                                    : "korvex: KORVEX_ROOT=\"" + r.root + "\" is not accepted (" + r.cause +
                                          "): expected " + r.expected + "\n"))
        << r.root;
  }
  // A start beside the left root, held in its removal.
  int held[2], go[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(go), 0);
  fcntl(held[0], F_SETFD, FD_CLOEXEC);
  fcntl(go[1], F_SETFD, FD_CLOEXEC);
  const pid_t sweeper =
      StartRole(test, "start",
                {"TMPDIR=" + leftFolder, "ROOT_FILLER_HOLD_AFTER=0",
                 "ROOT_FILLER_HELD=" + std::to_string(held[1]), "ROOT_FILLER_GO=" + std::to_string(go[0])});
  close(held[1]);
  close(go[0]);
  char c = 0;
  ASSERT_EQ(read(held[0], &c, 1), 1) << "the removal was never held";
  EXPECT_EXIT(
      {
        setenv("KORVEX_ROOT", (left.root + "/mnt").c_str(), 1);
        platform::CheckSettings();
        exit(0);
      },
      testing::ExitedWithCode(2), testing::HasSubstr(ended));
  ASSERT_EQ(write(go[1], "g", 1), 1);
  EXPECT_EQ(ExitStatus(sweeper), 1) << "the start beside it kept the left root";
  close(held[0]);
  close(go[1]);
  kill(live.pid, SIGTERM);
  EXPECT_EQ(ExitStatus(live.pid), 0);
  EXPECT_EQ(EntriesIn(liveFolder), 0);
  EXPECT_EQ(system(("rm -rf '" + liveFolder + "' '" + leftFolder + "' '" + link + "'").c_str()), 0);
}

// Only what a start would remove is refused: a copy of an ended program's
// root kept under another name (cp -a takes its owner mark along) is no
// start's to remove, and a folder in it is accepted; a copy that keeps the
// private name is refused, and the next start beside it removes it, as the
// refusal says.
TEST(HostPaths, AFolderInAKeptCopyOfAnEndedRootIsAccepted) {
  TakeRole();
  FillRootAndWait();
  GTEST_FLAG_SET(death_test_style, "fast");  // the runs below belong to the test, not to its children
  const char* test = "AFolderInAKeptCopyOfAnEndedRootIsAccepted";
  const std::string leftFolder = MakeScratchFolder("korvex-left-roots"),
                    keptFolder = MakeScratchFolder("korvex-kept-roots");
  ASSERT_FALSE(leftFolder.empty() || keptFolder.empty());
  const Filler left = StartFiller(test, leftFolder, 1);
  ASSERT_FALSE(left.root.empty());
  kill(left.pid, SIGKILL);
  EXPECT_EQ(ExitStatus(left.pid), 128 + SIGKILL);
  ASSERT_EQ(mkdir((left.root + "/mnt").c_str(), 0700), 0);
  const std::string name = left.root.substr(left.root.rfind('/') + 1);
  const std::string kept = keptFolder + "/kept", longer = keptFolder + "/" + name + "x",
                    sameName = keptFolder + "/" + name;
  for (const std::string& copy : {kept, longer, sameName}) {
    ASSERT_EQ(system(("cp -a '" + left.root + "' '" + copy + "'").c_str()), 0);
    ASSERT_EQ(access((copy + "/.korvex-owner").c_str(), F_OK), 0) << copy;
  }
  const std::string ended = "inside the private host root of a program that has ended, process " +
                            std::to_string(left.pid) + ", removed by the next start beside it";
  const struct {
    std::string root;
    bool refused;
  } roots[] = {
      {kept + "/mnt", false},    {kept + "/mnt/new/root", false}, {longer + "/mnt", false},
      {sameName + "/mnt", true}, {left.root + "/mnt", true},
  };
  for (const auto& r : roots) {
    EXPECT_EXIT(
        {
          setenv("KORVEX_ROOT", r.root.c_str(), 1);
          platform::CheckSettings();
          exit(0);
        },
        testing::ExitedWithCode(r.refused ? 2 : 0),
        testing::Eq(!r.refused ? ""
                               : "korvex: KORVEX_ROOT=\"" + r.root + "\" is not accepted (" + ended +
                                     "): expected a folder of its own, outside the private host root an "
                                     "ended program left (or that root)\n"))
        << r.root;
  }
  // A start beside the copies: the one of the private name goes, for its
  // own root; the others are kept whole.
  EXPECT_EQ(ExitStatus(StartRole(test, "start", {"TMPDIR=" + keptFolder})), 3);
  EXPECT_NE(access(sameName.c_str(), F_OK), 0);
  for (const std::string& copy : {kept, longer}) EXPECT_EQ(access((copy + "/mnt").c_str(), F_OK), 0) << copy;
  EXPECT_EQ(system(("rm -rf '" + leftFolder + "' '" + keptFolder + "'").c_str()), 0);
}

// Role "deep": makes a root holding folders nested past the longest path a
// removal can name, and ends by the normal road.
void MakeDeepRootAndEnd() {
  const char* role = getenv("ROOT_ROLE");
  if (!role || strcmp(role, "deep") != 0) return;
  int fd = open(platform::HostRoot().c_str(), O_RDONLY | O_DIRECTORY);
  const std::string name(200, 'd');
  for (int depth = 0; fd >= 0 && depth * (name.size() + 1) <= PATH_MAX; ++depth) {
    if (mkdirat(fd, name.c_str(), 0700) != 0) _exit(3);
    const int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = inner;
  }
  if (fd < 0) _exit(3);
  close(fd);
  exit(0);
}

// A root whose removal fails part-way keeps its owner mark, so the next
// start that can empty it still knows it for a private root and removes it.
TEST(HostPaths, ARootTheRemovalCannotEmptyKeepsItsMarkForTheNextStart) {
  TakeRole();
  MakeDeepRootAndEnd();
  const std::string folder = MakeScratchFolder("korvex-deep-root");
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(ExitStatus(StartRole("ARootTheRemovalCannotEmptyKeepsItsMarkForTheNextStart", "deep",
                                 {"TMPDIR=" + folder})),
            0);
  const std::string root = EntryIn(folder);
  ASSERT_FALSE(root.empty()) << "the nested folders were removed after all: the test shows nothing";
  EXPECT_EQ(access((root + "/.korvex-owner").c_str(), F_OK), 0) << "a root left without its mark";
  ASSERT_EQ(system(("rm -rf '" + root + "/" + std::string(200, 'd') + "'").c_str()), 0);
  EXPECT_EQ(ExitStatus(StartRole("ARootTheRemovalCannotEmptyKeepsItsMarkForTheNextStart", "start",
                                 {"TMPDIR=" + folder})),
            1)
      << "the left root was not removed";
  EXPECT_EQ(EntriesIn(folder), 0);
  EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

// A stop signal the program was started with ignored (a shell's background
// job ignores SIGINT) stays ignored; one at its default ends the program by
// its normal road.
TEST(EndSignals, AnIgnoreTheProgramStartedWithIsKept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the signals are caught once
  const struct {
    int signal;
    bool ignored;
    int status;
  } cases[] = {{SIGINT, true, 3}, {SIGTERM, true, 3}, {SIGINT, false, 0}, {SIGTERM, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? " ignored" : " at its default"));
    EXPECT_EXIT(
        {
          signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
          platform::CatchEndSignals();
          raise(c.signal);
          platform::EndIfSignalled();
          exit(3);
        },
        testing::ExitedWithCode(c.status), "");
  }
}

// Two stop signals that come together, as timeout sends them (to the
// program, then to its group), are one request: the program ends by its
// normal road. One that comes later ends it at once, by its own default.
TEST(EndSignals, TwoTogetherAreOneRequestALaterOneEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the signals are caught once
  const struct {
    int first, second;
    bool later;
  } cases[] = {{SIGTERM, SIGTERM, false}, {SIGINT, SIGINT, false},  {SIGTERM, SIGINT, false},
               {SIGINT, SIGINT, true},    {SIGTERM, SIGTERM, true}, {SIGTERM, SIGINT, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.first)) + ", then " + strsignal(c.second) +
                 (c.later ? " later" : " together"));
    auto twice = [&c] {
      DefaultEndSignals();
      platform::CatchEndSignals();
      raise(c.first);
      if (c.later) usleep(kPastOneRequestMicros);
      raise(c.second);
      platform::EndIfSignalled();
      exit(3);
    };
    if (c.later) {
      EXPECT_EXIT(twice(), testing::KilledBySignal(c.second), "");
    } else {
      EXPECT_EXIT(twice(), testing::ExitedWithCode(0), "");
    }
  }
}

// Writes a line where it fails for good (EPIPE: into a pipe whose reader has
// gone; EFBIG: past the file size limit) and ends with 0 when the write
// failed with that error.
[[noreturn]] void WriteWhereItFails(int error) {
  int fd = -1;
  if (error == EPIPE) {
    int ends[2];
    if (pipe(ends) != 0) exit(3);
    close(ends[0]);
    fd = ends[1];
  } else {
    std::string name = testing::TempDir() + "korvex-limited-XXXXXX";
    fd = mkstemp(name.data());
    if (fd < 0) exit(3);
    unlink(name.c_str());
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = 4;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || write(fd, "line", 4) != 4) exit(3);
  }
  const ssize_t written = write(fd, "line\n", 5);
  exit(written == -1 && errno == error ? 0 : 4);
}

// A write that fails for good, to a pipe whose reader has gone or past the
// file size limit, fails with its error and the program goes on.
TEST(FailedWrites, FailWithTheirErrorAndTheProgramGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, signals at their defaults
  const struct {
    const char* what;
    int error;
  } cases[] = {{"a pipe whose reader has gone", EPIPE}, {"a file at the size limit", EFBIG}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          signal(SIGPIPE, SIG_DFL);
          signal(SIGXFSZ, SIG_DFL);
          platform::OutliveFailedWrites();
          WriteWhereItFails(c.error);
        },
        testing::ExitedWithCode(0), "");
  }
}

// The programs the process starts or becomes (the shell of system, the menu
// program) get SIGPIPE as before: at its default, or ignored when the
// program was started with it ignored.
TEST(FailedWrites, StartedProgramsGetBrokenPipesAsBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, signals as the case sets them
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "started with SIGPIPE ignored" : "started with SIGPIPE at its default");
    EXPECT_EXIT(
        {
          signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
          platform::OutliveFailedWrites();
          const int status = system("kill -PIPE $$");
          exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE ? 1 : WIFEXITED(status) ? 0 : 3);
        },
        testing::ExitedWithCode(ignored ? 0 : 1), "");
  }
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
