// Whole triangles on the span path: perspective-correct within what the
// 16-column subdivision allows, and equal to the inline row path wherever
// the two must agree (constant w: block columns, the first column of the
// rest, and rests of 1, 2, 4 or 8 columns, whose reciprocal is exact).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "render/RoutineTables.h"
#include "tests/lines_spans/raster_fixture.h"

namespace {

using namespace lstest;
using swr::TransformedVertex;

// Draws one triangle of variant v into the bound buffers through the
// rasterizer's triangle routine, on the span path or the inline path.
void DrawTriangle(int v, bool span, const swr::RasterizerSubdivAffine& rz, const TransformedVertex& a,
                  const TransformedVertex& b, const TransformedVertex& c) {
  swr::RasterizerSubdivAffine r = rz;
  r.useSpanFillers = span ? 1 : 0;
  r.spanAreaThreshold = 0;
  r.drawTriangleFn = swr::TriangleRoutineOf(v);
  r.DrawTriangle(&a, &b, &c);
}

int64_t DoubledArea(const TransformedVertex& a, const TransformedVertex& b, const TransformedVertex& c) {
  return int64_t(c.y - a.y) * (a.x - b.x) - int64_t(a.y - b.y) * (c.x - a.x);
}

// Covered columns [first, end) of each row, from a Plain draw (both paths
// and all variants walk the same edges).
struct Coverage {
  std::vector<int> first = std::vector<int>(Buffers::H, 0), end = std::vector<int>(Buffers::H, 0);
};

Coverage CoverageOf(const swr::RasterizerSubdivAffine& rz, const TransformedVertex& a,
                    const TransformedVertex& b, const TransformedVertex& c) {
  Buffers plain;
  plain.Bind();
  DrawTriangle(0, false, rz, a, b, c);
  Coverage cov;
  for (int y = 0; y < Buffers::H; ++y) {
    int x = 0;
    while (x < Buffers::W && plain.At(x, y) != 0xFFFF) ++x;
    cov.first[y] = x;
    while (x < Buffers::W && plain.At(x, y) == 0xFFFF) ++x;
    cov.end[y] = x;
  }
  return cov;
}

// --- perspective ---------------------------------------------------------

struct PerspectiveVertex {
  double x, y, w, u;  // x, y in pixels
};

// u at the sample point of pixel (c, r): u/w and 1/w are affine on screen.
double ExactU(const PerspectiveVertex (&p)[3], double c, double r) {
  const double x = c, y = r;
  const double d = (p[1].y - p[2].y) * (p[0].x - p[2].x) + (p[2].x - p[1].x) * (p[0].y - p[2].y);
  const double l0 = ((p[1].y - p[2].y) * (x - p[2].x) + (p[2].x - p[1].x) * (y - p[2].y)) / d;
  const double l1 = ((p[2].y - p[0].y) * (x - p[2].x) + (p[0].x - p[2].x) * (y - p[2].y)) / d;
  const double l2 = 1.0 - l0 - l1;
  const double invW = l0 / p[0].w + l1 / p[1].w + l2 / p[2].w;
  return (l0 * p[0].u / p[0].w + l1 * p[1].u / p[1].w + l2 * p[2].u / p[2].w) / invW;
}

// Largest error of the fraction of u over a triangle, on the given path,
// and (span path) its excess over the error of the exact piecewise-linear
// subdivision of each row into blocks of 16 from its first column.
struct UErrors {
  double worst = 0, worstExcess = 0;
  int pixels = 0;
};

UErrors MeasureU(const PerspectiveVertex (&p)[3], bool span, int clipX0) {
  // A 65537 x 1 texture whose texel c is c: a pixel shows frac(u) exactly.
  std::vector<uint16_t> probe(65537);
  for (int i = 0; i < 65537; ++i) probe[i] = static_cast<uint16_t>(i);
  renderState.texture.texels = probe.data();
  renderState.texture.width = 65537;
  renderState.texture.height = 1;
  renderState.texture.colourKeyEnabled = 0;

  TransformedVertex tv[3];
  for (int i = 0; i < 3; ++i) {
    tv[i].x = static_cast<int32_t>(std::lround(p[i].x * 16));
    tv[i].y = static_cast<int32_t>(std::lround(p[i].y * 16));
    tv[i].z = 0x10000000;
    tv[i].w = Fx(p[i].w);
    tv[i].varyings[0] = Fx(p[i].u);
  }
  swr::RasterizerSubdivAffine rz = WholeBufferRasterizer();
  rz.clipX0 = clipX0;
  const Coverage cov = CoverageOf(rz, tv[0], tv[1], tv[2]);
  Buffers buf;
  buf.Bind();
  DrawTriangle(9, span, rz, tv[0], tv[1], tv[2]);  // TZ: depth marks coverage

  UErrors out;
  for (int y = 0; y < Buffers::H; ++y) {
    const int first = cov.first[y], end = cov.end[y];
    for (int x = first; x < end; ++x) {
      EXPECT_EQ(buf.DepthAt(x, y), 0x1000) << x << "," << y;
      const double got = buf.At(x, y) / 65536.0;
      const double exact = ExactU(p, x, y);
      // Distance on the circle: only the fraction of u is visible.
      double err = std::fabs(got - (exact - std::floor(exact)));
      err = std::min(err, 1.0 - err);
      // The subdivision: exact at the ends of each block (or of the
      // rest), linear in between.
      const int blockStart = first + (x - first) / 16 * 16;
      const int blockEnd = std::min(blockStart + 16, end);
      const double ua = ExactU(p, blockStart, y), ub = ExactU(p, blockEnd, y);
      const double model = ua + (ub - ua) * (x - blockStart) / (blockEnd - blockStart);
      out.worst = std::max(out.worst, err);
      out.worstExcess = std::max(out.worstExcess, err - std::fabs(model - exact));
      ++out.pixels;
    }
  }
  return out;
}

TEST(SpanTriangles, PerspectiveCorrectWithinTheSubdivisionError) {
  // Strongly foreshortened: w from 1 to 6 across the triangle.
  const PerspectiveVertex tris[][3] = {
      {{2, 2, 1.0, 0.01}, {3, 60, 1.0, 0.02}, {93, 30, 6.0, 0.98}},
      {{90, 3, 4.0, 0.9}, {5, 10, 1.0, 0.05}, {60, 62, 2.0, 0.5}},
      {{10, 50, 1.5, 0.3}, {80, 61, 5.0, 0.95}, {50, 1, 1.0, 0.02}},
  };
  for (const auto& t : tris) {
    PerspectiveVertex p[3] = {t[0], t[1], t[2]};
    TransformedVertex probe[3];
    for (int i = 0; i < 3; ++i) {
      probe[i].x = static_cast<int32_t>(p[i].x * 16);
      probe[i].y = static_cast<int32_t>(p[i].y * 16);
    }
    if (DoubledArea(probe[0], probe[1], probe[2]) < 0) std::swap(p[1], p[2]);
    for (int clipX0 : {0, 13}) {
      const UErrors span = MeasureU(p, true, clipX0);
      const UErrors affine = MeasureU(p, false, clipX0);
      ASSERT_GT(span.pixels, 500);
      // The set-up's 16.16 gradients are rounded once per triangle and
      // drift along a row by a few thousandths of a repeat; the
      // subdivision error itself reaches several hundredths here.
      EXPECT_LT(span.worstExcess, 0.004);
      EXPECT_GT(span.worst, 0.01);
      // The affine row loop is far outside that bound.
      EXPECT_GT(affine.worstExcess, 0.1);
    }
  }
}

// --- agreement with the inline path --------------------------------------

TransformedVertex RandomVertex(std::mt19937& rng, const VariantInfo& vi) {
  TransformedVertex v;
  v.x = static_cast<int32_t>(rng() % ((Buffers::W + 20) * 16)) - 10 * 16;
  v.y = static_cast<int32_t>(rng() % ((Buffers::H + 20) * 16)) - 10 * 16;
  v.z = static_cast<int32_t>(rng() % 0x40000000);
  v.w = 0x10000;
  int k = 0;
  if (vi.T) {
    v.varyings[k++] = static_cast<int32_t>(rng() % Fx(6.0)) - Fx(3.0);
    v.varyings[k++] = static_cast<int32_t>(rng() % Fx(6.0)) - Fx(3.0);
  }
  if (vi.C)
    for (int i = 0; i < 3; ++i) v.varyings[k++] = static_cast<int32_t>(rng() % Fx(1.0));
  if (vi.L) v.varyings[k++] = static_cast<int32_t>(rng() % Fx(300)) - Fx(20);
  return v;
}

// Columns where the span path must reproduce the inline path with w = 1.
bool MustAgree(int x, int first, int end) {
  const int blocks = (end - first) / 16 * 16, rest = end - first - blocks;
  const int offset = x - first;
  return offset <= blocks || rest == 1 || rest == 2 || rest == 4 || rest == 8;
}

class SpanTriangleVariantTest : public ::testing::TestWithParam<int> {};

TEST_P(SpanTriangleVariantTest, AgreesWithTheInlinePathWhereWIsConstant) {
  const VariantInfo& vi = Variant(GetParam());
  std::mt19937 rng(500 + GetParam());
  SmallTexture texture;
  int compared = 0;
  for (int round = 0; round < 150; ++round) {
    texture.Bind(rng, round % 2 == 0);
    swr::RasterizerSubdivAffine rz = WholeBufferRasterizer();
    if (round % 3 == 1) {
      rz.clipX0 = static_cast<int32_t>(rng() % 30);
      rz.clipX1 = Buffers::W - static_cast<int32_t>(rng() % 30);
      rz.clipY0 = static_cast<int32_t>(rng() % 10);
      rz.clipY1 = Buffers::H - static_cast<int32_t>(rng() % 10);
    }
    TransformedVertex a = RandomVertex(rng, vi), b = RandomVertex(rng, vi), c = RandomVertex(rng, vi);
    if (DoubledArea(a, b, c) < 0) std::swap(b, c);

    Buffers inlinePath;
    inlinePath.Randomise(rng);
    Buffers spanPath = inlinePath;
    const Buffers before = inlinePath;
    inlinePath.Bind();
    DrawTriangle(GetParam(), false, rz, a, b, c);
    spanPath.Bind();
    DrawTriangle(GetParam(), true, rz, a, b, c);
    const Coverage cov = CoverageOf(rz, a, b, c);

    for (int y = 0; y < Buffers::H; ++y) {
      for (int x = 0; x < Buffers::W; ++x) {
        const size_t i = size_t(y) * Buffers::W + x;
        const bool covered = x >= cov.first[y] && x < cov.end[y];
        if (!covered) {
          ASSERT_EQ(spanPath.colour[i], before.colour[i]) << x << "," << y;
          ASSERT_EQ(spanPath.depth[i], before.depth[i]) << x << "," << y;
        } else if (MustAgree(x, cov.first[y], cov.end[y])) {
          ASSERT_EQ(spanPath.colour[i], inlinePath.colour[i]) << x << "," << y << " round " << round;
          ASSERT_EQ(spanPath.depth[i], inlinePath.depth[i]) << x << "," << y << " round " << round;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 20000);
}

INSTANTIATE_TEST_SUITE_P(AllVariants, SpanTriangleVariantTest, ::testing::Range(0, 16), VariantName);

}  // namespace
