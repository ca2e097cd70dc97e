// A fresh headless 320 x 240 drawing engine for the drawing tests, resources
// found as plain files; its drawing buffer painted, read and compared after
// two drawings.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "files/Crate.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/UpperMemory.h"
#include "runtime/RuntimeGlobals.h"

struct HeadlessScreen {
  static constexpr uint16_t kPaint = 0x4208;

  void OpenEngine() {
    CloseUpperMemory();
    graphics = new OpenGLRainbows;
    testing::internal::CaptureStdout();
    graphics->InitGraphics("Zabbermaw", 320, 240, 0, 60, 0, 1);
    fflush(stdout);
    testing::internal::GetCapturedStdout();
    screen = &GetScreenDevice();
    currentFont = 0;
    firstCrate = new Crate;  // with no archive: plain files only
    firstCrate->Reset();
  }
  void CloseEngine() {
    screen->SetAlpha(0);
    delete graphics;
    graphics = nullptr;
    Crate* c = firstCrate;
    firstCrate = nullptr;
    c->Reset();
    delete c;
  }

  uint16_t At(int x, int y) const { return screen->drawBuffer[y * 320 + x]; }
  void Paint(uint16_t c = kPaint) {
    for (int i = 0; i < 320 * 240; ++i) screen->drawBuffer[i] = c;
  }
  std::vector<uint16_t> Pixels() const {
    return std::vector<uint16_t>(screen->drawBuffer, screen->drawBuffer + 320 * 240);
  }
  // The drawing under test and the expected one leave the same pixels on the
  // same painted screen, and the first draws something.
  void ExpectSameDrawing(const std::string& what, const std::function<void()>& drawing,
                         const std::function<void()>& expected) {
    Paint();
    drawing();
    const std::vector<uint16_t> got = Pixels();
    Paint();
    EXPECT_NE(got, Pixels()) << what << " drew nothing";
    expected();
    const std::vector<uint16_t> want = Pixels();
    for (size_t i = 0, shown = 0; i < want.size() && shown < 3; ++i)
      if (want[i] != got[i]) {
        ADD_FAILURE() << what << ": pixel " << i % 320 << "," << i / 320 << " is " << got[i] << ", expected "
                      << want[i];
        ++shown;
      }
  }

  ScreenDevice* screen = nullptr;
};
