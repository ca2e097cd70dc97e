/*
 * Exercises the point plotting routines of the shared global render state's rasterizer against an
 * 8 by 4 colour buffer and depth buffer, and then the geometry pipeline and a standalone
 * rasterizer. Before each test, the fixture binds the target, a full viewport and no texture.
 * Afterwards it restores the rasterizer's row settings, plot routine and texture, because
 * renderState outlives every test. Plot fills one transformed vertex, picks a routine by variant
 * number through PointPlotterOf and calls DrawPoint. Judging by the cases, variant numbers add 1
 * for the depth test, 2 for light, 4 for colour and 8 for texture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/RenderState.h"

namespace {

using swr::TransformedVertex;

class PointPlotter : public ::testing::Test {
 protected:
  static const int kW = 8, kH = 4;
  void SetUp() override {
    colour.assign(kW * kH, 0);
    // Depth starts at 0xFFFF, the farthest value, so depth-tested points pass unless a test lowers
    // an entry first.
    depth.assign(kW * kH, 0xFFFF);
    SetRenderTarget(colour.data(), depth.data(), kW, kH);
    SetViewport(0, 0, kW, kH);
    BindTexture(nullptr, 0, 0);
  }
  void TearDown() override {
    rz().rowMask = 0;
    rz().rowOffset = 0;
    rz().drawPointFn = nullptr;
    BindTexture(nullptr, 0, 0);
  }
  static swr::RasterizerSubdivAffine& rz() { return renderState.rasterizer; }
  // Positions are in sixteenths of a pixel, and varyings are copied in order into the vertex, for
  // example u and v for the textured variants.
  void Plot(int variant, int32_t x, int32_t y, Fixed z = 0, std::vector<Fixed> varyings = {}) {
    TransformedVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    for (size_t i = 0; i < varyings.size(); ++i) v.varyings[i] = varyings[i];
    rz().drawPointFn = swr::RasterizerTemplateShaderBase::PointPlotterOf(variant);
    rz().DrawPoint(&v);
  }
  uint16_t At(int c, int r) const { return colour[r * kW + c]; }
  std::vector<uint16_t> colour, depth;
};

TEST_F(PointPlotter, FallsOnThePixelAndRespectsTheClipRectangle) {
  SetViewport(2, 1, 4, 2);  // columns 2..5, rows 1..2
  const struct {
    int32_t x, y;
    bool drawn;
  } cases[] = {
      {16 * 6 - 1, 16 * 1, true},                         // last column
      {16 * 6, 16 * 1, false},                            // first column past clipX1
      {16 * 2, 16 * 1 - 1, false},                        // row above clipY0
      {16 * 2, 16 * 3, false},                            // row clipY1
      {16 * 2 + 15, 16 * 2 + 15, true}, {-1, 16, false},  // negative column
  };
  for (const auto& c : cases) {
    std::fill(colour.begin(), colour.end(), 0);
    Plot(0, c.x, c.y);
    // Subpixel coordinates shift down by 4 to a pixel: 16*2+15 = 47 gives column 2, 16*6-1 = 95
    // gives column 5, the last in the viewport, and 96 gives column 6, which is clipped.
    int pc = c.x >> 4, pr = c.y >> 4;
    int written = 0;
    // Counting every written pixel also proves that a clipped point writes nothing anywhere else
    // in the buffer.
    for (uint16_t p : colour) written += p != 0;
    EXPECT_EQ(written, c.drawn ? 1 : 0) << c.x << "," << c.y;
    if (c.drawn) {
      EXPECT_EQ(At(pc, pr), 0xFFFF);
    }
  }
}

TEST_F(PointPlotter, NullRoutineDrawsNothing) {
  rz().drawPointFn = nullptr;
  TransformedVertex v;
  rz().DrawPoint(&v);
  for (uint16_t p : colour) EXPECT_EQ(p, 0);
}

TEST_F(PointPlotter, RowMaskSkipsRows) {
  // With mask 1, row 1 is skipped and row 2 drawn at offset 0, and row 1 is drawn once the offset
  // is 1.
  rz().rowMask = 1;
  rz().rowOffset = 0;
  Plot(0, 16, 16 * 1);
  Plot(0, 16, 16 * 2);
  EXPECT_EQ(At(1, 1), 0);
  EXPECT_EQ(At(1, 2), 0xFFFF);
  rz().rowOffset = 1;
  Plot(0, 32, 16 * 1);
  EXPECT_EQ(At(2, 1), 0xFFFF);
}

TEST_F(PointPlotter, DepthTestPassesOnEqualAndStoresAtOnce) {
  depth[0] = 0x1234;
  // Only the upper 16 bits of z reach the depth buffer: 0x12350000 compares as 0x1235, greater
  // than the stored 0x1234, so nothing is written.
  Plot(1, 0, 0, 0x12350000);  // farther: rejected
  EXPECT_EQ(At(0, 0), 0);
  EXPECT_EQ(depth[0], 0x1234);
  Plot(1, 0, 0, 0x1234FFFF);  // equal upper bits: drawn, depth rewritten
  EXPECT_EQ(At(0, 0), 0xFFFF);
  EXPECT_EQ(depth[0], 0x1234);
  // As a signed Fixed this z is negative, yet it passes against 0xFFFF and is stored as 0xFFFE, so
  // the comparison uses the unsigned upper half.
  Plot(1, 16, 0, static_cast<Fixed>(0xFFFE0000u));  // compared without sign
  EXPECT_EQ(At(1, 0), 0xFFFF);
  EXPECT_EQ(depth[1], 0xFFFE);
}

TEST_F(PointPlotter, ShadingWorkedValues) {
  uint16_t white[1] = {0xFFFF};
  const struct {
    int variant;
    std::vector<Fixed> varyings;
    uint16_t expect;
  } cases[] = {
      {0, {}, 0xFFFF},
      {2, {255 << 16}, 0xFFFF},                  // L, e = 255
      {2, {128 << 16}, 0x7BEF},                  // L, e = 128
      {2, {-0x10000}, 0},                        // negative light: black
      {2, {300 << 16}, 0xFFFF},                  // clamped to 255
      {4, {0x10000, 0x10000, 0x10000}, 0xFFFF},  // C, 1.0
      {4, {0x8000, 0x8000, 0x8000}, (15 << 11) | (31 << 5) | 15},
      {4, {0, 0x20000, 0}, 127 << 5},  // green 127 carries into red
      {6, {0x10000, 0x10000, 0x10000, 255 << 16}, (31 << 11) + (63 << 5) + 31},
      {12, {0, 0, 0x10000, 0x10000, 0x10000}, 0xFFFF},  // TC, white texel
      {14, {0, 0, 0x10000, 0x10000, 0x10000, 255 << 16}, 0xF7DE},
      {10, {0, 0, 0}, 0xFFFF},  // TL: the texel unchanged
  };
  BindTexture(white, 1, 1);
  // A second argument of 0 turns keying off, as the colour key test shows, so no texel is dropped
  // here.
  SetTextureColourKey(0, 0);
  for (const auto& c : cases) {
    // Seeding the pixel with 0x5555 makes any routine that leaves the pixel alone fail its case.
    colour[0] = 0x5555;
    // Light is taken from the first varying's integer part, clamped to 0..255. A light of 128
    // gives 0x7BEF, the same 15, 31, 15 channels that a colour of 0x8000 (one half) gives.
    Plot(c.variant, 0, 0, 0, c.varyings);
    EXPECT_EQ(At(0, 0), c.expect) << "variant " << c.variant;
  }
}

TEST_F(PointPlotter, TexelFetchWrapsAndRunsUpFromTheLastRow) {
  // 4 x 3 texture, texel value = 0x100 * row + column + 1.
  std::vector<uint16_t> tex(12);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) tex[r * 4 + c] = static_cast<uint16_t>(0x100 * r + c + 1);
  // Rows are sampled from the bottom up: v = 0 lands on row 2, the last one, and the largest v
  // fraction lands on row 1. Negative u wraps, so u = -0x8000 samples column 1, like 0x8000.
  BindTexture(tex.data(), 4, 3);
  SetTextureColourKey(0, 0);
  const struct {
    Fixed u, v;
    uint16_t expect;
  } cases[] = {
      {0, 0, 0x201},             // v = 0: last row
      {0x10000, 0, 0x201},       // integer part ignored
      {0xFFFF, 0, 0x203},        // largest fraction: column width - 2
      {0, 0xFFFF, 0x101},        // largest v fraction: row 1
      {-0x8000, 0x8000, 0x102},  // negative coordinates wrap
  };
  for (const auto& c : cases) {
    // Variant 8 reads u and v as its first two varyings, both in 16.16 fixed point.
    Plot(8, 0, 0, 0, {c.u, c.v});
    EXPECT_EQ(At(0, 0), c.expect) << c.u << "," << c.v;
  }
  // A texture one texel wide always samples column 0.
  uint16_t one[2] = {0x1111, 0x2222};
  BindTexture(one, 1, 2);
  // With two rows, v = 0 picks the last row, 0x2222, and any u fraction stays in column 0.
  Plot(8, 0, 0, 0, {0x7FFF, 0});
  EXPECT_EQ(At(0, 0), 0x2222);
}

TEST_F(PointPlotter, TexturedPointWithoutTexelsDrawsNothing) {
  uint16_t texel[1] = {0x1234};
  const struct {
    uint16_t* texels;
    int32_t w, h;
  } textures[] = {
      {nullptr, 4, 4},
      {texel, 0, 1},
      {texel, 1, 0},
      {texel, -3, 1},
  };
  for (const auto& t : textures) {
    BindTexture(t.texels, t.w, t.h);
    // Every textured variant, with or without depth, light or colour, must leave both the colour
    // entry and the depth entry unchanged when the texture has no texels or a non-positive size.
    for (int variant = 8; variant < 16; ++variant) {
      Plot(variant, 16, 16, 0, {0x8000, 0x8000, 0x10000, 0x10000, 0x10000, 255 << 16});
      EXPECT_EQ(At(1, 1), 0) << "variant " << variant << " size " << t.w << "x" << t.h;
      EXPECT_EQ(depth[kW + 1], 0xFFFF) << "variant " << variant;
    }
  }
}

TEST_F(PointPlotter, ColourKeyWritesDepthButNoColour) {
  uint16_t tex[1] = {0xF810};
  BindTexture(tex, 1, 1);
  SetTextureColourKey(0xF810, 1);
  // The keyed texel is skipped for colour, yet the depth test still stores z's upper half, 0x0010.
  Plot(9, 0, 0, 0x00100000, {0, 0});  // TZ
  EXPECT_EQ(At(0, 0), 0);
  EXPECT_EQ(depth[0], 0x0010);
  SetTextureColourKey(0xF810, 0);
  Plot(8, 16, 0, 0, {0, 0});
  EXPECT_EQ(At(1, 0), 0xF810);
}

TEST_F(PointPlotter, FromTheFrontEndThroughThePipelineToAPixel) {
  // The 2D set-up: pixels with y down, then one point at (3, 2).
  SetCullFace(1028);
  LoadIdentity();
  // Top and bottom are given as kH and 0, so y grows downwards and the vertex lands on pixel
  // column 3, row 2.
  SetOrtho(0, kW, kH, 0, -1.0f, 1.0f);
  // The test sets the projection itself, so mvp must be rebuilt as projection times the top
  // model-view matrix before any vertex is transformed.
  MultiplyMatrices(renderState.mvp, renderState.projection,
                   renderState.modelviewStack[renderState.stackDepth]);
  FixedVertex f = {};
  // 3 << 16 is 3.0 in 16.16 fixed point.
  f.x = 3 << 16;
  f.y = 2 << 16;
  swr::GeometryPipeline& p = renderState.pipeline;
  p.SetAttribArray(0, sizeof(FixedVertex), &f);
  // Both stages are chosen by hand, so the result does not depend on routines left by earlier
  // tests.
  p.processVerticesFn = &swr::GeometryPipeline::ProcessVertices_Plain;
  rz().drawPointFn = &swr::RasterizerTemplateShaderBase::PlotPoint_Plain;
  const int32_t idx[1] = {0};
  p.DrawPoints(1, idx);
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) EXPECT_EQ(At(c, r), (c == 3 && r == 2) ? 0xFFFF : 0) << c << "," << r;
}

TEST(Rasterizer, StartValuesAndClipBeforeATarget) {
  swr::RasterizerSubdivAffine r;
  EXPECT_EQ(r.useSpanFillers, 1);
  EXPECT_EQ(r.spanAreaThreshold, 0);
  EXPECT_EQ(r.drawTriangleFn, nullptr);
  EXPECT_EQ(r.GetVaryingCount(), 0);
  // Without a render target there is nothing to draw into; the rectangle
  // asked for before it holds once the target is there.
  r.SetClipRect(8, 4, 400, 100);
  EXPECT_EQ(r.clipX1, 0);
  EXPECT_EQ(r.clipY1, 0);
  r.SetTargetSize(320, 240);
  EXPECT_EQ(r.clipX0, 8);
  EXPECT_EQ(r.clipY0, 4);
  EXPECT_EQ(r.clipX1, 320);
  EXPECT_EQ(r.clipY1, 104);
  // A negative x0 is raised to 0 while x1 stays -5 + 100 = 95, and y1 = min(10 + 300, 240) = 240.
  r.SetClipRect(-5, 10, 100, 300);
  EXPECT_EQ(r.clipX0, 0);
  EXPECT_EQ(r.clipY0, 10);
  EXPECT_EQ(r.clipX1, 95);
  EXPECT_EQ(r.clipY1, 240);
  // Null routines drop primitives.
  TransformedVertex v;
  r.DrawTriangle(&v, &v, &v);
  r.DrawLine(&v, &v);
}

}  // namespace
