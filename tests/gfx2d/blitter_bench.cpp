// Speed of the blitter stand-in through the screen device: a 64x64 keyed
// sprite copy and a full-screen clear.
#include <benchmark/benchmark.h>

#include "gfx2d/ScreenDevice.h"
#include "gfx2d/UpperMemory.h"

namespace {

ScreenDevice& ReadyScreen() {
  static ScreenDevice& s = [&]() -> ScreenDevice& {
    ScreenDevice& d = GetScreenDevice();
    d.Init(320, 240, 0);
    return d;
  }();
  return s;
}

void BM_KeyedSpriteCopy64(benchmark::State& state) {
  ScreenDevice& s = ReadyScreen();
  static uint16_t* sprite = static_cast<uint16_t*>(UpperMalloc(64 * 64 * 2));
  for (int i = 0; i < 64 * 64; ++i) sprite[i] = (i % 7 == 0) ? 0xF810 : uint16_t(i);
  const uint32_t base = UpperToPhysical(sprite);
  int x = 0;
  for (auto _ : state) {
    s.BlitCopyKeyed(base, 0, 0, 128, 100 + (x & 1), 80, 64, 64, 0xF810);
    ++x;
    benchmark::DoNotOptimize(s.drawBuffer[80 * 320 + 101]);
  }
  state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_KeyedSpriteCopy64);

void BM_FullScreenClear(benchmark::State& state) {
  ScreenDevice& s = ReadyScreen();
  for (auto _ : state) {
    s.Clear();
    benchmark::DoNotOptimize(s.drawBuffer[0]);
  }
  state.SetItemsProcessed(state.iterations() * 320 * 240);
}
BENCHMARK(BM_FullScreenClear);

}  // namespace

BENCHMARK_MAIN();
