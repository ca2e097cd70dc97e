// Set-up of the game's drawing tests: the rule tests' working folder and
// globals, plus a headless 320 x 240 drawing engine, resources found as plain
// files, and pictures written for the tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "HeadlessScreen.h"
#include "gfx2d/ImageWriters.h"

class GameDrawTest : public GameTest, protected HeadlessScreen {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    setenv("KORVEX_VIRTUAL_CLOCK", "1", 1);
    OpenEngine();
  }
  void TearDown() override {
    CloseEngine();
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
};
