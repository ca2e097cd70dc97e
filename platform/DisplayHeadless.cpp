// Stands in for the console's LCD without any window: a frame is "on view" as
// it is in the frame buffer. What a person would see is only available
// through the frame log and the PNG captures (platform/Display.cpp).

#include "platform/Display.h"
#include "platform/DisplayBackend.h"
#include "platform/PixelRuns.h"

namespace platform {

namespace {

class HeadlessDisplay : public DisplayBackend {
 public:
  void Show(const uint16_t* pixels, uint16_t* shown) override {
    CopyPixels(shown, pixels, size_t(kDisplayWidth) * kDisplayHeight);
  }
};

}  // namespace

std::unique_ptr<DisplayBackend> OpenHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

}  // namespace platform
