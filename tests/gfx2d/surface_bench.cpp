// Speed of 20x20 surface blits, the size of the game's sprites: keyed through
// the blitter, and blended and additive pixel by pixel through the writers.
// Items are pixels, so the report gives the time per pixel.
#include <benchmark/benchmark.h>

#include "gfx2d/RgbaImage.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/Surface.h"

namespace {

// The screen set up once, and a 20x20 sprite with a transparent ring around
// a coloured middle.
struct Scene {
  ScreenDevice& screen = GetScreenDevice();
  Surface sprite;
  Scene() {
    screen.Init(320, 240, 0);
    RgbaImage im;
    im.Resize(20, 20);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        uint8_t* p = im.PixelAt(x, y);
        const int dx = x - 10, dy = y - 10;
        if (dx * dx + dy * dy > 81) continue;  // alpha stays 0
        p[0] = uint8_t(x * 12), p[1] = uint8_t(y * 12), p[2] = 200, p[3] = 255;
      }
    }
    sprite.SetFromImage(im, 0x8000FF, nullptr);
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void Blits(benchmark::State& state, int16_t alpha) {
  ScreenDevice& s = TheScene().screen;
  Surface& sprite = TheScene().sprite;
  s.SetAlpha(alpha);
  int i = 0;
  for (auto _ : state) {
    sprite.Blit(40 + (i & 63) * 3, 30 + (i & 31) * 5, 0, 0, 20, 20);
    ++i;
    benchmark::DoNotOptimize(s.drawBuffer[100 * 320 + 100]);
  }
  s.SetAlpha(0);
  state.SetItemsProcessed(state.iterations() * 20 * 20);
}

void BM_Keyed20x20(benchmark::State& state) { Blits(state, 0); }
BENCHMARK(BM_Keyed20x20);

void BM_Blended20x20(benchmark::State& state) { Blits(state, -128); }
BENCHMARK(BM_Blended20x20);

void BM_Additive20x20(benchmark::State& state) { Blits(state, 128); }
BENCHMARK(BM_Additive20x20);

void BM_Stretched20x20To40x40(benchmark::State& state) {
  ScreenDevice& s = TheScene().screen;
  Surface& sprite = TheScene().sprite;
  int i = 0;
  for (auto _ : state) {
    const int x = 40 + (i & 63) * 3, y = 30 + (i & 31) * 5;
    sprite.BlitStretched(x, y, x + 40, y + 40);
    ++i;
    benchmark::DoNotOptimize(s.drawBuffer[100 * 320 + 100]);
  }
  state.SetItemsProcessed(state.iterations() * 40 * 40);
}
BENCHMARK(BM_Stretched20x20To40x40);

}  // namespace

BENCHMARK_MAIN();
