// The game as a PC player starts and stops it: the built executable run in
// place on the real clock, headless and in a window. Ctrl-C and SIGTERM end
// it by its normal road (the exit output, the state trace's exit line, the
// private host root removed; one left by a forced end goes at the next
// start), also with its output gone and when two come together; its start
// lines say what it runs on, the
// sound libraries' complaints stay off the terminal, and the README's
// headless capture ends by itself.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "WholeFile.h"
#include "Xvfb.h"
#include "tests/SignalledChild.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text))
    if (l == line) return true;
  return false;
}

// One run of the game in a folder of its own, which also holds the private
// host root ($TMPDIR) and the program's output.
class GameProcess {
 public:
  GameProcess() {
    std::string templ = ::testing::TempDir() + "korvex-end-XXXXXX";
    if (mkdtemp(templ.data())) folder_ = templ;
    fs::create_directories(folder_ + "/tmp");
  }
  ~GameProcess() {
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(folder_, ignored);
  }

  // Where the game's standard output goes: the file "out", a pipe the test
  // reads (Output(), CloseOutput()), or a full file.
  enum class Output { kFile, kPipe, kFull };

  // Starts the game with these settings (NAME=value) over a clean set.
  void Start(const std::vector<std::string>& settings, Output output = Output::kFile) {
    int ends[2] = {-1, -1};
    if (output == Output::kPipe && pipe2(ends, O_CLOEXEC) != 0) return;
    const std::string out = output == Output::kFull ? "/dev/full" : folder_ + "/out";
    fflush(stdout);
    pid_ = fork();
    if (pid_ == 0) {
      if (!freopen(out.c_str(), "w", stdout) || !freopen((folder_ + "/err").c_str(), "w", stderr) ||
          chdir(folder_.c_str()) != 0)
        _exit(127);
      if (ends[1] >= 0 && dup2(ends[1], STDOUT_FILENO) != STDOUT_FILENO) _exit(127);
      for (const char* v :
           {"KORVEX_ROOT", "KORVEX_INPUT_SCRIPT", "KORVEX_VIRTUAL_CLOCK", "KORVEX_CAPTURE_FRAMES",
            "KORVEX_FRAME_LOG", "KORVEX_SOUND_LOG", "KORVEX_FAIL_DEVICE", "DISPLAY"})
        unsetenv(v);
      DefaultEndSignals();
      setenv("TMPDIR", (folder_ + "/tmp").c_str(), 1);
      setenv("KORVEX_STATE_TRACE", (folder_ + "/trace").c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      for (const std::string& s : settings) putenv(strdup(s.c_str()));
      execl(GAME_EXECUTABLE, "zabbermaw", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (ends[1] >= 0) close(ends[1]);
    output_ = ends[0];
  }

  // Reads the output pipe until a whole line is the one given (false after a
  // 60 s guard against a hang, or at the pipe's end).
  bool ReadOutputUntil(const std::string& line) {
    for (int tenth = 0; tenth < 600 && output_ >= 0; ++tenth) {
      if (HasLine(read_, line)) return true;
      pollfd p{output_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(output_, buffer, sizeof buffer);
      if (got <= 0) return false;
      read_.append(buffer, size_t(got));
    }
    return HasLine(read_, line);
  }
  // The reader goes: the game's next writes find no one.
  void CloseOutput() {
    if (output_ >= 0) close(output_);
    output_ = -1;
  }
  // Fills the pipe, which the test then leaves unread: the game's next write
  // waits until it ends.
  bool HoldOutput() {
    const int writer = open(("/proc/" + std::to_string(pid_) + "/fd/1").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) return false;
    const std::string filler(4096, '.');
    bool full = true;
    for (size_t size : {filler.size(), size_t(1)}) {  // whole pages, then any room left
      ssize_t put = 0;
      while ((put = write(writer, filler.data(), size)) > 0) {
      }
      full = full && put < 0 && errno == EAGAIN;
    }
    close(writer);
    return full;
  }

  // Waits until the game has taken a signal sent to it (no longer pending for
  // the process; false after a 60 s guard, or when it ends first).
  bool WaitUntilTaken(int signal) {
    for (int step = 0; step < 600000; ++step) {
      if (!Pending(signal)) return true;
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      usleep(100);
    }
    return false;
  }

  // Waits until the game has played a frame of its own (a line in the state
  // trace; false after a 60 s guard against a hang, or when it ends first).
  bool WaitForPlay() {
    for (int tenth = 0; tenth < 600; ++tenth) {
      if (!File("trace").empty()) return true;
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      usleep(100000);
    }
    return false;
  }

  // Waits until the game opens the file (false after a 60 s guard against a
  // hang, or when it ends first); watch is an inotify descriptor that
  // watches it for opens.
  bool WaitForOpen(int watch) {
    for (int tenth = 0; tenth < 600; ++tenth) {
      pollfd p{watch, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) return true;
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
    }
    return false;
  }

  // The exit status once the game has ended by itself (-1: it did not within
  // a 60 s guard against a hang, or it was ended by a signal).
  int Wait() {
    for (int tenth = 0; tenth < 600 && pid_ > 0; ++tenth) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
      if (pid_ > 0) usleep(100000);
    }
    if (pid_ > 0) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  void Signal(int signal) { kill(pid_, signal); }
  bool EndedBy(int signal) const { return pid_ < 0 && WIFSIGNALED(status_) && WTERMSIG(status_) == signal; }

  std::string File(const std::string& name) const {
    std::string text;
    ReadWholeFile(folder_ + "/" + name, &text);
    return text;
  }
  std::string Out() const { return File("out"); }
  std::string Err() const { return File("err"); }
  bool RootRemoved() const { return fs::is_empty(folder_ + "/tmp"); }
  const std::string& folder() const { return folder_; }

 private:
  bool Pending(int signal) const {
    std::string status;
    ReadWholeFile("/proc/" + std::to_string(pid_) + "/status", &status);
    const size_t at = status.find("\nShdPnd:\t");
    if (at == std::string::npos) return false;
    const unsigned long long pending = strtoull(status.c_str() + at + 9, nullptr, 16);
    return (pending >> (signal - 1)) & 1;
  }

  std::string folder_;
  pid_t pid_ = -1;
  int status_ = 0;
  int output_ = -1;   // the test's end of the output pipe
  std::string read_;  // what it has read from it
};

// The program ended by its normal road, whatever became of its output:
// status 0, the game's trace (once open) closed with its exit line, the
// private root gone.
void ExpectNormalRoadUnheard(const GameProcess& game, int status) {
  EXPECT_EQ(status, 0);
  const std::string trace = game.File("trace");
  if (!trace.empty()) {
    EXPECT_NE(trace.find("\nexit frame="), std::string::npos) << trace;
  }
  EXPECT_TRUE(game.RootRemoved()) << "a korvex-root folder was left in " << game.folder() << "/tmp";
}

// The same, with the runtime's shutdown and exit lines in the output file.
void ExpectNormalRoad(const GameProcess& game, int status) {
  ExpectNormalRoadUnheard(game, status);
  EXPECT_TRUE(HasLine(game.Out(), "shutdown")) << game.Out();
  EXPECT_TRUE(HasLine(game.Out(), "exit")) << game.Out();
}

// A pause after which a second stop signal is a request of its own (two
// within a tenth of a second are one).
constexpr useconds_t kPastOneRequestMicros = 150000;

// Every line on standard error is the host layer's own.
void ExpectOnlyOwnLines(const std::string& err) {
  for (const std::string& line : Lines(err)) EXPECT_EQ(line.rfind("korvex: ", 0), 0u) << line;
}

TEST(GameStartAndEnd, CtrlCAndSigtermEndAHeadlessRunByTheNormalRoad) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    GameProcess game;
    game.Start({"KORVEX_HEADLESS=1"});
    ASSERT_TRUE(game.WaitForPlay()) << game.Err();
    game.Signal(signal);
    ExpectNormalRoad(game, game.Wait());
    const std::vector<std::string> err = Lines(game.Err());
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err[0],
              "korvex: display headless (KORVEX_HEADLESS is set): running without a window, Ctrl-C ends it");
  }
}

// The program catches the stop signals from its first moments, before it
// makes anything its normal road undoes (the private root, the stores): one
// that comes as soon as the program checks its settings (it opens the input
// script then, long before the display opens) takes that road too.
TEST(GameStartAndEnd, StopSignalInTheFirstMomentsTakesTheNormalRoad) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    GameProcess game;
    const std::string script = game.folder() + "/script";
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("0 buttons none\n", f);
    fclose(f);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, script.c_str(), IN_OPEN), 0);
    game.Start({"KORVEX_HEADLESS=1", "KORVEX_INPUT_SCRIPT=" + script});
    const bool opened = game.WaitForOpen(watch);
    close(watch);
    ASSERT_TRUE(opened) << game.Err();
    game.Signal(signal);
    ExpectNormalRoad(game, game.Wait());
  }
}

// With standard output a file, each line is there once printed: a run ended
// by a kill keeps what it said.
TEST(GameStartAndEnd, OutputToAFileIsWrittenLineByLine) {
  GameProcess game;
  game.Start({"KORVEX_HEADLESS=1"});
  ASSERT_TRUE(game.WaitForPlay()) << game.Err();
  EXPECT_TRUE(HasLine(game.Out(), "Init OK")) << "[" << game.Out() << "]";
  game.Signal(SIGKILL);
  game.Wait();
  EXPECT_TRUE(HasLine(game.Out(), "Init OK")) << "[" << game.Out() << "]";
}

// A standard output that takes nothing more never ends the program: a pipe
// whose reader went with the same Ctrl-C (as "| tee log" does), one gone
// from the start, a full file. What is printed is lost; the program ends by
// its normal road, with the status it has without the pipe.
TEST(GameStartAndEnd, OutputThatTakesNothingMoreLeavesTheNormalRoadWhole) {
  using Output = GameProcess::Output;
  const struct {
    const char* how;
    Output output;
    bool readUntilStarted;
  } cases[] = {{"a pipe whose reader goes once the game has started", Output::kPipe, true},
               {"a pipe whose reader is gone from the start", Output::kPipe, false},
               {"a full file", Output::kFull, false}};
  for (const auto& c : cases) {
    for (int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(c.how) + ", " + strsignal(signal));
      GameProcess game;
      game.Start({"KORVEX_HEADLESS=1"}, c.output);
      if (c.readUntilStarted) {
        ASSERT_TRUE(game.ReadOutputUntil("Init OK")) << game.Err();
      }
      game.CloseOutput();
      ASSERT_TRUE(game.WaitForPlay()) << game.Err();
      game.Signal(signal);
      ExpectNormalRoadUnheard(game, game.Wait());
    }
  }
}

// Two stop signals a moment apart, the second after the program has taken
// the first, are one request, as timeout sends them (to the program, then
// to its process group): the program ends by its normal road.
TEST(GameStartAndEnd, TwoStopSignalsAMomentApartTakeTheNormalRoad) {
  const int pairs[][2] = {{SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGINT, SIGTERM}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::string(strsignal(pair[0])) + ", then " + strsignal(pair[1]));
    GameProcess game;
    game.Start({"KORVEX_HEADLESS=1"});
    ASSERT_TRUE(game.WaitForPlay()) << game.Err();
    game.Signal(pair[0]);
    ASSERT_TRUE(game.WaitUntilTaken(pair[0])) << game.Err();
    game.Signal(pair[1]);
    ExpectNormalRoad(game, game.Wait());
  }
}

int EntriesIn(const std::string& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

// A run ended at once (a second stop signal a person sends later, before
// the program reaches its end; or a kill) leaves its private root, which the
// next start in the same $TMPDIR removes; the root of a run still playing
// stays.
TEST(GameStartAndEnd, NextStartRemovesOnlyTheRootsOfEndedRuns) {
  const struct {
    const char* how;
    std::vector<int> signals;
  } ends[] = {{"a second Ctrl-C later", {SIGINT, SIGINT}}, {"a kill", {SIGKILL}}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.how);
    GameProcess ended;
    ended.Start({"KORVEX_HEADLESS=1"}, GameProcess::Output::kPipe);
    ASSERT_TRUE(ended.WaitForPlay()) << ended.Err();
    // Its output left unread: the end road waits at its first line, so the
    // second signal finds the program before its end however long it waits.
    ASSERT_TRUE(ended.HoldOutput());
    for (size_t i = 0; i < end.signals.size(); ++i) {
      if (i > 0) {
        ASSERT_TRUE(ended.WaitUntilTaken(end.signals[i - 1])) << ended.Err();
        usleep(kPastOneRequestMicros);
      }
      ended.Signal(end.signals[i]);
    }
    ended.Wait();
    EXPECT_TRUE(ended.EndedBy(end.signals.back())) << "not ended at once";
    const std::string tmp = "TMPDIR=" + ended.folder() + "/tmp";
    GameProcess playing;
    playing.Start({"KORVEX_HEADLESS=1", tmp});
    ASSERT_TRUE(playing.WaitForPlay()) << playing.Err();
    GameProcess next;
    next.Start({"KORVEX_HEADLESS=1", "KORVEX_LAST_FRAME=2", tmp});
    EXPECT_EQ(next.Wait(), 0) << next.Err();
    EXPECT_EQ(EntriesIn(ended.folder() + "/tmp"), 1) << "the playing run's root, and nothing else";
    playing.Signal(SIGTERM);
    ExpectNormalRoad(playing, playing.Wait());
    EXPECT_EQ(EntriesIn(ended.folder() + "/tmp"), 0);
  }
}

class GameEndInAWindow : public WindowTest {};

TEST_F(GameEndInAWindow, CtrlCAndSigtermEndTheProgramByTheNormalRoad) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    GameProcess game;
    game.Start({"KORVEX_HEADLESS=0", "DISPLAY=" + server_->display()});
    ASSERT_TRUE(game.WaitForPlay()) << game.Err();
    game.Signal(signal);
    ExpectNormalRoad(game, game.Wait());
    EXPECT_EQ(game.Err().rfind("korvex: display in a window", 0), 0u) << game.Err();
  }
}

// A window opens under an X server that refuses connections for a while,
// as one started without -noreset does while it resets: the second of
// SDL's two connections, or that and the next tries. The tries are few: a
// server that refuses every one leaves the game headless after five. A
// refused connection is closed at once, so on a busy machine the game may
// write to it after the close: that write fails, it does not end the game.
TEST_F(GameEndInAWindow, WindowOpensUnderAServerThatResetsBetweenConnections) {
  const struct {
    int first, count;  // the connections refused
    bool window;
    int connections;  // at least; exactly when no window opens
  } refusals[] = {{2, 1, true, 3}, {2, 3, true, 5}, {1, 4, true, 5}, {1, 1000, false, 5}};
  for (const auto& r : refusals) {
    SCOPED_TRACE(std::to_string(r.count) + " refused from the " + std::to_string(r.first) + ". on");
    RefusingDisplay display(server_->display(), r.first, r.count);
    ASSERT_FALSE(display.display().empty());
    GameProcess game;
    game.Start({"KORVEX_HEADLESS=0", "DISPLAY=" + display.display(), "KORVEX_LAST_FRAME=2"});
    EXPECT_EQ(game.Wait(), 0);
    const char* start = r.window ? "korvex: display in a window" : "korvex: display headless";
    EXPECT_EQ(game.Err().rfind(start, 0), 0u) << game.Err();
    if (r.window) {
      EXPECT_GE(display.connections(), r.connections);
    } else {
      EXPECT_EQ(display.connections(), r.connections);
    }
  }
}

// The README's capture example: the frame asked for, then the normal end.
// It names its capture folder, so that it leaves nothing in the folder it is
// run from (the clone); here that folder is one of the test's own.
TEST(GameStartAndEnd, ReadmeCaptureExampleEndsByItselfAfterTheLastFrame) {
  std::string readme;
  ASSERT_TRUE(ReadWholeFile(README_PATH, &readme));
  std::vector<std::string> settings;
  for (const std::string& line : Lines(readme)) {
    if (line.find("KORVEX_CAPTURE_FRAMES=") == std::string::npos || line.rfind("    ", 0) != 0) continue;
    std::istringstream words(line);
    for (std::string word; words >> word && word.find('=') != std::string::npos;) settings.push_back(word);
    break;
  }
  GameProcess game;
  std::string captures;
  for (std::string& s : settings) {
    if (s.rfind("KORVEX_CAPTURE_DIR=", 0) != 0) continue;
    captures = s.substr(strlen("KORVEX_CAPTURE_DIR="));
    s = "KORVEX_CAPTURE_DIR=" + game.folder() + "/captures";
  }
  ASSERT_EQ(captures.rfind('/', 0), 0u) << "the example names no capture folder of its own: " << captures;
  fs::create_directories(game.folder() + "/captures");
  game.Start(settings);
  ExpectNormalRoad(game, game.Wait());
  EXPECT_TRUE(fs::exists(game.folder() + "/captures/frame-000002.png"));
  EXPECT_FALSE(fs::exists(game.folder() + "/captures/frame-000003.png"));
  for (const auto& entry : fs::directory_iterator(game.folder())) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "out" || name == "err" || name == "trace" || name == "tmp" || name == "captures")
        << name;
  }
}

// Without a sound output (ALSA with no configuration finds no card, on any
// machine) the libraries' complaints stay off the terminal; one line says
// that sound is off and why, another that it is on where a driver opens.
TEST(GameStartAndEnd, SoundIsSaidInOneLineWithoutLibraryNoise) {
  const struct {
    std::vector<std::string> settings;
    const char* line;
  } cases[] = {
      {{"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=/dev/null"}, "korvex: sound off (no audio output opens: "},
      {{"SDL_AUDIODRIVER=dummy"}, "korvex: sound on (SDL audio driver dummy)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings[0]);
    GameProcess game;
    std::vector<std::string> settings = c.settings;
    settings.push_back("KORVEX_HEADLESS=1");
    settings.push_back("KORVEX_LAST_FRAME=2");
    game.Start(settings);
    EXPECT_EQ(game.Wait(), 0);
    ExpectOnlyOwnLines(game.Err());
    int soundLines = 0;
    for (const std::string& line : Lines(game.Err())) {
      if (line.rfind("korvex: sound ", 0) != 0) continue;
      ++soundLines;
      EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
    }
    EXPECT_EQ(soundLines, 1) << game.Err();
  }
}

}  // namespace
