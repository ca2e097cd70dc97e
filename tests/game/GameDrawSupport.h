// Set-up of the game's drawing tests: the rule tests' working folder and
// globals, plus a headless 320 x 240 drawing engine, resources found as plain
// files, and helpers to write pictures and compare what two drawings left.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "files/Crate.h"
#include "gfx2d/ImageWriters.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/UpperMemory.h"
#include "runtime/RuntimeGlobals.h"

class GameDrawTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    setenv("KORVEX_VIRTUAL_CLOCK", "1", 1);
    CloseUpperMemory();
    graphics = new OpenGLRainbows;
    testing::internal::CaptureStdout();
    graphics->InitGraphics("Zabbermaw", 320, 240, 0, 60, 0, 1);
    fflush(stdout);
    testing::internal::GetCapturedStdout();
    screen = &GetScreenDevice();
    currentFont = 0;
    firstCrate = new Crate;  // no archive: plain files only
    firstCrate->Reset();
  }
  void TearDown() override {
    screen->SetAlpha(0);
    delete graphics;
    graphics = nullptr;
    Crate* c = firstCrate;
    firstCrate = nullptr;
    c->Reset();
    delete c;
    GameTest::TearDown();
  }

  // Writes a PNG whose pixels are given as colours 0x00BBGGRR; 0x8000FF, the
  // game's see-through colour, is written see-through.
  static void WritePicture(const std::string& name, int w, int h,
                           const std::function<uint32_t(int, int)>& colour) {
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t c = colour(x, y);
        uint8_t* p = &bgra[(size_t(y) * w + x) * 4];
        p[0] = (c >> 16) & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c & 0xFF;
        p[3] = c == 0x8000FF ? 0 : 0xFF;  // an RGBA picture keys by its alpha
      }
    ASSERT_EQ(pngio_save(name.c_str(), bgra.data(), w, h), 1);
  }

  uint16_t At(int x, int y) const { return screen->drawBuffer[y * 320 + x]; }
  void Paint(uint16_t c = 0x4208) {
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
        ADD_FAILURE() << what << ": pixel " << i % 320 << "," << i / 320 << " is " << got[i]
                      << ", expected " << want[i];
        ++shown;
      }
  }

  ScreenDevice* screen = nullptr;
};
