// The console's input devices: the button device "/dev/GPIO" (a 4-byte
// little-endian button mask per read) and the touchscreen
// "/dev/touchscreen/wm97xx" (a 16-byte sample per read: pressure, raw x, raw
// y as little-endian 16-bit values, then 10 unused bytes), with the
// touchscreen calibration file "/etc/pointercal".
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Open the devices; a descriptor (never 0, 1 or 2), or -1 when the device is
// missing (KORVEX_FAIL_DEVICE names "/dev/GPIO" or "/dev/touchscreen/wm97xx").
// The first open of either loads the input script named by
// KORVEX_INPUT_SCRIPT; its times count from that moment. The first touchscreen
// open provides "/etc/pointercal" (unless it exists) with a calibration that
// makes raw values screen pixels.
int OpenButtonDevice();
int OpenTouchDevice();

// Reads like read(2): the bytes of one mask or sample (at most size), or -1
// when fd is not an open input device.
long ReadInputDevice(int fd, void* buffer, size_t size);

// Engine clock milliseconds since the input devices first opened (the time
// base of the input script), read without advancing the clock; 0 before.
double InputMillis();

// Closes a descriptor from one of the opens (anything else: nothing).
void CloseInputDevice(int fd);

// What the first touchscreen open writes into "/etc/pointercal".
constexpr char kPixelCalibration[] = "1 0 0 0 1 0 1\n";

// For tests: drives the devices from the input script at path from now on
// (its times count from this call), as KORVEX_INPUT_SCRIPT does; null goes
// back to the window or to nothing held. A malformed script ends the run.
void UseInputScript(const char* path);

}  // namespace platform
