// Test canvas for the raster routines: colour and depth buffers with a pitch
// wider than the clip area, a small texture, and the clip and row state.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "render/FixedMath.h"
#include "render/Rasterizer.h"

namespace rastertest {

using Vertex = swr::TransformedVertex;

struct Canvas {
  int width, height, pitch;
  std::vector<uint16_t> colour, depth;
  int clipX0 = 0, clipY0 = 0, clipX1, clipY1;
  int rowOffset = 0, rowMask = 0;
  int texWidth = 1, texHeight = 1;
  std::vector<uint16_t> texels = {0};
  uint16_t key = 0xF810;
  bool keyEnabled = true;
  bool useSpanFillers = false;
  int spanAreaThreshold = 0;

  Canvas(int w, int h, int pad = 5)
      : width(w),
        height(h),
        pitch(w + pad),
        colour(static_cast<size_t>(pitch) * h, 0),
        depth(static_cast<size_t>(pitch) * h, 0xFFFF),
        clipX1(w),
        clipY1(h) {}

  void SetClip(int x0, int y0, int x1, int y1) { clipX0 = x0, clipY0 = y0, clipX1 = x1, clipY1 = y1; }

  // Random texels, about one in five equal to the key.
  void SetTexture(int w, int h, uint32_t seed) {
    texWidth = w, texHeight = h;
    texels.assign(static_cast<size_t>(w) * h, 0);
    std::mt19937 rng(seed);
    for (auto& t : texels) t = rng() % 5 == 0 ? key : static_cast<uint16_t>(rng());
  }

  uint16_t At(int x, int y) const { return colour[static_cast<size_t>(y) * pitch + x]; }
  uint16_t DepthAt(int x, int y) const { return depth[static_cast<size_t>(y) * pitch + x]; }
};

// 28.4 position, depth value and varyings (u, v, r, g, b, light as present).
inline Vertex V(int32_t x, int32_t y, std::initializer_list<int32_t> varyings = {}, int32_t z = 0) {
  Vertex v;
  v.x = x, v.y = y, v.z = z, v.w = 0x10000;
  int k = 0;
  for (int32_t a : varyings) v.varyings[k++] = a;
  return v;
}

// Draws one triangle with the routine of the variant into the canvas (the
// render state and the rasterizer are pointed at it first).
void DrawVariant(int variant, Canvas& cv, const Vertex& a, const Vertex& b, const Vertex& c);
// The same for corners[3k..3k+2], through one IRasterizer::PrepareTriangles;
// variant -1 sets no routine.
void DrawPrepared(int variant, Canvas& cv, const std::vector<Vertex>& corners);

}  // namespace rastertest
