// The engine object's picture savers.
#include <algorithm>
#include <vector>

#include "gfx2d/ImageWriters.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/Surface.h"

int OpenGLRainbows::SaveImage(const char* name, const uint8_t* buffer, int32_t width,
                              int32_t height, int32_t rowLength) {
  return SaveBgrImage(name, buffer, width, height, rowLength, QuantiseColour());
}

int OpenGLRainbows::SaveScreen(const char* name) {
  ScreenDevice& s = GetScreenDevice();
  Surface grab;
  grab.GrabRect(0, 0, s.width, s.height, spriteColourKey);
  if (!grab.pixels) return 0;
  const int32_t w = std::min(screenWidth, grab.width), h = std::min(screenHeight, grab.height);
  std::vector<uint8_t> bgr(size_t(grab.width) * size_t(grab.height) * 3);
  Rgb565ToBgr(grab.pixels, int64_t(grab.width) * grab.height, bgr.data());
  return SaveImage(name, bgr.data(), w, h, grab.width);
}
