// Speed of the blitter stand-in through the screen device, every call's fixed
// cost included: keyed and plain sprite copies (64x64 and 16x16) and the
// full-screen clear. Beside them SDL 1.2's own software blits of the same
// sizes on 16-bit RGB565 surfaces (the Debian library), for comparison.
// The "pixels" counter is the pixels drawn per iteration.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include "BenchIterations.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/UpperMemory.h"

namespace {

// Colour key shared by the upper-memory sprites and the SDL surfaces, so the keyed runs on both
// sides skip the same pixels.
constexpr uint16_t kKey = 0xF810;

// Sets up the screen device at 320x240 on the first call only; the function-local static means
// every later benchmark reuses that device without calling Init again.
ScreenDevice& ReadyScreen() {
  static ScreenDevice& s = [&]() -> ScreenDevice& {
    ScreenDevice& d = GetScreenDevice();
    d.Init(320, 240, 0);
    return d;
  }();
  return s;
}

// Every seventh pixel is the colour key.
void FillSprite(uint16_t* p, int n) {
  // Pixel i is the key when i is a multiple of 7 and its own index otherwise; a 16x16 sprite has
  // 37 keyed pixels (0, 7, ..., 252).
  for (int i = 0; i < n; ++i) p[i] = (i % 7 == 0) ? kKey : uint16_t(i);
}

// Sprites of size x size pixels in upper memory, drawn at alternating even
// and odd x.
void SpriteCopy(benchmark::State& state, int size, bool keyed) {
  ScreenDevice& s = ReadyScreen();
  // Two bytes per pixel, so a 64x64 sprite takes 8192 bytes.
  uint16_t* sprite = static_cast<uint16_t*>(UpperMalloc(uint32_t(size * size * 2)));
  FillSprite(sprite, size * size);
  // The blitter calls take a physical address, so the pointer is converted once, outside the timed
  // loop.
  const uint32_t base = UpperToPhysical(sprite);
  int x = 0;
  for (auto _ : state) {
    // Source stride is size*2 bytes, one sprite row; the destination x alternates between 100 and
    // 101 with the low bit of x, at y 80.
    if (keyed)
      s.BlitCopyKeyed(base, 0, 0, size * 2, 100 + (x & 1), 80, size, size, kKey);
    else
      s.BlitCopy(base, 0, 0, size * 2, 100 + (x & 1), 80, size, size);
    ++x;
    // Pixel (101, 80) lies inside the sprite's destination at both x positions, so reading it ties
    // the result to the copy.
    benchmark::DoNotOptimize(s.drawBuffer[80 * 320 + 101]);
  }
  UpperFree(sprite);
  // Items are pixels drawn, so the reported rate is pixels per second, comparable with the SDL
  // runs.
  state.SetItemsProcessed(state.iterations() * size * size);
  state.counters["pixels"] = size * size;
}

void BM_KeyedCopy64(benchmark::State& state) { SpriteCopy(state, 64, true); }
void BM_KeyedCopy16(benchmark::State& state) { SpriteCopy(state, 16, true); }
void BM_Copy64(benchmark::State& state) { SpriteCopy(state, 64, false); }
void BM_Copy16(benchmark::State& state) { SpriteCopy(state, 16, false); }

void BM_FullScreenClear(benchmark::State& state) {
  ScreenDevice& s = ReadyScreen();
  for (auto _ : state) {
    s.Clear();
    benchmark::DoNotOptimize(s.drawBuffer[0]);
  }
  state.SetItemsProcessed(state.iterations() * 320 * 240);
  state.counters["pixels"] = 320 * 240;
}

SDL_Surface* Rgb565Surface(int w, int h) {
  // 16 bits per pixel with masks 0xF800, 0x07E0 and 0x001F give 5-6-5 red, green and blue with no
  // alpha, the same layout as the screen device.
  return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
}

void SdlSpriteCopy(benchmark::State& state, int size, bool keyed) {
  SDL_Surface* screen = Rgb565Surface(320, 240);
  SDL_Surface* sprite = Rgb565Surface(size, size);
  if (!screen || !sprite) {
    state.SkipWithError("SDL_CreateRGBSurface failed");
    return;
  }
  SDL_LockSurface(sprite);
  for (int y = 0; y < size; ++y) {
    // Rows are addressed through pitch, in bytes, so each row pointer is worked out from the byte
    // base rather than from width*2.
    uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(sprite->pixels) + y * sprite->pitch);
    // Same pattern as FillSprite, with the index y*size+x.
    for (int x = 0; x < size; ++x) row[x] = (((y * size + x) % 7) == 0) ? kKey : uint16_t(y * size + x);
  }
  SDL_UnlockSurface(sprite);
  // With SDL_SRCCOLORKEY set, blits skip pixels equal to kKey; the plain runs leave the surface
  // unkeyed.
  if (keyed) SDL_SetColorKey(sprite, SDL_SRCCOLORKEY, kKey);
  int x = 0;
  for (auto _ : state) {
    // SDL_BlitSurface takes only the position from the destination rectangle; x alternates 100 and
    // 101, as in SpriteCopy.
    SDL_Rect to = {Sint16(100 + (x & 1)), 80, 0, 0};
    SDL_BlitSurface(sprite, nullptr, screen, &to);
    ++x;
    benchmark::DoNotOptimize(static_cast<uint16_t*>(screen->pixels)[80 * 320 + 101]);
  }
  SDL_FreeSurface(sprite);
  SDL_FreeSurface(screen);
  state.SetItemsProcessed(state.iterations() * size * size);
  state.counters["pixels"] = size * size;
}

void BM_SdlKeyedCopy64(benchmark::State& state) { SdlSpriteCopy(state, 64, true); }
void BM_SdlKeyedCopy16(benchmark::State& state) { SdlSpriteCopy(state, 16, true); }
void BM_SdlCopy64(benchmark::State& state) { SdlSpriteCopy(state, 64, false); }
void BM_SdlCopy16(benchmark::State& state) { SdlSpriteCopy(state, 16, false); }

void BM_SdlFullScreenClear(benchmark::State& state) {
  SDL_Surface* screen = Rgb565Surface(320, 240);
  if (!screen) {
    state.SkipWithError("SDL_CreateRGBSurface failed");
    return;
  }
  for (auto _ : state) {
    // A null rectangle fills the whole surface with colour 0.
    SDL_FillRect(screen, nullptr, 0);
    benchmark::DoNotOptimize(static_cast<uint16_t*>(screen->pixels)[0]);
  }
  SDL_FreeSurface(screen);
  state.SetItemsProcessed(state.iterations() * 320 * 240);
  state.counters["pixels"] = 320 * 240;
}

// Each blitter benchmark is followed by its SDL counterpart so that the results sit side by side;
// all of them take their run count from FixedIterations.
BENCHMARK(BM_KeyedCopy64)->Apply(FixedIterations);
BENCHMARK(BM_SdlKeyedCopy64)->Apply(FixedIterations);
BENCHMARK(BM_KeyedCopy16)->Apply(FixedIterations);
BENCHMARK(BM_SdlKeyedCopy16)->Apply(FixedIterations);
BENCHMARK(BM_Copy64)->Apply(FixedIterations);
BENCHMARK(BM_SdlCopy64)->Apply(FixedIterations);
BENCHMARK(BM_Copy16)->Apply(FixedIterations);
BENCHMARK(BM_SdlCopy16)->Apply(FixedIterations);
BENCHMARK(BM_FullScreenClear)->Apply(FixedIterations);
BENCHMARK(BM_SdlFullScreenClear)->Apply(FixedIterations);

}  // namespace

BENCHMARK_MAIN();
