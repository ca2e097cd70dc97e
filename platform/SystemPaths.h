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

// What path is as a private host root, by its real path's name, its owner
// mark and lock: kLive, the root of a program that still runs (the mark is
// there and the lock held); kLeft, one whose program has ended (marked, the
// lock free or held by a start removing it), which the next start of its
// owner that makes a private root beside it removes; kNone, not a private
// root's name, no mark (or no lock to tell). *owner is the marked program's
// process number (0 when the mark cannot be read or there is none).
enum class PrivateRootKind { kNone, kLive, kLeft };
PrivateRootKind PrivateRootOf(const std::string& path, int* owner);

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
