// Fixed system paths of the console ("/mnt/sd/", "/etc/pointercal", "/usr/gp2x",
// "/dev/hda", the device files) mapped into one host root folder on a PC.
#pragma once
#include <string>

namespace platform {

// The host root: $KORVEX_ROOT when set (a relative one taken from the folder
// the program started in), else a private temporary folder made on first use
// in PrivateRootFolder().
// Never ends with '/'.
const std::string& HostRoot();

// The folder a private host root is made in: $TMPDIR (a relative one taken
// from the folder the program started in), else /tmp.
std::string PrivateRootFolder();

// True when path is the private host root of a program that still runs
// (its owner mark is there and its lock held); *owner is then that
// program's process number (0 when its mark cannot be read).
bool IsLivePrivateRoot(const std::string& path, int* owner);

// The working folder when the program started (taken before main).
const std::string& StartFolder();

// Maps an absolute console path to the host path under the root
// ("/mnt/sd/x" -> "<root>/mnt/sd/x"); creates the parent folders. Relative
// paths are returned unchanged.
std::string HostPath(const char* consolePath);

// The console devices the stand-in opens, and the only ones a test can make
// missing.
constexpr const char kMemoryDevice[] = "/dev/mem";
constexpr const char kMmuHackDevice[] = "/dev/mmuhack";
constexpr const char kButtonDevice[] = "/dev/GPIO";
constexpr const char kTouchDevice[] = "/dev/touchscreen/wm97xx";
constexpr const char* kFailableDevices[] = {kMemoryDevice, kMmuHackDevice, kButtonDevice, kTouchDevice};

// Test switch: true when the console device path is named in KORVEX_FAIL_DEVICE
// (a comma-separated list of kFailableDevices, e.g. "/dev/mmuhack"), so its
// open fails as on a console without that device.
bool DeviceFails(const char* consolePath);

}  // namespace platform
