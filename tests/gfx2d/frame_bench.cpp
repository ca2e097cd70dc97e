// One presented frame through the drawing engine: 200 keyed 20x20 sprite
// blits and 20 rotated 20x20 animation cells over background 0, then the
// presentation (flip, background copy, depth reset). The virtual clock with
// a long step makes the pacing wait end at once, so the drawing alone is
// measured. tools/bench-instructions.sh reports it in instructions per frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "BenchIterations.h"
#include "gfx2d/OpenGLRainbows.h"
#include "platform/Display.h"
#include "tests/ScratchFolder.h"

namespace {

constexpr uint16_t kKey = 0xF810;

void WritePicture(const std::string& path, int w, int h, uint16_t (*at)(int, int)) {
  std::vector<uint16_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = at(x, y);
  platform::WriteRgb565Png(path.c_str(), px.data(), w, h);
}

// A ball: a 20x20 square with its corners transparent.
uint16_t Ball(int x, int y) {
  const int dx = 2 * x - 19, dy = 2 * y - 19;
  return dx * dx + dy * dy > 400 ? kKey : uint16_t(0x07E0 | (x << 11) | y);
}
// Four 20x20 cells side by side.
uint16_t Cells(int x, int y) { return (x / 20 + y / 5) % 2 ? uint16_t(0xF800 | x) : kKey; }
uint16_t Background(int x, int y) { return uint16_t((x >> 3) << 11 | (y >> 2) << 5 | 8); }

OpenGLRainbows& ReadyEngine() {
  static OpenGLRainbows* engine = [] {
    setenv("KORVEX_VIRTUAL_CLOCK", "1000", 1);
    const std::string dir = MakeScratchFolder("korvex-frame-bench");
    WritePicture(dir + "/ball.png", 20, 20, Ball);
    WritePicture(dir + "/cells.png", 80, 20, Cells);
    WritePicture(dir + "/bg.png", 320, 240, Background);
    auto* e = new OpenGLRainbows;
    e->InitGraphics("bench", 320, 240, 0, 60, 0, 0);
    const uint32_t key = 0x8000F8;  // kKey as the PNG stores it
    e->LoadSprite(1, (dir + "/ball.png").c_str(), key);
    e->LoadSprite(2, (dir + "/cells.png").c_str(), key);
    e->SetFrameSize(2, 20, 20);
    e->LoadBackground(0, (dir + "/bg.png").c_str());
    system(("rm -rf '" + dir + "'").c_str());
    return e;
  }();
  return *engine;
}

void BM_PresentedFrame(benchmark::State& state) {
  OpenGLRainbows& e = ReadyEngine();
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      e.BlitSprite(1, float((i * 37 + frame) % 300), float((i * 53) % 220));
    }
    for (int j = 0; j < 20; ++j) {
      e.RotateZoomFrame(2, j % 4, float(16 + (j % 5) * 60), float(20 + (j / 5) * 55), float(j * 18 + frame),
                        1.0f);
    }
    benchmark::DoNotOptimize(e.ShowFrame());
    ++frame;
  }
  state.counters["frames"] = 1;
}
BENCHMARK(BM_PresentedFrame)->Apply(FixedIterations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
