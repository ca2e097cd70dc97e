// An Xvfb server of a window test's own, and the fixture that starts one.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

// An Xvfb server, ended with the test. It must not reset when a client
// leaves: SDL opens the display twice, and a server resetting in between
// refuses the second connection. Display numbers are tried from one derived
// from the process id, so parallel tests rarely meet.
class Xvfb {
 public:
  Xvfb() {
    const int first = 100 + getpid() % 1000;
    for (int n = first; n < first + 20 && display_.empty(); ++n) Start(n);
  }
  ~Xvfb() { Stop(); }
  const std::string& display() const { return display_; }

 private:
  void Start(int number) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string display = ":" + std::to_string(number);
      std::string fd = std::to_string(fds[1]);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its number once it accepts connections; end of file
    // means it gave up (the number was taken).
    pollfd p{fds[0], POLLIN, 0};
    std::string got;
    char c;
    while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') got += c;
    close(fds[0]);
    if (got == std::to_string(number)) {
      display_ = ":" + got;
    } else {
      Stop();
    }
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string display_;
};

// A display name no X server answers on (no lock and no socket for it), as
// a stale DISPLAY over ssh or in a container names.
inline std::string UnusedDisplay() {
  for (int n = 5000 + getpid() % 1000;; ++n) {
    const std::string number = std::to_string(n);
    if (access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0 &&
        access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0)
      return ":" + number;
  }
}

// Window tests run against their own Xvfb server; skipped without Xvfb.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<Xvfb>();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
  }
  std::string Display() const { return " DISPLAY=" + server_->display(); }
  std::unique_ptr<Xvfb> server_;
};
