/*
 * Runs the game executable as a child process inside a fresh temporary folder and turns what it
 * wrote into a GameRun. PlayGame copies the game's files, applies the setup (replacement level
 * bank, removed language file or samples, input script) and sets environment variables that tell
 * the game where to write its trace, sound log, frame log and captures. After the child exits, it
 * parses those files into the run. The GameRun accessors then query the parsed trace and sounds,
 * and Capture reads a captured PNG. PlayGameAndCapture plays twice so that frames chosen from the
 * first run are captured in the second.
 */
#include "GameRun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gfx2d/RgbaImage.h"

namespace fs = std::filesystem;

namespace {

// Small enough that a frame's work never makes it late (a frame holds
// 16.667 ms, some 330 clock reads), large enough that the wait loops that
// present nothing end quickly.
constexpr const char* kClockStep = "0.05";

// Position i maps to music number i + 1; MusicNumbers uses 0 for a file not listed here.
const char* const kMusicFiles[] = {
    "vandro/FunnyHouse.mp3",
    "vandro/waves.mp3",
    "vandro/Zabbermaw-InGame1.mp3",
    "vandro/Zabbermaw-InGame2.mp3",
    "vandro/Zabbermaw-GameOver.mp3",
    "vandro/looselife.mp3",
    "vandro/bonus.mp3",
};

// A file the game never wrote reads as an empty string, so it parses as no lines.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "key=value" words after the first; the first word may be a key=value too.
void ReadTrace(const std::string& text, GameRun& run) {
  // Example: "frame=12 ms=200.5 score0=40" gives frame 12, ms 200.5 and values {score0: 40}. A
  // word without '=' is ignored, and a line containing "exit" sets the exit fields instead of
  // being added to the trace.
  for (const std::string& line : SplitLines(text)) {
    std::istringstream words(line);
    TraceLine t;
    bool exitLine = false;
    for (std::string w; words >> w;) {
      if (w == "exit") {
        exitLine = true;
        continue;
      }
      size_t eq = w.find('=');
      if (eq == std::string::npos) continue;
      std::string key = w.substr(0, eq);
      // strtod gives 0 when the value has no digits.
      double value = strtod(w.c_str() + eq + 1, nullptr);
      if (key == "frame") {
        t.frame = uint32_t(value);
      } else if (key == "ms") {
        t.ms = value;
      } else {
        t.values[key] = value;
      }
    }
    if (exitLine) {
      run.traceExit = true;
      // An exit line without an error value gives the -999999 sentinel from operator[].
      run.errorNumber = t["error"];
    } else {
      run.trace.push_back(t);
    }
  }
}

void ReadSounds(const std::string& text, GameRun& run) {
  for (const std::string& line : SplitLines(text)) {
    std::istringstream words(line);
    SoundEvent e;
    words >> e.frame >> e.ms >> e.event;
    words >> e.detail;
    std::string mark;
    // A play counts as failed only when a fourth word is exactly "failed", as in "120 2000 sample
    // 3 failed".
    e.failed = words >> mark && mark == "failed";
    run.sounds.push_back(e);
  }
}

// This is the deleter of PlayGame's handle. The folder is kept for inspection if the current test
// or its suite has failed; the GameRun itself is deleted either way.
void RemoveFolder(GameRun* run) {
  const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
  if (::testing::Test::HasFailure() || (suite && suite->Failed())) {
    printf("game run kept in %s\n", run->folder.c_str());
  } else {
    std::error_code ignored;
    fs::remove_all(run->folder, ignored);
  }
  delete run;
}

std::string FrameList(const std::vector<uint32_t>& frames) {
  std::string list;
  // Example: {10, 42} becomes "10,42".
  for (uint32_t f : frames) list += (list.empty() ? "" : ",") + std::to_string(f);
  return list;
}

}  // namespace

double TraceLine::operator[](const std::string& key) const {
  auto it = values.find(key);
  // The sentinel for a missing key makes comparisons such as l["lang"] == 3 false on lines without
  // that key.
  return it == values.end() ? -999999 : it->second;
}

Capture::Capture(const std::string& path) {
  RgbaImage image;
  // A missing or unreadable file leaves the size at 0x0, so loaded() reports false.
  if (!fs::exists(path) || !image.LoadPng(path.c_str(), kNoColourKey)) return;
  width_ = image.width;
  height_ = image.height;
  rgba_.assign(image.pixels, image.pixels + size_t(width_) * height_ * 4);
}

uint32_t Capture::Pixel(int x, int y) const {
  // The return value for out of range has bits set above 0xFFFFFF, so it never equals any 0xRRGGBB
  // colour.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
  const uint8_t* p = &rgba_[(size_t(y) * width_ + x) * 4];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

std::vector<int> GameRun::MusicNumbers() const {
  std::vector<int> numbers;
  for (const SoundEvent& e : sounds) {
    if (e.event != "music" || e.failed) continue;
    int n = 0;
    for (int i = 0; i < 7; ++i) {
      // The names in the list are distinct, so at most one matches.
      if (e.detail == kMusicFiles[i]) n = i + 1;
    }
    numbers.push_back(n);
  }
  return numbers;
}

int GameRun::SampleCount(int slot, bool failed) const {
  int count = 0;
  for (const SoundEvent& e : sounds) {
    // The slot is compared as its decimal text, because the log stores detail as a word.
    count += e.event == "sample" && e.detail == std::to_string(slot) && e.failed == failed;
  }
  return count;
}

std::vector<std::string> GameRun::OutLines() const { return SplitLines(out); }

std::vector<double> GameRun::Changes(const std::string& key) const {
  std::vector<double> values;
  for (const TraceLine& t : trace) {
    // Example: lang values 0,0,3,3,0 give {0,3,0}. A line without the key counts as -999999.
    if (values.empty() || values.back() != t[key]) values.push_back(t[key]);
  }
  return values;
}

const TraceLine* GameRun::Find(const std::function<bool(const TraceLine&)>& pred, size_t from) const {
  for (size_t i = from; i < trace.size(); ++i) {
    if (pred(trace[i])) return &trace[i];
  }
  return nullptr;
}

Capture GameRun::Frame(uint32_t frame) const {
  char name[32];
  // Example: frame 42 is looked up as frame-000042.png.
  snprintf(name, sizeof name, "frame-%06u.png", frame);
  return Capture((fs::path(folder) / "run" / "captures" / name).string());
}

void ExpectNormalEnd(const GameRun& run) {
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.traceExit);
  EXPECT_EQ(run.errorNumber, 0);
  std::vector<std::string> lines = run.OutLines();
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("Init OK"));
  EXPECT_TRUE(has("exit"));
  EXPECT_FALSE(has("PLAYMUSIC:"));
  for (const std::string& line : lines) {
    // rfind(..., 0) == 0 is a prefix test: the only LOADSPRITE line allowed is the empty-name
    // failure.
    if (line.rfind("LOADSPRITE", 0) == 0) {
      EXPECT_EQ(line, "LOADSPRITE: failed to open file: ");
    }
  }
}

std::string AssetPath(const std::string& name) { return (fs::path(GAME_ASSETS_DIR) / name).string(); }

std::shared_ptr<GameRun> PlayGame(const GameSetup& setup) {
  // RemoveFolder runs when the last handle goes. Early returns still hand back a run, with its
  // failure already recorded.
  std::shared_ptr<GameRun> run(new GameRun, RemoveFolder);
  // mkdtemp replaces the six X's in place, which is why the string's own buffer is passed.
  std::string templ = ::testing::TempDir() + "korvex-e2e-XXXXXX";
  if (!mkdtemp(templ.data())) {
    ADD_FAILURE() << "no temporary folder";
    return run;
  }
  run->folder = templ;
  const fs::path game = fs::path(templ) / "game";
  const fs::path work = fs::path(templ) / "run";
  fs::create_directories(work / "captures");
  fs::create_directories(work / "root");
  fs::copy(GAME_ASSETS_DIR, game, fs::copy_options::recursive);
  fs::remove(game / "CMakeLists.txt");
  fs::copy_file(GAME_EXECUTABLE, game / "zabbermaw");
  if (!setup.levelBank.empty()) {
    std::ofstream bank(game / "level.dat", std::ios::binary | std::ios::trunc);
    bank.write(reinterpret_cast<const char*>(setup.levelBank.data()), setup.levelBank.size());
  }
  if (setup.withoutLanguageFile) fs::remove(game / "lang.dat");
  if (setup.withoutSamples) {
    std::vector<fs::path> samples;
    // The paths are collected first, because removing files during a recursive directory walk
    // would disturb the iteration.
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
      if (entry.path().extension() == ".wav") samples.push_back(entry.path());
    }
    for (const fs::path& sample : samples) fs::remove(sample);
  }
  std::ofstream(work / "script.txt") << setup.script;

  // Flushing before fork keeps buffered output from being written a second time by the child.
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    // The child sends its output to files and changes into the copy so the game finds its files
    // there. Any failure here ends the child with 127.
    FILE* out = freopen((work / "stdout.txt").c_str(), "w", stdout);
    FILE* err = freopen((work / "stderr.txt").c_str(), "w", stderr);
    if (!out || !err || chdir(game.c_str()) != 0) _exit(127);
    if (setup.display.empty()) {
      setenv("KORVEX_HEADLESS", "1", 1);
    } else {
      setenv("KORVEX_HEADLESS", "0", 1);
      setenv("DISPLAY", setup.display.c_str(), 1);
    }
    setenv("KORVEX_VIRTUAL_CLOCK", kClockStep, 1);
    setenv("KORVEX_INPUT_SCRIPT", (work / "script.txt").c_str(), 1);
    setenv("KORVEX_STATE_TRACE", (work / "trace.txt").c_str(), 1);
    setenv("KORVEX_SOUND_LOG", (work / "sound.txt").c_str(), 1);
    setenv("KORVEX_FRAME_LOG", (work / "frames.txt").c_str(), 1);
    setenv("KORVEX_ROOT", (work / "root").c_str(), 1);
    setenv("KORVEX_CAPTURE_DIR", (work / "captures").c_str(), 1);
    setenv("KORVEX_CAPTURE_FRAMES", FrameList(setup.captures).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // This clears a value inherited from the test's environment, so it cannot reach the game.
    unsetenv("KORVEX_FAIL_DEVICE");
    execl((game / "zabbermaw").c_str(), "zabbermaw", static_cast<char*>(nullptr));
    // This line is reached only if execl fails; _exit ends the child without running the parent's
    // exit handlers.
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "the game did not start";
    return run;
  }
  // A child ended by a signal gets -1.
  run->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run->out = ReadFile(work / "stdout.txt");
  run->err = ReadFile(work / "stderr.txt");
  ReadTrace(ReadFile(work / "trace.txt"), *run);
  ReadSounds(ReadFile(work / "sound.txt"), *run);
  run->frameLog = SplitLines(ReadFile(work / "frames.txt"));
  return run;
}

std::shared_ptr<GameRun> PlayGameAndCapture(
    GameSetup setup, const std::function<std::vector<uint32_t>(const GameRun&)>& pick) {
  // setup is a copy, so setting its captures changes only the second run.
  std::shared_ptr<GameRun> first = PlayGame(setup);
  setup.captures = pick(*first);
  std::shared_ptr<GameRun> second = PlayGame(setup);
  // The frame logs must match line for line; only the first difference is reported.
  EXPECT_EQ(first->frameLog.size(), second->frameLog.size()) << "the runs showed different counts of frames";
  for (size_t i = 0; i < first->frameLog.size() && i < second->frameLog.size(); ++i) {
    if (first->frameLog[i] != second->frameLog[i]) {
      ADD_FAILURE() << "the runs differ at frame log line " << i << ": " << first->frameLog[i] << " / "
                    << second->frameLog[i];
      break;
    }
  }
  // Each picked frame must have produced a capture in the second run.
  for (uint32_t f : setup.captures) {
    EXPECT_TRUE(second->Frame(f).loaded()) << "frame " << f << " was not captured";
  }
  return second;
}
