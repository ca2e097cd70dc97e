// Shared set-up of the line and span tests: a small colour and depth buffer
// with a noisy start pattern, a texture, and the routines of every variant.
#ifndef KORVEX_TESTS_LINES_SPANS_RASTER_FIXTURE_H
#define KORVEX_TESTS_LINES_SPANS_RASTER_FIXTURE_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/RenderState.h"
#include "render/raster/SpanFillers.h"

namespace lstest {

typedef swr::RasterizerTemplateShaderBase Base;

struct VariantInfo {
  const char* name;
  Base::LineFn line;
  Base::PointFn point;
  swr::SpanFillerFn fill;
  bool T, C, L, Z;
  int varyings;  // 2T + 3C + L, packed u, v, r, g, b, light
};

#define LSTEST_VARIANT(s, v)            \
  VariantInfo{#s,                       \
              &Base::RasterizeLine_##s, \
              &Base::PlotPoint_##s,     \
              &swr::FillSpan_##s,       \
              (v & 8) != 0,             \
              (v & 4) != 0,             \
              (v & 2) != 0,             \
              (v & 1) != 0,             \
              ((v & 8) ? 2 : 0) + ((v & 4) ? 3 : 0) + ((v & 2) ? 1 : 0)},

inline const VariantInfo& Variant(int v) {
  static const VariantInfo kAll[16] = {KORVEX_SHADER_VARIANTS(LSTEST_VARIANT)};
  return kAll[v];
}
#undef LSTEST_VARIANT

inline std::string VariantName(const testing::TestParamInfo<int>& info) { return Variant(info.param).name; }

// Colour and depth buffers of W x H pixels bound into the render state.
struct Buffers {
  static constexpr int W = 96, H = 64;
  std::vector<uint16_t> colour = std::vector<uint16_t>(W * H, 0);
  std::vector<uint16_t> depth = std::vector<uint16_t>(W * H, 0xFFFF);

  void Bind() {
    renderState.colourBuffer = colour.data();
    renderState.depthBuffer = depth.data();
    renderState.pitch = W;
  }
  // Noise, with depths around the range the tests' z values take, so the
  // depth test both passes and fails.
  void Randomise(std::mt19937& rng) {
    for (auto& c : colour) c = static_cast<uint16_t>(rng());
    for (auto& d : depth) d = static_cast<uint16_t>(rng() % 0x4400);
  }
  uint16_t& At(int x, int y) { return colour[y * W + x]; }
  uint16_t& DepthAt(int x, int y) { return depth[y * W + x]; }
};

// A small texture whose texels include the colour key 0xF810.
struct SmallTexture {
  static constexpr int W = 7, H = 5;
  uint16_t texels[W * H];

  void Bind(std::mt19937& rng, bool keyed) {
    for (auto& t : texels) t = (rng() % 4 == 0) ? 0xF810 : static_cast<uint16_t>(rng());
    renderState.texture.texels = texels;
    renderState.texture.width = W;
    renderState.texture.height = H;
    renderState.texture.colourKey = 0xF810;
    renderState.texture.colourKeyEnabled = keyed ? 1 : 0;
  }
};

// A rasterizer whose clip rectangle is the whole buffer.
inline swr::RasterizerSubdivAffine WholeBufferRasterizer() {
  swr::RasterizerSubdivAffine rz;
  rz.clipX0 = 0;
  rz.clipY0 = 0;
  rz.clipX1 = Buffers::W;
  rz.clipY1 = Buffers::H;
  return rz;
}

inline int32_t Fx(double v) { return static_cast<int32_t>(v * 65536.0); }

// floor(a / b) for b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace lstest

#endif
