#include "engine3d/Rainbows3D.h"

Rainbows3D::Rainbows3D(OpenGLRainbows* screen) : screen(screen) {}

void Rainbows3D::SetFrameFlag(uint8_t value) {
  if (frameFlag != value) frameFlag = value;
}
