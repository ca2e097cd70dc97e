// The two ways the stand-in shows the console's display: a window or nothing
// (headless). Internal to platform/.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // Shows the frame; fills shown (320x240 RGB565) with what is now on view.
  virtual void Show(const uint16_t* pixels, uint16_t* shown) = 0;
};

// Null with the reason in why when no window can be opened. *scale is the
// scale wanted; when the screen is smaller than that window, it becomes the
// largest that fits (1 at least) and fit says so, for the start line.
std::unique_ptr<DisplayBackend> OpenWindowDisplay(int* scale, std::string* why, std::string* fit);
std::unique_ptr<DisplayBackend> OpenHeadlessDisplay();

}  // namespace platform
