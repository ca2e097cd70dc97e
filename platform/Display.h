// The console's LCD: it shows the 320x240 RGB565 frame buffer that the
// display start address selects.
#pragma once
#include <cstdint>

namespace platform {

constexpr int kDisplayWidth = 320;
constexpr int kDisplayHeight = 240;

// Presents one frame (320x240 RGB565 pixels, rows of 320); called each time
// the shown frame buffer is selected. The first call opens the display.
void PresentFrame(const uint16_t* pixels);

// Frames presented so far.
uint32_t PresentedFrameCount();

// What is on view now (320x240 RGB565; read back from the window in window
// mode). All zero before the first frame.
const uint16_t* ShownPixels();

// Writes 320x240 RGB565 pixels as an 8-bit RGB PNG file (channels widened with
// zero low bits), as a save is written (platform/ReplacingFile.h). False when
// the file cannot be written.
bool WriteRgb565Png(const char* path, const uint16_t* pixels, int width, int height);

}  // namespace platform
