// What the 3D engine calls of the 2D layer, for fuzz targets linked without
// it: no screen to bind textures on, a screen device with no depth buffer,
// and texture images that never decode (an object list's textures are
// decoded and dropped; the image readers have fuzz targets of their own).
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

bool ReadImageSize(const char*, int32_t*, int32_t*) { return false; }
int RgbaImage::LoadBmp(const char*, uint32_t) { return 0; }
int RgbaImage::LoadPng(const char*, uint32_t) { return 0; }
void RgbaImage::Free() {}
void Surface::Release() {}
void Surface::SetFromImage(const RgbaImage&, uint32_t, CropRect*) {}
