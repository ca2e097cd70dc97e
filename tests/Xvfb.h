// An Xvfb server of a window test's own, and the fixture that starts one.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// An Xvfb server, ended with the test. It must not reset when a client
// leaves: SDL opens the display twice, and a server resetting in between
// refuses the second connection. Keys do not repeat: a test holds a key
// across steps that take longer than the repeat delay only on a busy
// machine, so repeats would be events that the load adds, not the test. Display numbers are tried from one
// derived from the process id, so parallel tests rarely meet.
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
             "-nolisten", "tcp", "-noreset", "-r", static_cast<char*>(nullptr));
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

// The address of a display's socket.
inline sockaddr_un DisplayAddress(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  return address;
}

// A listening socket at an unused display's place: its socket path in path
// (removed by the caller) and its name in display; -1 when none.
inline int ListenAsDisplay(std::string& path, std::string& display) {
  const std::string number = UnusedDisplay().substr(1);
  path = "/tmp/.X11-unix/X" + number;
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = DisplayAddress(path);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0)
    return listener;  // the caller closes it and sees no display
  display = ":" + number;
  return listener;
}

// A display in front of a real one that refuses `count` connections from
// its n-th (from 1) on, and passes the others through: as an X server
// started without -noreset refuses the clients that come while it resets
// after the last one left. Connections are served until it is destroyed.
class RefusingDisplay {
 public:
  RefusingDisplay(const std::string& real, int refused, int count = 1) : refused_(refused), count_(count) {
    real_ = "/tmp/.X11-unix/X" + real.substr(1);
    listener_ = ListenAsDisplay(path_, display_);
    if (display_.empty()) return;
    serving_ = std::thread([this] { Serve(); });
  }
  ~RefusingDisplay() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    for (std::thread& t : pumps_) t.join();
    if (listener_ >= 0) close(listener_);
    unlink(path_.c_str());
  }
  const std::string& display() const { return display_; }  // empty: it could not listen
  int connections() const { return connections_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (const int n = ++connections_; n >= refused_ && n < refused_ + count_) {
        close(client);
        continue;
      }
      const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address = DisplayAddress(real_);
      if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        if (server >= 0) close(server);
        continue;
      }
      pumps_.emplace_back([this, client, server] { Pump(client, server); });
    }
  }
  // Both ways until either side closes (or the display is destroyed).
  void Pump(int a, int b) {
    char buffer[65536];
    while (!stop_) {
      pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (poll(p, 2, 50) <= 0) continue;
      int from = (p[0].revents & (POLLIN | POLLHUP | POLLERR)) ? a : b;
      const ssize_t n = read(from, buffer, sizeof buffer);
      if (n <= 0 || write(from == a ? b : a, buffer, size_t(n)) != n) break;
    }
    close(a);
    close(b);
  }

  int refused_, count_;
  std::string path_, real_, display_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread serving_;
  std::vector<std::thread> pumps_;
};

// A display that takes each connection's setup request and closes it
// unanswered, noting for each whether the client ignored SIGPIPE while it
// waited for the answer (read from /proc, so the client may be any process).
// The client is inside its display open then, however the machine schedules.
class WatchingDisplay {
 public:
  WatchingDisplay() {
    mkdir("/tmp/.X11-unix", 01777);
    listener_ = ListenAsDisplay(path_, display_);
    if (display_.empty()) return;
    serving_ = std::thread([this] { Serve(); });
  }
  ~WatchingDisplay() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    if (listener_ >= 0) close(listener_);
    unlink(path_.c_str());
  }
  const std::string& display() const { return display_; }  // empty: it could not listen
  int setups() const { return setups_; }                   // setup requests taken
  int unguarded() const { return unguarded_; }             // of them, with SIGPIPE not ignored

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ucred peer = {};
      socklen_t size = sizeof peer;
      char request[12];
      size_t got = 0;
      for (ssize_t n = 1; got < sizeof request && n > 0; got += n > 0 ? size_t(n) : 0)
        n = read(client, request + got, sizeof request - got);
      if (got == sizeof request && getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) {
        ++setups_;
        if (!IgnoresBrokenPipes(peer.pid)) ++unguarded_;
      }
      close(client);
    }
  }
  static bool IgnoresBrokenPipes(pid_t pid) {
    FILE* f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return false;
    char line[256];
    unsigned long long ignored = 0;
    while (fgets(line, sizeof line, f))
      if (sscanf(line, "SigIgn: %llx", &ignored) == 1) break;
    fclose(f);
    return (ignored >> (SIGPIPE - 1)) & 1;
  }

  std::string path_, display_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> setups_{0}, unguarded_{0};
  std::thread serving_;
};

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
