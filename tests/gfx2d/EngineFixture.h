// The drawing engine's tests on the console stand-in: a fresh engine with
// its screen for every test, art files written as PNGs, and the pixels read
// back. Shared by the tests of the engine's files (frames, sprites and cells,
// offscreens and primitives).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "gfx2d/OpenGLRainbows.h"
#include "platform/Display.h"
#include "platform/PhysicalMemory.h"
#include "render/RenderState.h"

// Every clock reading advances the virtual clock by 1 ms; set before the
// clock is first read.
const bool kVirtualClock = [] { return setenv("KORVEX_VIRTUAL_CLOCK", "1", 1) == 0; }();

constexpr uint32_t kKeyColour = 0x8000F8;  // stored exactly as RGB565 0xF810
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF;
constexpr uint16_t kPaint = 0x4208;  // a grey the art uses nowhere

inline int UsedUpperPages() {
  int used = 0;
  for (int i = 0; i < kUpperPageCount; ++i) used += upperPageTable[i] > 0;
  return used;
}

class Engine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kVirtualClock);
    CloseUpperMemory();
    engine = std::make_unique<OpenGLRainbows>();
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine->InitGraphics("Zabbermaw", 320, 240, 0, 60, 0, 1), 1);
    fflush(stdout);
    testing::internal::GetCapturedStdout();
    screen = &GetScreenDevice();
  }
  void TearDown() override {
    screen->SetAlpha(0);
    engine.reset();
  }

  // A sprite or background file: art as an RGB PNG, '.' in the key colour.
  std::string ArtFile(const std::string& name, const std::vector<std::string>& art) {
    RgbaImage im;
    ImageFromArt(im, art);
    std::vector<Bytes> rows;
    for (int y = 0; y < im.height; ++y) {
      Bytes row;
      for (int x = 0; x < im.width; ++x) {
        const uint8_t* p = im.PixelAt(x, y);
        const bool key = p[3] == 0;
        row.push_back(key ? 0xF8 : p[0]);
        row.push_back(key ? 0x00 : p[1]);
        row.push_back(key ? 0x80 : p[2]);
      }
      rows.push_back(row);
    }
    const std::string path = folder / name;
    EXPECT_TRUE(WritePng(path, Png(im.width, im.height, PNG_COLOR_TYPE_RGB, 8, rows)));
    return path;
  }
  // Solid art of one letter.
  static std::vector<std::string> Block(int w, int h, char c) {
    return std::vector<std::string>(size_t(h), std::string(size_t(w), c));
  }
  void LoadArt(int32_t n, const std::vector<std::string>& art) {
    ASSERT_EQ(engine->LoadSprite(n, ArtFile("s" + std::to_string(n) + ".png", art).c_str(), kKeyColour), 1);
  }
  struct Vertex {
    int32_t x, y;
    float tx, ty;
    uint32_t colour;
  };
  // One polygon from BeginPolygon to EndPolygon.
  void DrawPolygon(int32_t sprite, const std::vector<Vertex>& vertices) {
    engine->BeginPolygon(sprite);
    EXPECT_EQ(polygonVertices.count, 0);
    for (const Vertex& v : vertices) engine->AddPolygonVertex(v.x, v.y, v.tx, v.ty, v.colour);
    engine->EndPolygon();
  }
  void Paint(uint16_t c) {
    for (int i = 0; i < 320 * 240; ++i) screen->drawBuffer[i] = c;
  }
  uint16_t At(int x, int y) const { return screen->drawBuffer[y * 320 + x]; }
  // Screen pixels as art; '.' for the paint colour.
  std::vector<std::string> Screen(int x, int y, int w, int h) const {
    return Art(screen->drawBuffer + y * 320 + x, w, h, 320, kPaint);
  }

  TempFolder folder;
  std::unique_ptr<OpenGLRainbows> engine;
  ScreenDevice* screen = nullptr;
};
