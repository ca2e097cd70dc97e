// The console's buttons and touchscreen. One instance lives in the runtime's
// `inputDevice`.
#pragma once
#include <cstdint>

class InputDevice {
 public:
  InputDevice();
  ~InputDevice();

  // Closes both device files (descriptors that are not 0) and marks them closed.
  void Close();

  int pointerX = 100;
  int pointerY = 100;
  int gpioFd = 0;         // 0 until opened
  int touchFd = 0;        // 0 until opened; -1 when there is no touchscreen
  uint8_t optionFlag = 0;
  uint8_t touchPollFlag = 0;
};
