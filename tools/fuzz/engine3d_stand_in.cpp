// What the 3D engine calls of the 2D layer, for fuzz targets linked without
// it: no screen to bind textures on, a screen device with no depth buffer,
// and surfaces that take nothing of a decoded texture image (the image
// readers themselves are linked, so their heap is counted with the read's).
#include "engine3d/Rainbows3D.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/RgbaImage.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/Surface.h"

void OpenGLRainbows::BindSpriteTexture(int32_t) {}

ScreenDevice::ScreenDevice() {}

ScreenDevice& GetScreenDevice() {
  static ScreenDevice* device = new ScreenDevice;
  return *device;
}

void Surface::Release() {}
void Surface::SetFromImage(const RgbaImage&, uint32_t, CropRect*) {}
