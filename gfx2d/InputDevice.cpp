#include "gfx2d/InputDevice.h"

#include <unistd.h>

InputDevice::InputDevice() = default;

InputDevice::~InputDevice() = default;

void InputDevice::Close() {
  // A negative descriptor is "not present", never a file to close.
  if (gpioFd > 0) close(gpioFd);
  if (touchFd > 0) close(touchFd);
  optionFlag = 1;
  gpioFd = 0;
  touchFd = 0;
}
