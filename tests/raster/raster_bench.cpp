// Pixel throughput of the triangle routines through the whole renderer
// (SubmitVertexArray, pipeline, rasterizer) into a 320x240 RGB565 buffer.
// The scenes are fixed so the figures compare with other renderers
// (orthographic 0..320 x 0..240, y down, no face culling, a 32x32 checker of
// 8x8 cells, quads placed by the LCG below):
//   S: 2000 textured 32x32 quads, depth test off (variant T)
//   Z: the same with the depth test on, depth cleared each frame (TZ)
//   F: 20 full-screen textured quads, texture coordinates to (10, 7.5) (T)
//   C: scene S with white vertex colours (TC)
//   M: scene S with mixed vertex colours (TC, modulated): the equal-work
//      figure beside renderers that always multiply texels by the colour
//   P: scene S without texture, mixed vertex colours (C)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "BenchIterations.h"
#include "render/DisplayList.h"
#include "render/RenderState.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

struct Lcg {
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
  }
};

uint16_t Rgb565(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

struct Quad {
  float x0, y0, x1, y1, z;
};

// One quad as a fan of two triangles (v0,v1,v2), (v0,v2,v3): corners (x0,y0),
// (x1,y0), (x1,y1), (x0,y1) with texture coordinates (0,0), (s,0), (s,t),
// (0,t): x, y, z, u, v [, r, g, b, a].
void AppendQuad(std::vector<float>& out, const Quad& q, float s, float t, bool colours, bool mixed) {
  const float corners[4][4] = {
      {q.x0, q.y0, 0, 0}, {q.x1, q.y0, s, 0}, {q.x1, q.y1, s, t}, {q.x0, q.y1, 0, t}};
  for (const auto& c : corners) {
    out.insert(out.end(), {c[0], c[1], q.z, c[2], c[3]});
    if (colours && mixed)
      out.insert(out.end(), {0.25f + 0.75f * c[2] / s, 1.0f - 0.5f * c[3] / t, 0.5f, 1.0f});
    else if (colours)
      out.insert(out.end(), {1.0f, 1.0f, 1.0f, 1.0f});
  }
}

enum class Scene { S, Z, F, C, M, P };

void RunScene(benchmark::State& state, Scene scene) {
  static std::vector<uint16_t> colour(kWidth * kHeight), depth(kWidth * kHeight);
  static std::vector<uint16_t> checker(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      checker[y * 32 + x] = ((x / 8 + y / 8) & 1) ? Rgb565(0x30, 0x60, 0xC0) : Rgb565(0xF0, 0xF0, 0xF0);

  SetRenderTarget(colour.data(), depth.data(), kWidth, kHeight);
  SetCullFace(0);  // no face culling
  LoadIdentity();
  SetViewport(0, 0, kWidth, kHeight);
  SetOrtho(0, kWidth, kHeight, 0, -1.0f, 1.0f);
  SetDepthTest(scene == Scene::Z ? 1 : 0);
  BindTexture(scene == Scene::P ? nullptr : checker.data(), 32, 32);

  const bool colours = scene == Scene::C || scene == Scene::M || scene == Scene::P;
  const bool mixed = scene == Scene::M || scene == Scene::P;
  std::vector<Quad> quads;
  if (scene == Scene::F) {
    for (int i = 0; i < 20; ++i) quads.push_back({0, 0, kWidth, kHeight, 0});
  } else {
    Lcg lcg;
    for (int i = 0; i < 2000; ++i) {
      const float x = static_cast<float>(lcg.Next() % 289), y = static_cast<float>(lcg.Next() % 209);
      const float z = static_cast<float>(-0.9 + 1.8 * lcg.Next() / 32767.0);
      quads.push_back({x, y, x + 32, y + 32, z});
    }
  }
  std::vector<std::vector<float>> streams;
  int64_t pixelsPerFrame = 0;
  for (const Quad& q : quads) {
    streams.emplace_back();
    // Full-screen quads repeat the texture once per 32x32 pixels.
    const float s = scene == Scene::F ? kWidth / 32.0f : 1.0f, t = scene == Scene::F ? kHeight / 32.0f : 1.0f;
    AppendQuad(streams.back(), q, s, t, colours, mixed);
    pixelsPerFrame += static_cast<int64_t>(q.x1 - q.x0) * static_cast<int64_t>(q.y1 - q.y0);
  }

  for (auto _ : state) {
    std::memset(colour.data(), 0, colour.size() * sizeof(uint16_t));
    if (scene == Scene::Z) std::fill(depth.begin(), depth.end(), 0xFFFF);
    for (const auto& s : streams)
      SubmitVertexArray(kPrimitiveTriangleFan, 4, s.data(),
                        VertexLayout().WithZ().WithTexCoords().WithColours(colours).WithColourSlot(colours));
    benchmark::DoNotOptimize(colour.data());
    benchmark::ClobberMemory();
  }
  // A scene that drew nothing (culled, say) would measure nothing.
  int64_t covered = 0;
  for (uint16_t p : colour) covered += p != 0;
  if (covered < kWidth * kHeight / 2) state.SkipWithError("the scene left most of the screen empty");
  state.counters["pixels"] = static_cast<double>(pixelsPerFrame);
  state.counters["covered"] = static_cast<double>(covered);
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(pixelsPerFrame) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SceneS_Textured(benchmark::State& s) { RunScene(s, Scene::S); }
void BM_SceneZ_TexturedDepth(benchmark::State& s) { RunScene(s, Scene::Z); }
void BM_SceneF_FullScreen(benchmark::State& s) { RunScene(s, Scene::F); }
void BM_SceneC_TexturedColour(benchmark::State& s) { RunScene(s, Scene::C); }
void BM_SceneM_TexturedMixedColour(benchmark::State& s) { RunScene(s, Scene::M); }
void BM_SceneP_UntexturedColour(benchmark::State& s) { RunScene(s, Scene::P); }

BENCHMARK(BM_SceneS_Textured)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);
BENCHMARK(BM_SceneZ_TexturedDepth)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);
BENCHMARK(BM_SceneF_FullScreen)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);
BENCHMARK(BM_SceneC_TexturedColour)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);
BENCHMARK(BM_SceneM_TexturedMixedColour)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);
BENCHMARK(BM_SceneP_UntexturedColour)->Unit(benchmark::kMillisecond)->Apply(FixedIterations);

}  // namespace

BENCHMARK_MAIN();
