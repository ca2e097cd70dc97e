// The engine object's picture savers.
#include <algorithm>
#include <vector>

#include "gfx2d/ImageWriters.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/Surface.h"

int OpenGLRainbows::SaveImage(const char* name, const uint8_t* buffer, int32_t width, int32_t height,
                              int32_t rowLength) {
  return SaveBgrImage(name, buffer, width, height, rowLength, QuantiseColour());
}

int OpenGLRainbows::SaveSurface(const char* name, const Surface& surface, int32_t width, int32_t height) {
  if (!surface.pixels) return 0;
  // The surface's own width is the row length: every sprite the engine makes
  // has its texture width equal to it, and a record that disagrees (a grab
  // wider than 16 bits) must not send the saver outside the pixels.
  width = std::min(width, surface.width);
  height = std::min(height, surface.height);
  std::vector<uint8_t> bgr(size_t(surface.width) * size_t(surface.height) * 3);
  Rgb565ToBgr(surface.pixels, int64_t(surface.width) * surface.height, bgr.data());
  return SaveImage(name, bgr.data(), width, height, surface.width);
}

int OpenGLRainbows::SaveSprite(int32_t n, const char* name) {
  if (!ValidSprite(n)) return 0;
  const SpriteInfo& info = spriteInfo[n];
  return SaveSurface(name, sprites[n], info.imageWidth, info.imageHeight);
}

int OpenGLRainbows::SaveScreen(const char* name) {
  ScreenDevice& s = GetScreenDevice();
  Surface grab;
  grab.GrabRect(0, 0, s.width, s.height, spriteColourKey);
  return SaveSurface(name, grab, screenWidth, screenHeight);
}
