// Speed of the span fillers and line routines on screen-sized work: full
// 320-column rows with perspective, and lines across a 320x240 target.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/RenderState.h"
#include "render/raster/SpanFillers.h"

namespace {

// Owns a 320x240 colour and depth buffer and a 64x64 texture, and binds all of them into the
// global renderState when constructed; renderState keeps only raw pointers, so a Screen must
// outlive every fill or line drawn against it.
struct Screen {
  std::vector<uint16_t> colour = std::vector<uint16_t>(320 * 240, 0);
  std::vector<uint16_t> depth = std::vector<uint16_t>(320 * 240, 0xFFFF);
  std::vector<uint16_t> texels = std::vector<uint16_t>(64 * 64);
  Screen() {
    // Each texel is its index multiplied by a constant and truncated to 16 bits, which scatters
    // colours over the texture.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(i * 2654435761u);
    renderState.colourBuffer = colour.data();
    renderState.depthBuffer = depth.data();
    renderState.pitch = 320;
    renderState.texture.texels = texels.data();
    renderState.texture.width = renderState.texture.height = 64;
    renderState.texture.colourKey = 0xF810;
    renderState.texture.colourKeyEnabled = 1;
  }
};

void FillRows(benchmark::State& state, swr::SpanFillerFn fill) {
  Screen screen;
  swr::SpanGradients grad{};
  swr::TriangleEdge left{}, right{};
  left.gradients = &grad;
  left.x = 0;
  right.x = 320;
  left.value[0] = 0x10000;  // 1/w from 1.0 falling toward 0.25
  grad.ddx[0] = -150;
  left.value[1] = 0x20000000;
  grad.ddx[1] = 0x1000;
  // The remaining slots get values and slopes that grow with k, so each varying steps differently
  // along the row.
  for (int k = 2; k < swr::kSpanPathSlots; ++k) {
    left.value[k] = 0x4000 * k;
    grad.ddx[k] = 97 * k;
  }
  for (auto _ : state) {
    // Only the row changes between calls; the left edge's values and gradients are the same for
    // every row.
    for (int y = 0; y < 240; ++y) {
      left.y = y;
      fill(&left, &right, 0, 320);
    }
    // Forces the buffer writes to count as observed, so the fills are not optimised away.
    benchmark::ClobberMemory();
  }
  // Each iteration fills 240 full rows, so 76800 pixels are counted per iteration.
  state.SetItemsProcessed(state.iterations() * 320 * 240);
}

void BM_FillSpan_T(benchmark::State& s) { FillRows(s, swr::FillSpan_T); }
void BM_FillSpan_TC(benchmark::State& s) { FillRows(s, swr::FillSpan_TC); }
void BM_FillSpan_TCZ(benchmark::State& s) { FillRows(s, swr::FillSpan_TCZ); }
void BM_FillSpan_CZ(benchmark::State& s) { FillRows(s, swr::FillSpan_CZ); }
void BM_FillSpan_Plain(benchmark::State& s) { FillRows(s, swr::FillSpan_Plain); }
BENCHMARK(BM_FillSpan_T);
BENCHMARK(BM_FillSpan_TC);
BENCHMARK(BM_FillSpan_TCZ);
BENCHMARK(BM_FillSpan_CZ);
BENCHMARK(BM_FillSpan_Plain);

// Each iteration draws 60 pairs of lines, for i = 0, 4, ..., 236.
void DrawLines(benchmark::State& state, swr::RasterizerTemplateShaderBase::LineFn line) {
  Screen screen;
  swr::RasterizerSubdivAffine rz;
  rz.clipX1 = 320;
  rz.clipY1 = 240;
  swr::TransformedVertex a, b;
  a.z = 0x1000000;
  b.z = 0x3000000;
  for (int k = 0; k < 6; ++k) {
    a.varyings[k] = 0x1000 * k;
    b.varyings[k] = 0x10000 - 0x800 * k;
  }
  int64_t pixels = 0;
  for (auto _ : state) {
    for (int i = 0; i < 240; i += 4) {
      // dx is 319 and |dy| is 239 - 2i, which is at most 239, so x is the major axis with 319
      // steps.
      a.x = 0, a.y = i * 16;  // shallow: x major
      b.x = 319 * 16, b.y = (239 - i) * 16;
      (rz.*line)(&a, &b);
      a.x = i * 16, a.y = 0;  // steep: y major
      // dy is 239 and |dx| is at most 239; a tie also counts as y-major, so there are 239 steps.
      b.x = (239 - i) * 16, b.y = 239 * 16;
      (rz.*line)(&a, &b);
      pixels += 319 + 239;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(pixels);
}

typedef swr::RasterizerTemplateShaderBase Base;
void BM_Line_Plain(benchmark::State& s) { DrawLines(s, &Base::RasterizeLine_Plain); }
void BM_Line_CZ(benchmark::State& s) { DrawLines(s, &Base::RasterizeLine_CZ); }
void BM_Line_TCZ(benchmark::State& s) { DrawLines(s, &Base::RasterizeLine_TCZ); }
BENCHMARK(BM_Line_Plain);
BENCHMARK(BM_Line_CZ);
BENCHMARK(BM_Line_TCZ);

}  // namespace

BENCHMARK_MAIN();
