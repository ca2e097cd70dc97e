// What the 3D engine calls of the 2D layer and of the object-list loader,
// for fuzz targets linked without them: no screen to bind textures on, a
// screen device with no depth buffer, and no list files.
#include "engine3d/Rainbows3D.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"

void OpenGLRainbows::BindSpriteTexture(int32_t) {}

ScreenDevice::ScreenDevice() {}

ScreenDevice& GetScreenDevice() {
  static ScreenDevice* device = new ScreenDevice;
  return *device;
}

int32_t LoadObjectList(const char*, ObjectSlot&, uint32_t) { return 0; }
