// The host layer's settings (environment variables KORVEX_*): their readers,
// and the check that refuses wrong ones before the program starts.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Frames of KORVEX_CAPTURE_FRAMES: "all", or ranges such as "0,5,10-20".
struct FrameRanges {
  bool all = false;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // inclusive
  bool Has(uint32_t n) const;
};

// Each reader is true when the whole text is a value it accepts.
// KORVEX_SCALE: a whole number from 1 to 8.
bool ReadScale(const char* text, int* scale);
// KORVEX_CAPTURE_FRAMES. On a false result, frames holds the ranges read
// before the first unreadable one and *rest points at it.
bool ReadFrameList(const char* text, FrameRanges* frames, const char** rest);
// KORVEX_LAST_FRAME: a frame number (whole, 32 bits).
bool ReadFrameNumber(const char* text, uint32_t* frame);
// KORVEX_VIRTUAL_CLOCK: milliseconds from kClockStepMin to kClockStepMax.
// A smaller step leaves the clock where it is (a step below the precision of
// its epoch-sized value adds nothing), a larger one runs it out of the range
// of a time of day in microseconds within a run.
constexpr double kClockStepMin = 0.001, kClockStepMax = 60000;
bool ReadClockStep(const char* text, double* step);

// A path of a setting: a relative one is taken from the folder the program
// started in.
std::string SettingPath(const char* text);

// One line for each wrong setting, naming the variable, its value and what
// is accepted; empty when every setting is right. Unset and empty variables
// take their defaults.
std::vector<std::string> WrongSettings();

// Prints the lines of WrongSettings on standard error and ends the process
// with status 2 when there is any. The program calls it before it starts.
void CheckSettings();

}  // namespace platform
