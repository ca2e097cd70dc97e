// Shows one frame (in a window when there is a display), then reads the
// button device and the touchscreen until it is ended, printing each change:
// "buttons <mask in hex>" and "touch <pressure> <x> <y>" (when the pressure
// changes or the pen moves while down).
// With the argument "frames" it reads the buttons as a game's frames do
// instead: once as the frame begins (the read the pad state comes from,
// printed when it changes), then the frame is shown, a frame's time passes,
// and three more reads come (key tests) before the next frame.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Display.h"
#include "platform/Input.h"

namespace {

uint32_t ReadMask(int fd) {
  uint8_t b[4] = {};
  if (platform::ReadInputDevice(fd, b, 4) != 4) return ~0u;
  return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint16_t> frame(platform::kDisplayWidth * platform::kDisplayHeight, 0x001F);
  platform::PresentFrame(frame.data());
  int buttons = platform::OpenButtonDevice();
  int touch = platform::OpenTouchDevice();
  if (buttons < 0 || touch < 0) return 1;
  printf("ready\n");
  fflush(stdout);
  uint32_t lastMask = 0;
  if (argc > 1 && strcmp(argv[1], "frames") == 0) {
    for (;;) {
      uint32_t mask = ReadMask(buttons);
      if (mask != lastMask) printf("buttons %08x\n", mask);
      fflush(stdout);
      lastMask = mask;
      platform::PresentFrame(frame.data());
      usleep(16667);
      for (int i = 0; i < 3; ++i) ReadMask(buttons);
    }
  }
  uint8_t lastSample[6] = {};
  for (;;) {
    uint8_t t[16];
    uint32_t mask = ReadMask(buttons);
    if (mask == ~0u) return 1;
    if (platform::ReadInputDevice(touch, t, 16) != 16) return 1;
    if (mask != lastMask) printf("buttons %08x\n", mask);
    bool pressed = t[0] | t[1];
    bool changed = t[0] != lastSample[0] || t[1] != lastSample[1];
    for (int i = 2; i < 6 && pressed; ++i) changed = changed || t[i] != lastSample[i];
    if (changed) printf("touch %d %d %d\n", t[0] | t[1] << 8, t[2] | t[3] << 8, t[4] | t[5] << 8);
    fflush(stdout);
    lastMask = mask;
    for (int i = 0; i < 6; ++i) lastSample[i] = t[i];
    usleep(2000);
  }
}
