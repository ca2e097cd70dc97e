// Plays the real game executable from an input script: a temporary copy of
// the executable's folder with the game's files, headless, on the virtual
// clock, with the state trace, the sound log, the frame log and chosen frame
// captures collected after the run.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One line of the state trace: the frame number, the input script's time and
// the named values (score0, lives0, level0, time0, score1, ..., player,
// music, lang, speed).
struct TraceLine {
  uint32_t frame = 0;
  double ms = 0;
  std::map<std::string, double> values;
  double operator[](const std::string& key) const;
};

struct SoundEvent {
  uint32_t frame = 0;
  double ms = 0;
  std::string event;   // "sample", "music" or "halt"
  std::string detail;  // slot or file
  bool failed = false;  // the sample or music could not be played
};

// A captured frame, 320x240; Pixel gives 0xRRGGBB as the PNG holds it.
class Capture {
 public:
  explicit Capture(const std::string& path);
  bool loaded() const { return width_ == 320 && height_ == 240; }
  uint32_t Pixel(int x, int y) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> rgba_;
};

struct GameSetup {
  explicit GameSetup(std::string scriptText, std::vector<uint8_t> bank = {})
      : script(std::move(scriptText)), levelBank(std::move(bank)) {}

  std::string script;              // input script text
  std::vector<uint8_t> levelBank;  // written as "level.dat" when not empty
  bool withoutLanguageFile = false;
  bool withoutSamples = false;     // the game's .wav files removed
  std::vector<uint32_t> captures;  // frames to write as PNG
  std::string display;             // X display of a window; empty: headless
};

struct GameRun {
  int exitStatus = -1;  // -1: the program did not exit by itself
  std::string out;      // standard output
  std::string err;      // standard error
  std::vector<TraceLine> trace;
  bool traceExit = false;  // the trace's exit line was written
  double errorNumber = -1;
  std::vector<SoundEvent> sounds;
  std::vector<std::string> frameLog;  // "<frame> <crc>" per shown frame
  std::string folder;

  // Music numbers in the order the pieces were started (their files mapped
  // back to the game's numbering); halts and failed starts are left out.
  std::vector<int> MusicNumbers() const;
  // Samples of the slot that played; failed plays when failed is set.
  int SampleCount(int slot, bool failed = false) const;
  // Lines of standard output, in order.
  std::vector<std::string> OutLines() const;
  // The first trace line at or after index `from` for which pred holds, or null.
  // The values a trace field takes, each change once, in order.
  std::vector<double> Changes(const std::string& key) const;
  const TraceLine* Find(const std::function<bool(const TraceLine&)>& pred, size_t from = 0) const;
  Capture Frame(uint32_t frame) const;
};

// The program ended normally: status 0, error number 0 in the trace's exit
// line, start-up and program end on standard output, every music file and
// sprite found (the one load that fails by design is the strip loader's
// empty name).
void ExpectNormalEnd(const GameRun& run);

// Runs the game once. The folder is removed when the returned handle goes,
// unless the test has failed (its path is then printed).
std::shared_ptr<GameRun> PlayGame(const GameSetup& setup);

// Runs the game, picks frames from that run, and runs it again capturing
// them; the two runs must show the same frames (the game is deterministic on
// the virtual clock). Returns the second run.
std::shared_ptr<GameRun> PlayGameAndCapture(GameSetup setup,
                                            const std::function<std::vector<uint32_t>(const GameRun&)>& pick);

// The game's pictures, for comparing captures with what was loaded.
std::string AssetPath(const std::string& name);
