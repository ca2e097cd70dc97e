// The 3D engine object, drawn on the 2D engine's screen. One instance lives
// in the runtime's `engine3D` until the process ends.
#pragma once
#include <cstdint>

class OpenGLRainbows;

class Rainbows3D {
 public:
  explicit Rainbows3D(OpenGLRainbows* screen);

  void SetFrameFlag(uint8_t value);

  OpenGLRainbows* screen;
  int transformDepth = 0;
  uint8_t frameFlag = 0;
};
