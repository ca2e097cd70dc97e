#include "gfx2d/OpenGLRainbows.h"

#include "platform/Clock.h"

OpenGLRainbows::OpenGLRainbows() = default;

OpenGLRainbows::~OpenGLRainbows() = default;

int OpenGLRainbows::SetScreenFlag() {
  screenFlag = 1;
  return 1;
}

int OpenGLRainbows::ClearScreenFlag() {
  screenFlag = 0;
  return 1;
}

void OpenGLRainbows::ResetTimer() {
  platform::ClockTimeOfDay(&frameTimer.seconds, &frameTimer.microseconds);
}
