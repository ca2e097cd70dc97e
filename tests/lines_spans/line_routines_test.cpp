// Line routines: every variant against the closed form of its stepping (the
// k-th of n pixels at major0 + s*k, minor0 + floor(k*d/n), each value at
// start + floor(k*(end - start)/n)), shaded by the point plotter of the same
// variant; plus the pixel sets, clip and row-mask cases and colour values.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "tests/lines_spans/raster_fixture.h"

namespace {

using namespace lstest;
using swr::TransformedVertex;

TransformedVertex At28_4(int32_t x, int32_t y) {
  TransformedVertex v;
  v.x = x;
  v.y = y;
  return v;
}

// Draws the reference of one line with the variant's point plotter.
void ReferenceLine(swr::RasterizerSubdivAffine& rz, const VariantInfo& vi, const TransformedVertex& a,
                   const TransformedVertex& b) {
  const int64_t x0 = a.x >> 4, y0 = a.y >> 4, dx = (b.x >> 4) - x0, dy = (b.y >> 4) - y0;
  const bool xMajor = std::llabs(dx) > std::llabs(dy);
  const int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
  for (int64_t k = 1; k <= n; ++k) {
    TransformedVertex p;
    const int64_t major = (xMajor ? x0 : y0) + k * ((xMajor ? dx : dy) > 0 ? 1 : -1);
    const int64_t minor = (xMajor ? y0 : x0) + FloorDiv(k * (xMajor ? dy : dx), n);
    p.x = static_cast<int32_t>((xMajor ? major : minor) * 16);
    p.y = static_cast<int32_t>((xMajor ? minor : major) * 16);
    p.z = static_cast<int32_t>(a.z + FloorDiv(k * (int64_t(b.z) - a.z), n));
    for (int i = 0; i < vi.varyings; ++i)
      p.varyings[i] =
          static_cast<int32_t>(a.varyings[i] + FloorDiv(k * (int64_t(b.varyings[i]) - a.varyings[i]), n));
    (rz.*vi.point)(&p);
  }
}

TransformedVertex RandomVertex(std::mt19937& rng, const VariantInfo& vi) {
  std::uniform_int_distribution<int32_t> xs(-24 * 16, (Buffers::W + 24) * 16);
  std::uniform_int_distribution<int32_t> ys(-24 * 16, (Buffers::H + 24) * 16);
  TransformedVertex v = At28_4(xs(rng), ys(rng));
  v.z = std::uniform_int_distribution<int32_t>(0, 0x3fffffff)(rng);
  int k = 0;
  if (vi.T) {
    std::uniform_int_distribution<int32_t> uv(Fx(-3.0), Fx(3.0));
    v.varyings[k++] = uv(rng);
    v.varyings[k++] = uv(rng);
  }
  if (vi.C)
    for (int i = 0; i < 3; ++i) v.varyings[k++] = std::uniform_int_distribution<int32_t>(0, Fx(1.0))(rng);
  if (vi.L) v.varyings[k++] = std::uniform_int_distribution<int32_t>(Fx(-20), Fx(300))(rng);
  return v;
}

class LineVariantTest : public ::testing::TestWithParam<int> {};

// Random lines crossing a random clip rectangle with random row masks, over
// noise in both buffers, against the closed form.
TEST_P(LineVariantTest, MatchesClosedFormStepping) {
  const VariantInfo& vi = Variant(GetParam());
  std::mt19937 rng(1234 + GetParam());
  SmallTexture texture;
  for (int round = 0; round < 300; ++round) {
    texture.Bind(rng, round % 3 != 0);
    swr::RasterizerSubdivAffine rz;
    rz.clipX0 = static_cast<int32_t>(rng() % 20);
    rz.clipY0 = static_cast<int32_t>(rng() % 15);
    rz.clipX1 = Buffers::W - static_cast<int32_t>(rng() % 20);
    rz.clipY1 = Buffers::H - static_cast<int32_t>(rng() % 15);
    const int masks[4][2] = {{0, 0}, {1, 0}, {1, 1}, {3, 2}};
    rz.rowMask = masks[round % 4][0];
    rz.rowOffset = masks[round % 4][1];

    Buffers drawn;
    drawn.Randomise(rng);
    Buffers expected = drawn;
    TransformedVertex a = RandomVertex(rng, vi), b = RandomVertex(rng, vi);
    if (round % 10 == 0) b.x = a.x + 16 * static_cast<int32_t>(rng() % 5);  // short lines
    if (round % 10 == 1) b.y = a.y;                                         // horizontal
    if (round % 10 == 2) b.x = a.x;                                         // vertical
    if (round % 10 == 3) b.y = a.y + (b.x - a.x);                           // |dx| = |dy|
    if (round % 50 == 4) a.x = (round % 100 == 4 ? -1 : 1) * (40000 << 4);  // far outside

    drawn.Bind();
    (rz.*vi.line)(&a, &b);
    expected.Bind();
    ReferenceLine(rz, vi, a, b);
    ASSERT_EQ(drawn.colour, expected.colour) << "round " << round;
    ASSERT_EQ(drawn.depth, expected.depth) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, LineVariantTest, ::testing::Range(0, 16), VariantName);

// Pixels a Plain line sets on an empty buffer.
std::set<std::pair<int, int>> DrawnPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                          swr::RasterizerSubdivAffine rz = WholeBufferRasterizer()) {
  Buffers buf;
  buf.Bind();
  TransformedVertex a = At28_4(x0, y0), b = At28_4(x1, y1);
  rz.RasterizeLine_Plain(&a, &b);
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < Buffers::H; ++y)
    for (int x = 0; x < Buffers::W; ++x)
      if (buf.At(x, y) == 0xFFFF) out.insert({x, y});
  return out;
}

struct PixelCase {
  int32_t x0, y0, x1, y1;  // 28.4
  std::set<std::pair<int, int>> pixels;
};

TEST(LineRoutines, DrawsThePixelsOfItsStepping) {
  const PixelCase cases[] = {
      {0, 0, 15, 15, {}},                                  // one pixel: nothing
      {16, 16, 31, 31, {}},                                // one pixel: nothing
      {80, 80, 96, 80, {{6, 5}}},                          // one step: the end only
      {32, 80, 96, 80, {{3, 5}, {4, 5}, {5, 5}, {6, 5}}},  // never the start
      {0, 0, 64, 16, {{1, 0}, {2, 0}, {3, 0}, {4, 1}}},    // floors toward -inf
      {64, 16, 0, 0, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},    // direction matters
      {0, 0, 48, 48, {{1, 1}, {2, 2}, {3, 3}}},            // |dx| = |dy|: along y
      {0, 0, 16, 32, {{0, 1}, {1, 2}}},                    // steep
      {16, 32, 0, 0, {{0, 1}, {0, 0}}},                    // steep, reversed
      {-1, 16, 48, 16, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},  // x = -1 is pixel -1
      {40, 40, 40, 90, {{2, 3}, {2, 4}, {2, 5}}},          // vertical
  };
  for (const PixelCase& c : cases)
    EXPECT_EQ(DrawnPixels(c.x0, c.y0, c.x1, c.y1), c.pixels)
        << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
}

TEST(LineRoutines, ClipRectangleAndRowMaskSkipPixelsOneByOne) {
  swr::RasterizerSubdivAffine rz = WholeBufferRasterizer();
  rz.clipX0 = 2;
  rz.clipY0 = 3;
  rz.clipX1 = 12;
  rz.clipY1 = 9;
  std::set<std::pair<int, int>> row, column;
  for (int x = 2; x < 12; ++x) row.insert({x, 5});    // x = clipX1 - 1 drawn, clipX1 not
  for (int y = 3; y < 9; ++y) column.insert({4, y});  // y = clipY0 drawn, clipY0 - 1 not
  EXPECT_EQ(DrawnPixels(0, 5 * 16, 20 * 16, 5 * 16, rz), row);
  EXPECT_EQ(DrawnPixels(4 * 16, 0, 4 * 16, 20 * 16, rz), column);

  // After a clipped stretch the pixels sit where they would unclipped.
  std::set<std::pair<int, int>> whole = DrawnPixels(0, 0, 40 * 16, 13 * 16);
  std::set<std::pair<int, int>> inside;
  for (auto p : whole)
    if (p.first >= 2 && p.first < 12 && p.second >= 3 && p.second < 9) inside.insert(p);
  EXPECT_EQ(DrawnPixels(0, 0, 40 * 16, 13 * 16, rz), inside);

  rz = WholeBufferRasterizer();
  rz.rowMask = 1;
  std::set<std::pair<int, int>> even;
  for (int y = 2; y <= 10; y += 2) even.insert({7, y});
  EXPECT_EQ(DrawnPixels(7 * 16, 0, 7 * 16, 10 * 16, rz), even);
  rz.rowOffset = 1;
  std::set<std::pair<int, int>> odd;
  for (int y = 1; y <= 9; y += 2) odd.insert({7, y});
  EXPECT_EQ(DrawnPixels(7 * 16, 0, 7 * 16, 10 * 16, rz), odd);
}

// Depths written along a Z line from depth d0 to d1 (upper 16 bits).
std::vector<int> DepthsAlong(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int d0, int d1,
                             swr::RasterizerSubdivAffine rz = WholeBufferRasterizer()) {
  Buffers buf;
  buf.Bind();
  TransformedVertex a = At28_4(x0, y0), b = At28_4(x1, y1);
  a.z = d0 << 16;
  b.z = d1 << 16;
  rz.RasterizeLine_Z(&a, &b);
  const int px0 = x0 >> 4, py0 = y0 >> 4, px1 = x1 >> 4, py1 = y1 >> 4;
  const int n = std::max(std::abs(px1 - px0), std::abs(py1 - py0));
  std::vector<int> out;
  for (int k = 1; k <= n; ++k) {
    int x = px0 + (px1 - px0) * k / n, y = py0 + (py1 - py0) * k / n;  // straight lines only
    out.push_back(buf.DepthAt(x, y));
  }
  return out;
}

TEST(LineRoutines, ValuesStepByExactFloorDivision) {
  // n = 3: rising by 2 gives +0, +1, +2; falling by 2 gives -1, -2, -2.
  EXPECT_EQ(DepthsAlong(0, 16, 48, 16, 100, 102), (std::vector<int>{100, 101, 102}));
  EXPECT_EQ(DepthsAlong(0, 16, 48, 16, 100, 98), (std::vector<int>{99, 98, 98}));
  // Steep: the k-th of n rows carries floor(k * d / n) and ends exactly on d.
  std::vector<int> steep = DepthsAlong(5 * 16, 0, 5 * 16, 7 * 16, 0, 1000);
  ASSERT_EQ(steep.size(), 7u);
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(steep[k - 1], k * 1000 / 7);
  // Masked rows are stepped too: row 4 holds its own step's value.
  swr::RasterizerSubdivAffine rz = WholeBufferRasterizer();
  rz.rowMask = 1;
  std::vector<int> masked = DepthsAlong(5 * 16, 0, 5 * 16, 7 * 16, 0, 1000, rz);
  EXPECT_EQ(masked[3], 4 * 1000 / 7);
  EXPECT_EQ(masked[2], 0xFFFF);  // row 3 untouched
}

struct ColourCase {
  int variant;
  double r, g, b, light;
  uint16_t texel;
  uint16_t expected;
};

// The worked colour values, through a one-step line (its end pixel carries
// the end vertex's values exactly) and a one-column span with w = 1 (its
// pixel carries the slots unchanged).
TEST(LineAndSpanPixels, ColoursFollowTheVariantRules) {
  const ColourCase cases[] = {
      {4, 1.0, 1.0, 1.0, 0, 0, 0xFFFF},
      {4, 0.5, 0.5, 0.5, 0, 0, 0x7BEF},
      {4, 1.0, 0, 0, 0, 0, 0xF800},
      {4, 0, 2.0, 0, 0, 0, 0x0FE0},
      {6, 1.0, 1.0, 1.0, 255, 0, 0xFFFF},
      {6, 1.0, 1.0, 1.0, 300, 0, 0xFFFF},
      {6, 1.0, 1.0, 1.0, -3, 0, 0x0000},
      {6, 0.5, 0.5, 0.5, 255, 0, 0x7BEF},
      {2, 0, 0, 0, 128, 0, 0x7BEF},
      {2, 0, 0, 0, 31, 0, 0x18E3},
      {2, 0, 0, 0, 255, 0, 0xFFFF},
      {2, 0, 0, 0, -1, 0, 0x0000},
      {12, 1.0, 1.0, 1.0, 0, 0xFFFF, 0xFFFF},
      {12, 1.0, 1.0, 1.0, 0, 0x8410, 0x8410},
      {12, 0.5, 0.5, 0.5, 0, 0xFFFF, 0x7BEF},
      {12, 0, 2.0, 0, 0, 0x07E0, 0x0FC0},
      {12, 0, 0, 0, 0, 0xFFFF, 0x0000},
      {14, 1.0, 1.0, 1.0, 255, 0xFFFF, 0xF7DE},
      {14, 1.0, 1.0, 1.0, 31, 0xFFFF, 0x18E3},
      {14, 1.0, 1.0, 1.0, -1, 0xFFFF, 0x0000},
      {8, 0, 0, 0, 0, 0x1234, 0x1234},
      {10, 0, 0, 0, 7, 0x1234, 0x1234},  // TL writes the texel unscaled
      {0, 0, 0, 0, 0, 0, 0xFFFF},
  };
  for (const ColourCase& c : cases) {
    for (int depthBit = 0; depthBit < 2; ++depthBit) {
      const VariantInfo& vi = Variant(c.variant | depthBit);
      uint16_t texel = c.texel;
      renderState.texture.texels = &texel;
      renderState.texture.width = 1;
      renderState.texture.height = 1;
      renderState.texture.colourKeyEnabled = 0;
      TransformedVertex end = At28_4(32, 16);
      int k = vi.T ? 2 : 0;
      if (vi.C) {
        end.varyings[k] = Fx(c.r);
        end.varyings[k + 1] = Fx(c.g);
        end.varyings[k + 2] = Fx(c.b);
        k += 3;
      }
      if (vi.L) end.varyings[k] = Fx(c.light);

      Buffers buf;
      buf.Bind();
      TransformedVertex start = At28_4(16, 16);
      swr::RasterizerSubdivAffine rz = WholeBufferRasterizer();
      (rz.*vi.line)(&start, &end);
      EXPECT_EQ(buf.At(2, 1), c.expected) << vi.name << " line, case " << (&c - cases);

      swr::SpanGradients grad{};
      swr::TriangleEdge left{}, right{};
      left.gradients = &grad;
      left.x = 5;
      left.y = 4;
      right.x = 6;
      left.value[0] = Fx(1.0);
      for (int i = 0; i < vi.varyings; ++i) left.value[2 + i] = end.varyings[i];
      vi.fill(&left, &right, 0, Buffers::W);
      EXPECT_EQ(buf.At(5, 4), c.expected) << vi.name << " span, case " << (&c - cases);
    }
  }
}

TEST(LineRoutines, DepthTestAndColourKey) {
  for (int v : {1, 3, 5, 7, 9, 11, 13, 15}) {
    const VariantInfo& vi = Variant(v);
    uint16_t texel = 0xF810;
    renderState.texture.texels = &texel;
    renderState.texture.width = 1;
    renderState.texture.height = 1;
    renderState.texture.colourKey = 0xF810;
    renderState.texture.colourKeyEnabled = 1;
    Buffers buf;
    buf.Bind();
    buf.DepthAt(1, 0) = 0x1234;  // equal: passes
    buf.DepthAt(2, 0) = 0x1233;  // smaller: fails
    buf.At(1, 0) = buf.At(2, 0) = 0x5555;
    TransformedVertex a = At28_4(0, 0), b = At28_4(32, 0);
    a.z = b.z = 0x12340000;
    for (int i = 0; i < vi.varyings; ++i) a.varyings[i] = b.varyings[i] = Fx(1.0);
    if (vi.L) a.varyings[vi.varyings - 1] = b.varyings[vi.varyings - 1] = Fx(255);
    swr::RasterizerSubdivAffine rz = WholeBufferRasterizer();
    (rz.*vi.line)(&a, &b);
    EXPECT_EQ(buf.DepthAt(1, 0), 0x1234) << vi.name;
    EXPECT_EQ(buf.DepthAt(2, 0), 0x1233) << vi.name;
    EXPECT_EQ(buf.At(2, 0), 0x5555) << vi.name;
    // A keyed texel writes its depth but no colour.
    EXPECT_EQ(buf.At(1, 0), vi.T ? 0x5555 : 0xFFFF) << vi.name;

    if (!vi.T) continue;
    renderState.texture.colourKeyEnabled = 0;  // the key colour is drawn like any other
    buf.DepthAt(1, 0) = 0xFFFF;
    (rz.*vi.line)(&a, &b);
    EXPECT_NE(buf.At(1, 0), 0x5555) << vi.name;
    EXPECT_EQ(buf.DepthAt(1, 0), 0x1234) << vi.name;
  }
}

TEST(LineRoutines, TexturedLineWithoutTexelsDrawsNothing) {
  uint16_t texel = 0x1234;
  const struct {
    uint16_t* texels;
    int32_t w, h;
  } textures[] = {
      {nullptr, 4, 4},
      {&texel, 0, 1},
      {&texel, 1, 0},
      {&texel, -3, 1},
  };
  for (const auto& t : textures) {
    renderState.texture.texels = t.texels;
    renderState.texture.width = t.w;
    renderState.texture.height = t.h;
    renderState.texture.colourKeyEnabled = 0;
    for (int v = 8; v < 16; ++v) {
      const VariantInfo& vi = Variant(v);
      Buffers buf;
      buf.Bind();
      TransformedVertex a = At28_4(0, 0), b = At28_4(64, 32);
      for (int i = 0; i < vi.varyings; ++i) a.varyings[i] = b.varyings[i] = Fx(1.0);
      swr::RasterizerSubdivAffine rz = WholeBufferRasterizer();
      (rz.*vi.line)(&a, &b);
      EXPECT_EQ(std::count(buf.colour.begin(), buf.colour.end(), 0), Buffers::W * Buffers::H)
          << vi.name << " size " << t.w << "x" << t.h;
      EXPECT_EQ(std::count(buf.depth.begin(), buf.depth.end(), 0xFFFF), Buffers::W * Buffers::H) << vi.name;
    }
  }
}

}  // namespace

namespace {

// The road a line takes: vertex colours through the vertex processor, the
// 2D projection and the pipeline's line batch, then the variant's routine
// stored by the variant selection.
TEST(LineRoutines, FromTheFrontEndThroughThePipeline) {
  Buffers buf;
  SetRenderTarget(buf.colour.data(), buf.depth.data(), Buffers::W, Buffers::H);
  SetViewport(0, 0, Buffers::W, Buffers::H);
  SetCullFace(1028);
  LoadIdentity();
  SetOrtho(0, Buffers::W, Buffers::H, 0, -1.0f, 1.0f);
  MultiplyMatrices(renderState.mvp, renderState.projection,
                   renderState.modelviewStack[renderState.stackDepth]);
  // Half-pixel positions keep the projection's rounding off pixel borders.
  FixedVertex ends[2] = {};
  ends[0].x = Fx(2.5);
  ends[0].y = Fx(5.5);
  ends[1].x = Fx(20.5);
  ends[1].y = Fx(5.5);
  ends[1].r = Fx(1.0);
  swr::GeometryPipeline& pipe = renderState.pipeline;
  pipe.SetAttribArray(0, sizeof(FixedVertex), ends);
  pipe.processVerticesFn = swr::GeometryPipeline::ProcessorOf(swr::kFormatC);
  renderState.rasterizer.UseVariant(4);
  const int32_t idx[2] = {0, 1};
  pipe.DrawLines(2, idx);

  EXPECT_EQ(buf.At(2, 5), 0);        // the start pixel is not drawn
  EXPECT_EQ(buf.At(20, 5), 0xF800);  // the end pixel gets the end colour
  EXPECT_EQ(buf.At(21, 5), 0);
  uint16_t last = 0;
  for (int x = 3; x <= 20; ++x) {
    EXPECT_GE(buf.At(x, 5), last) << x;  // red rises along the line
    last = buf.At(x, 5);
  }
  for (int y = 0; y < Buffers::H; ++y) {
    for (int x = 0; x < Buffers::W; ++x) {
      if (y != 5) {
        EXPECT_EQ(buf.At(x, y), 0) << x << "," << y;
      }
    }
  }
  renderState.rasterizer.UseVariant(0);
  pipe.processVerticesFn = nullptr;
}

}  // namespace
