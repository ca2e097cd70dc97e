// The sources behind the input devices: the window's keyboard and mouse, or
// an input script. Internal to platform/.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ConsoleRegisters.h"

namespace platform {

struct TouchState {
  uint16_t pressure = 0;  // 0: not touched
  uint16_t x = 0, y = 0;  // raw values
};

// Window backend (InputWindow.cpp). The window display attaches it once its
// window is open; PumpWindowEvents handles the window's events (closing it
// ends the program) and is called by every present and every input read.
void AttachWindowInput(int scale);
bool WindowInputAttached();
void PumpWindowEvents();
// Keys held, or pressed and not yet through a frame, as a button mask.
uint32_t WindowButtonMask();
// A frame was shown: presses a mask read has given are through.
void WindowFrameShown();
// The mouse as a touch: left button held (or clicked since the last call).
TouchState WindowTouch();

// Script backend (InputScript.cpp).
class InputScript {
 public:
  struct Event {
    enum Kind { kButtons, kTouch, kRelease };
    double time;  // milliseconds from the script's start
    Kind kind;
    uint32_t mask;
    TouchState touch;
  };
  // Reads and checks the whole script; null when a line is malformed or the
  // file cannot be read, with the reason ("line 3: ...") in problem.
  static std::unique_ptr<InputScript> Read(const char* path, std::string* problem);
  // Read, but a malformed or unreadable script is reported on standard
  // error and ends the run (exit status 2).
  static std::unique_ptr<InputScript> Load(const char* path);
  // Applies the events due at elapsed milliseconds (never going back).
  void AdvanceTo(double elapsed);
  uint32_t buttons() const { return buttons_; }
  const TouchState& touch() const { return touch_; }

 private:
  std::vector<Event> events_;
  size_t next_ = 0;
  uint32_t buttons_ = 0;
  TouchState touch_;
};

}  // namespace platform
