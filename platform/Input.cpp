// Stands in for the console's button device "/dev/GPIO" and the F200's
// touchscreen "/dev/touchscreen/wm97xx". Each read takes the state of one
// source: the input script when one is loaded (KORVEX_INPUT_SCRIPT, timed on
// the engine clock, which every script read advances), else the keyboard and
// mouse of the window, else nothing held and no touch. Descriptors are real
// ones (of /dev/null, never 0 to 2) so the runtime can treat them as files.
// Limits: no device timing or noise; a read never blocks or fails while the
// device is open.
#include "platform/Input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/Clock.h"
#include "platform/InputBackend.h"
#include "platform/Settings.h"
#include "platform/Signals.h"
#include "platform/SystemPaths.h"

namespace platform {

namespace {

enum class Device { kButtons, kTouch };

struct Inputs {
  std::map<int, Device> open;
  bool started = false;  // the first open has happened
  bool calibrationProvided = false;
  std::unique_ptr<InputScript> script;
  double scriptStart = 0;
  double openedAt = 0;
};

Inputs& TheInputs() {
  static Inputs* in = new Inputs;  // immortal, like every stand-in
  return *in;
}

void StartScript(Inputs& in, const char* path) {
  in.script = path ? InputScript::Load(path) : nullptr;
  if (in.script) in.scriptStart = ClockMillis();
}

int Open(const char* consolePath, Device device) {
  Inputs& in = TheInputs();
  if (!in.started) {
    in.started = true;
    in.openedAt = ClockPeekMillis();
    const char* script = SettingText(Setting::kInputScript);
    if (script && !in.script) StartScript(in, SettingPath(script).c_str());
  }
  if (DeviceFails(consolePath)) return -1;
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) return -1;
  // Descriptor 0 means "not open" to the runtime, so never hand out 0 to 2.
  int fd = fcntl(null, F_DUPFD_CLOEXEC, 3);
  close(null);
  if (fd < 0) return -1;
  in.open[fd] = device;
  return fd;
}

void ProvideCalibration() {
  Inputs& in = TheInputs();
  if (in.calibrationProvided) return;
  in.calibrationProvided = true;
  std::string path = HostPath("/etc/pointercal");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;  // one is there already: it is kept
  ssize_t n = write(fd, kPixelCalibration, sizeof kPixelCalibration - 1);
  (void)n;
  close(fd);
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace

int OpenButtonDevice() { return Open(kButtonDevice, Device::kButtons); }

int OpenTouchDevice() {
  int fd = Open(kTouchDevice, Device::kTouch);
  if (fd >= 0) ProvideCalibration();
  return fd;
}

long ReadInputDevice(int fd, void* buffer, size_t size) {
  EndIfSignalled();
  Inputs& in = TheInputs();
  auto it = in.open.find(fd);
  if (it == in.open.end()) return -1;
  if (in.script) in.script->AdvanceTo(ClockMillis() - in.scriptStart);
  const bool window = !in.script && WindowInputAttached();
  uint8_t bytes[16] = {};
  size_t length;
  if (it->second == Device::kButtons) {
    uint32_t mask = in.script ? in.script->buttons() : window ? WindowButtonMask() : 0;
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(mask >> (8 * i));
    length = 4;
  } else {
    TouchState t = in.script ? in.script->touch() : window ? WindowTouch() : TouchState();
    Put16(bytes, t.pressure);
    Put16(bytes + 2, t.x);
    Put16(bytes + 4, t.y);
    length = 16;
  }
  if (size < length) length = size;
  memcpy(buffer, bytes, length);
  return long(length);
}

double InputMillis() {
  Inputs& in = TheInputs();
  return in.started ? ClockPeekMillis() - in.openedAt : 0;
}

void CloseInputDevice(int fd) {
  Inputs& in = TheInputs();
  if (in.open.erase(fd)) close(fd);
}

void UseInputScript(const char* path) {
  Inputs& in = TheInputs();
  in.started = true;  // the setting is not loaded over it later
  in.openedAt = ClockPeekMillis();
  StartScript(in, path);
}

}  // namespace platform
