// The window's keyboard and mouse as the console's buttons and touchscreen:
// real key and mouse events are sent to the window under Xvfb with xdotool,
// and the driver program prints what the devices deliver.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Xvfb.h"
#include "tests/SignalledChild.h"

namespace {

class WindowInput : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    driver_ = fork();
    if (driver_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      setenv("DISPLAY", server_->display().c_str(), 1);
      setenv("KORVEX_HEADLESS", "0", 1);
      setenv("KORVEX_SCALE", "2", 1);
      unsetenv("KORVEX_INPUT_SCRIPT");
      DefaultEndSignals();
      execl(INPUT_DRIVER, INPUT_DRIVER, DriverMode(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    ASSERT_EQ(NextLine(), "ready");
    // The window carries the executable's name.
    window_ = Xdo("search --sync --name \"^input_driver$\"");
    ASSERT_FALSE(window_.empty());
    Xdo("windowfocus --sync " + window_);
  }
  // The driver's argument (input_driver.cpp); null for none.
  virtual const char* DriverMode() const { return nullptr; }

  void TearDown() override {
    if (driver_ > 0) {
      kill(driver_, SIGTERM);
      waitpid(driver_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // The driver's next line; empty when none comes (a 30 s guard against a
  // hang, not a measure of speed).
  std::string NextLine() {
    std::string line;
    char c;
    pollfd p{out_, POLLIN, 0};
    while (poll(&p, 1, 30000) > 0 && read(out_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }

  // Runs xdotool on the test's display; its first output line.
  std::string Xdo(const std::string& args) {
    std::string cmd =
        "DISPLAY=" + server_->display() + " timeout 30 xdotool " + args;  // a guard, as NextLine
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    char buf[256] = {};
    std::string first = fgets(buf, sizeof buf, p) ? buf : "";
    pclose(p);
    while (!first.empty() && first.back() == '\n') first.pop_back();
    return first;
  }

  pid_t driver_ = -1;
  int out_ = -1;
  std::string window_;
};

TEST_F(WindowInput, KeysArriveAsTheButtonMask) {
  struct {
    const char* action;
    const char* line;
  } steps[] = {
      {"keydown Up", "buttons 00000001"},
      {"keydown Right", "buttons 00000080"},  // the pair is the diagonal bit alone
      {"keyup Up", "buttons 00000040"},
      {"keyup Right", "buttons 00000000"},
      {"keydown KP_1", "buttons 00000008"},
      {"keyup KP_1", "buttons 00000000"},
      {"keydown a", "buttons 00001000"},
      {"keydown Return", "buttons 00001100"},
      {"keyup a", "buttons 00000100"},
      {"keyup Return", "buttons 00000000"},
      {"keydown Escape", "buttons 00030000"},  // the exit combination
      {"keyup Escape", "buttons 00000000"},
      {"keydown r", "buttons 00000800"},
      {"keyup r", "buttons 00000000"},
  };
  for (auto s : steps) {
    Xdo(s.action);
    EXPECT_EQ(NextLine(), s.line) << s.action;
  }
}

TEST_F(WindowInput, TheLeftMouseButtonTouchesAtTheScaledPosition) {
  Xdo("mousemove --window " + window_ + " 100 60");  // the pen up: nothing to see
  struct {
    std::string action;
    const char* line;
  } steps[] = {
      {"mousedown 1", "touch 100 50 30"},
      {"mousemove --window " + window_ + " 639 479", "touch 100 319 239"},
      {"mouseup 1", "touch 0 319 239"},
  };
  for (auto& s : steps) {
    Xdo(s.action);
    EXPECT_EQ(NextLine(), s.line) << s.action;
  }
}

}  // namespace

// The driver reads the buttons as a game's frames do: once as a frame begins,
// then after the frame's wait three more times (key tests) before the next.
class WindowInputInFrames : public WindowInput {
  const char* DriverMode() const override { return "frames"; }
};

// A tap far shorter than a frame (press and release sent together) is seen
// by the next frame's read, however the other reads fall around it.
TEST_F(WindowInputInFrames, EveryTapShorterThanAFrameReachesTheNextFrame) {
  for (int tap = 0; tap < 10; ++tap) {
    Xdo("keydown a keyup a");
    ASSERT_EQ(NextLine(), "buttons 00001000") << "tap " << tap;
    ASSERT_EQ(NextLine(), "buttons 00000000") << "tap " << tap;
  }
}
