// The host layer's settings (environment variables KORVEX_*): their readers,
// and the check that refuses wrong ones before the program starts.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Every host setting. Each is named once, in the table of Settings.cpp, and
// read only through SettingText, so the check at start sees all of them.
enum class Setting {
  kHeadless,
  kScale,
  kCaptureFrames,
  kCaptureDir,
  kLastFrame,
  kFrameLog,
  kSoundLog,
  kStateTrace,
  kRoot,
  kVirtualClock,
  kInputScript,
  kNetBind,
  kFailDevice,
  kCount
};

// The variable's name ("KORVEX_SCALE").
const char* SettingName(Setting setting);

// The variable's value, or null when it is unset or empty (its default).
const char* SettingText(Setting setting);

// Frames of KORVEX_CAPTURE_FRAMES: "all", or ranges such as "0,5,10-20".
struct FrameRanges {
  bool all = false;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // inclusive
  bool Has(uint32_t n) const;
};

// Each reader is true when the whole text is a value it accepts: one rule
// for every setting, so no blank, sign or exponent around or in a number.
// KORVEX_SCALE: a whole number from 1 to 8.
bool ReadScale(const char* text, int* scale);
// KORVEX_CAPTURE_FRAMES. On a false result, frames holds the ranges read
// before the first unreadable one and *rest points at it.
bool ReadFrameList(const char* text, FrameRanges* frames, const char** rest);
// KORVEX_LAST_FRAME: a frame number (whole, 32 bits).
bool ReadFrameNumber(const char* text, uint32_t* frame);
// KORVEX_VIRTUAL_CLOCK: milliseconds from kClockStepMin to kClockStepMax,
// decimal digits with an optional fraction ("16.667").
// A smaller step leaves the clock where it is (a step below the precision of
// its epoch-sized value adds nothing), a larger one runs it out of the range
// of a time of day in microseconds within a run.
constexpr double kClockStepMin = 0.001, kClockStepMax = 60000;
bool ReadClockStep(const char* text, double* step);

// KORVEX_NET_BIND: a numeric IPv4 address ("127.0.0.1"); *host in host
// byte order.
bool ReadBindAddress(const char* text, uint32_t* host);

// KORVEX_FAIL_DEVICE: console device paths of kFailableDevices
// (platform/SystemPaths.h), separated by commas; false when an item names
// none of them (devices then holds the items before it).
bool ReadDeviceList(const char* text, std::vector<std::string>* devices);

// A setting's value for a line on the terminal: control characters and the
// backslash written as escapes (\x1b, \\), so a value cannot move the
// cursor, clear the screen or end the line.
std::string EscapedText(const std::string& text);

// A path of a setting: a relative one is taken from the folder the program
// started in.
std::string SettingPath(const char* text);

// One line for each wrong setting, naming the variable, its value and what
// is accepted, and one for a temporary folder ($TMPDIR, else /tmp) that
// cannot hold the private host root when KORVEX_ROOT names none; empty when
// every setting is right. Unset and empty variables take their defaults.
std::vector<std::string> WrongSettings();

// Prints the lines of WrongSettings on standard error and ends the process
// with status 2 when there is any. The program calls it before it starts.
void CheckSettings();

}  // namespace platform
