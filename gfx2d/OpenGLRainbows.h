// The 2D drawing engine: sprites, backgrounds, offscreen screens and fonts on
// the console's screen. One instance lives in the runtime's `graphics`.
#pragma once
#include <cstdint>

class OpenGLRainbows {
 public:
  struct TimeOfDay {
    long seconds;
    long microseconds;
  };

  OpenGLRainbows();
  virtual ~OpenGLRainbows();

  int SetScreenFlag();
  int ClearScreenFlag();
  // Stores the time of day as the engine clock's origin.
  void ResetTimer();

  TimeOfDay frameTimer{0, 0};  // origin of the engine clock; zero until ResetTimer
  float alphaFraction = 1.0f;
  uint8_t screenFlag = 0;
};
