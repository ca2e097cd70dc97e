/*
 * Answers platform queries and hands work to the operating system: shell commands, debug lines and
 * symbols from loaded libraries. The device identity comes from an I2C chip through the mapped I/O
 * register block, and from the drive's identify data when that read is incomplete. Before the
 * screen set-up maps that block, both I2C entry points return 0. ShiftCase edits the caller's
 * string, so QUERYPLATFORM and BindLibraryFunction change their arguments. RUNSHELLCOMMAND clears
 * the graphics screen flag for the shell call and sets it again afterwards.
 */
#include "gfx2d/PlatformCommands.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "gfx2d/InputDevice.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "platform/ConsoleRegisters.h"
#include "platform/Registers.h"
#include "platform/SystemPaths.h"
#include "runtime/NumberText.h"
#include "runtime/RuntimeGlobals.h"

namespace {

constexpr uint16_t kI2cPending = 0x10;
// Bounds the polling, so a controller that never raises its pending bit makes I2cWait return false
// instead of hanging.
constexpr int kI2cWaitReads = 10000000;
constexpr int kDeviceIdBytes = 24;
constexpr unsigned long kDriveIdentityRequest = 0x0307;
constexpr int kDriveIdentityBytes = 512;
constexpr int kDriveModelOffset = 40;

// Changes the caller's string in place, 'from'..'to' shifted by delta.
void ShiftCase(RuntimeString& s, char from, char to, int delta) {
  uint32_t n = s.Length();
  if (n == 0) return;
  char* p = s.GetBuffer(n);
  for (uint32_t i = 0; i < n; ++i)
    if (p[i] >= from && p[i] <= to) p[i] = char(p[i] + delta);
}

void I2cWrite(uint32_t offset, uint16_t value) { platform::WriteIo16(ioRegisters, offset, value); }

bool I2cWait() {
  for (int i = 0; i < kI2cWaitReads; ++i)
    if (platform::ReadIo16(ioRegisters, console::kI2cControl) & kI2cPending) return true;
  return false;
}

RuntimeString DriveIdentity() {
  std::string path = platform::HostPath("/dev/hda");
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  // The same fixed answer is returned when the device cannot be opened or the ioctl fails.
  if (fd < 0) return RuntimeString("FA17ED");
  unsigned char data[kDriveIdentityBytes] = {};
  int r = ioctl(fd, kDriveIdentityRequest, data);
  close(fd);
  if (r != 0) return RuntimeString("FA17ED");
  // The text may fill the data to its end without a zero.
  const char* text = reinterpret_cast<const char*>(data + kDriveModelOffset);
  // strnlen stops at the end of the data, so the model text is at most 512 - 40 = 472 bytes long.
  std::string model(text, strnlen(text, kDriveIdentityBytes - kDriveModelOffset));
  return RuntimeString(model.c_str());
}

RuntimeString LocalTime() {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  char date[64];
  // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 0 prints as month 1. The date
  // fields carry no padding.
  snprintf(date, sizeof date, "%d-%d-%d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  RuntimeString answer(date);
  answer += FORMATFIXED(2, 0, t.tm_hour);
  answer += ":";
  answer += FORMATFIXED(2, 0, t.tm_min);
  answer += ":";
  answer += FORMATFIXED(2, 0, t.tm_sec);
  return answer;
}

}  // namespace

RuntimeString QUERYPLATFORM(RuntimeString& query) {
  // 'A' - 'a' is -32, so only 'a'..'z' become upper case, and the caller's string keeps the
  // change.
  ShiftCase(query, 'a', 'z', 'A' - 'a');
  const char* q = query.CStr();
  if (q[0] == 0) return RuntimeString("GP2X");
  if (strncmp(q, "GLEXT:", 6) == 0) return RuntimeString("0");
  if (strcmp(q, "ID") == 0) {
    uint8_t id[32] = {};
    // The buffer starts zeroed and ReadDeviceId writes at most indices 0..24 of its 32 bytes, so
    // the text is always terminated. Only a complete read is used.
    if (ReadDeviceId(id)) return RuntimeString(reinterpret_cast<const char*>(id));
    return DriveIdentity();
  }
  if (strcmp(q, "DEVICE") == 0) {
    // A touchFd of 0 counts as no touchscreen.
    bool touch = inputDevice && inputDevice->touchFd > 0;
    return RuntimeString(touch ? "F200" : "F100");
  }
  if (strcmp(q, "TIME") == 0) return LocalTime();
  return RuntimeString("NO_DATA");
}

int WaitI2CPending() { return ioRegisters && I2cWait() ? 1 : 0; }

int ReadDeviceId(uint8_t* buffer) {
  // Before the screen set-up there is no register block to read.
  if (!ioRegisters) return 0;
  using namespace console;
  int complete = 0;
  I2cWrite(kI2cControl, 0xEF);
  I2cWrite(kI2cOwnAddress, 0xA0);
  I2cWrite(kI2cStatus, 0x10);
  buffer[0] = 0;
  // The do/while(false) lets every timeout break to the shared stop sequence, so the bus is
  // released whether or not the read finished.
  do {
    I2cWrite(kI2cData, 0xA0);
    I2cWrite(kI2cStatus, 0xF0);
    if (!I2cWait()) break;
    I2cWrite(kI2cData, 0x00);  // memory address 0x0020 within the chip
    I2cWrite(kI2cControl, 0xEF);
    if (!I2cWait()) break;
    I2cWrite(kI2cData, 0x20);
    I2cWrite(kI2cControl, 0xEF);
    if (!I2cWait()) break;
    I2cWrite(kI2cData, 0xA0);
    I2cWrite(kI2cStatus, 0xB0);
    I2cWrite(kI2cControl, 0xEF);
    if (!I2cWait()) break;
    int i = 0;
    for (; i < kDeviceIdBytes; ++i) {
      I2cWrite(kI2cControl, 0xEF);
      if (!I2cWait()) break;
      buffer[i] = uint8_t(platform::ReadIo16(ioRegisters, kI2cData));
      // Keeps the text terminated after each byte. The last pass, i = 23, writes index 24.
      buffer[i + 1] = 0;
    }
    complete = i == kDeviceIdBytes;
  } while (false);
  I2cWrite(kI2cStatus, 0x90);
  I2cWrite(kI2cControl, 0xEF);
  usleep(10000);
  I2cWrite(kI2cControl, 0x40);
  I2cWrite(kI2cStatus, 0x00);
  return complete;
}

RuntimeString QUERYCOMMANDLINE() { return commandLine; }

double RUNSHELLCOMMAND(RuntimeString& command, double wait, double ignored, double* out) {
  (void)ignored;
  uint8_t flag = 0;
  if (graphics) {
    flag = graphics->screenFlag;
    graphics->ClearScreenFlag();
  }
  // With " &" the shell returns at once, so out gets the shell's status rather than the background
  // command's.
  if (wait == 0) command += " &";
  fflush(stdout);  // the command's output comes after ours
  *out = double(system(command.CStr()));
  // A non-zero flag means graphics was non-null when it was read.
  if (flag) graphics->SetScreenFlag();
  return 1.0;
}

void DEBUGPRINT(const char* text) {
  if (debugMode)
    printf("%s\n", text);
  else
    puts(text);
}

void BindLibraryFunction(RuntimeString& library, const RuntimeString& function, void** out) {
  *out = nullptr;
  // memcmp compares exactly, so only entries stored in lower case can match.
  ShiftCase(library, 'A', 'Z', 'a' - 'A');
  for (int32_t i = 0; i < libraryNames.count; ++i) {
    const RuntimeString& name = libraryNames.data[i];
    if (name.Length() != library.Length() || memcmp(name.CStr(), library.CStr(), library.Length()) != 0)
      continue;
    // Handles line up with names by index. A missing or null handle ends the search as a failure.
    if (i < libraryHandles.count && libraryHandles.data[i]) {
      *out = dlsym(libraryHandles.data[i], function.CStr());
      return;
    }
    // The first matching name decides, and later duplicates are never tried.
    break;
  }
  // Reached on no match or on no handle. The message ends without a line end.
  if (debugMode) printf("Failed to load: %s", library.CStr());
}
