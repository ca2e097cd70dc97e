// The engine object's picture savers.
#include <algorithm>
#include <vector>

#include "gfx2d/ImageWriters.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/Surface.h"

uint32_t OpenGLRainbows::QuantiseColour() {
  if (spriteColourKey == 0) return 0;
  ScreenDevice& s = GetScreenDevice();
  const int64_t x = int64_t(s.originX) + 4, y = int64_t(s.originY) + 4;
  if (!s.drawBuffer || x < 0 || x >= s.width || y < 0 || y >= s.height) return 0;
  // The probe: the key written as the current writer stores it, read back,
  // and the pixel restored as it was.
  uint16_t* p = s.drawBuffer + y * s.width + x;
  const uint16_t kept = *p;
  s.writer(p, ColourToRgb565(spriteColourKey));
  const uint32_t v = *p;
  *p = kept;
  return ((v >> 11) << 3) << 24 | (((v >> 5) & 0x3F) << 2) << 16 | ((v & 0x1F) << 3) << 8;
}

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
