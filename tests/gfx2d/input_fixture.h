// An opened input device on the stand-in, a drawing engine of the console's
// screen size, and scripted input on the virtual clock (ScriptedInput.h).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ScriptedInput.h"
#include "gfx2d/InputDevice.h"
#include "gfx2d/OpenGLRainbows.h"
#include "platform/Input.h"
#include "platform/SystemPaths.h"
#include "runtime/RuntimeGlobals.h"

inline void WritePointercal(const char* text) {
  FILE* f = fopen(platform::HostPath("/etc/pointercal").c_str(), "w");
  fputs(text, f);
  fclose(f);
}

class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    graphics = new OpenGLRainbows;
    graphics->screenWidth = 320;
    graphics->screenHeight = 240;
    WritePointercal(platform::kPixelCalibration);
    touchCalibration = kBuiltInCalibration;
    lastKeyChar = 0;
    exitComboEnabled = 1;
    inputDevice = new InputDevice;
    inputDevice->Open();
  }
  void TearDown() override {
    delete inputDevice;
    inputDevice = nullptr;
    delete graphics;
    graphics = nullptr;
    platform::UseInputScript(nullptr);
  }
  InputDevice& in() { return *inputDevice; }
};
