// Span fillers called directly with hand-built edges: the block and rest
// arithmetic on exact probes, the clip columns, empty rows, the depth and
// key order, and every variant against a plain model of the arithmetic whose
// pixels are shaded by the point plotter of the same variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/FixedMath.h"
#include "tests/lines_spans/raster_fixture.h"

namespace {

using namespace lstest;

// One row: left edge at column x0 with its gradients, right edge at x1.
struct Row {
  swr::SpanGradients grad{};
  swr::TriangleEdge left{};
  swr::TriangleEdge right{};

  Row(int y, int x0, int x1) {
    left.y = right.y = y;
    left.x = x0;
    right.x = x1;
    left.gradients = &grad;
  }
  Row(const Row&) = delete;
  void Slot(int i, int32_t value, int32_t ddx) {
    left.value[i] = value;
    grad.ddx[i] = ddx;
  }
  void Fill(swr::SpanFillerFn fill, int clipX0 = 0, int clipX1 = Buffers::W) {
    fill(&left, &right, clipX0, clipX1);
  }
};

// A 65537 x 1 texture whose texel at column c is c: a T pixel then shows the
// fraction of u exactly.
struct FractionProbe {
  std::vector<uint16_t> texels = std::vector<uint16_t>(65537);
  FractionProbe() {
    for (int i = 0; i < 65537; ++i) texels[i] = static_cast<uint16_t>(i);
    renderState.texture.texels = texels.data();
    renderState.texture.width = 65537;
    renderState.texture.height = 1;
    renderState.texture.colourKeyEnabled = 0;
  }
};

std::vector<int> RowDepths(const Buffers& b, int y, int x0, int x1) {
  std::vector<int> out;
  for (int x = x0; x < x1; ++x) out.push_back(b.depth[y * Buffers::W + x]);
  return out;
}

TEST(SpanFillers, DepthStepsExactlyInBlocksAndByTheRestReciprocalAfter) {
  auto depths = [](int length, int x0, int clipX0) {
    Buffers buf;
    buf.Bind();
    Row row(3, x0, x0 + length);
    row.Slot(1, Fx(4096.0), Fx(3.0));
    row.Fill(swr::FillSpan_Z, clipX0);
    return buf;
  };
  // Three columns are a rest only: its step is a little under 3.0.
  EXPECT_EQ(RowDepths(depths(3, 10, 0), 3, 10, 13), (std::vector<int>{0x1000, 0x1002, 0x1005}));
  // Sixteen are one block, stepped by exactly 3.0; the 17th is a rest of 1.
  std::vector<int> block, block17;
  for (int j = 0; j < 16; ++j) block.push_back(0x1000 + 3 * j);
  block17 = block;
  block17.push_back(0x1030);
  EXPECT_EQ(RowDepths(depths(16, 10, 0), 3, 10, 26), block);
  EXPECT_EQ(RowDepths(depths(17, 10, 0), 3, 10, 27), block17);
  // A left clip advances the slots over the skipped columns.
  Buffers clipped = depths(8, 2, 7);
  EXPECT_EQ(clipped.DepthAt(6, 3), 0xFFFF);
  EXPECT_EQ(clipped.DepthAt(7, 3), 4111);
  // Nothing past the right edge.
  EXPECT_EQ(depths(16, 10, 0).DepthAt(26, 3), 0xFFFF);
}

TEST(SpanFillers, VaryingsAreExactAtBlockEndsAndLinearBetween) {
  FractionProbe probe;
  {
    // 1/w doubles over the block: u/w reaches 1.0, so u = 0.5 at column
    // 16, which belongs to the next column and is not drawn here.
    Buffers buf;
    buf.Bind();
    Row row(0, 0, 16);
    row.Slot(0, Fx(1.0), Fx(1.0 / 16));
    row.Slot(2, 0, Fx(1.0 / 16));
    row.Fill(swr::FillSpan_T);
    for (int j = 0; j < 16; ++j) EXPECT_EQ(buf.At(j, 0), 0x800 * j) << j;
    EXPECT_EQ(buf.At(16, 0), 0);
  }
  {
    // Constant w, a rest of 3: the step is (0x3000 * 21845) >> 16 = 0xFFF.
    Buffers buf;
    buf.Bind();
    Row row(0, 0, 3);
    row.Slot(0, Fx(1.0), 0);
    row.Slot(2, 0, Fx(1.0 / 16));
    row.Fill(swr::FillSpan_T);
    EXPECT_EQ(buf.At(0, 0), 0);
    EXPECT_EQ(buf.At(1, 0), 0xFFF);
    EXPECT_EQ(buf.At(2, 0), 0x1FFE);
  }
}

TEST(SpanFillers, EmptyRowsWriteNothing) {
  struct Case {
    int x0, x1, clipX0, clipX1;
  } cases[] = {
      {10, 10, 0, 96},   // right edge on the first column
      {10, 4, 0, 96},    // right edge left of it
      {10, 40, 20, 20},  // empty clip range
      {10, 40, 30, 20},  // clipX1 < clipX0
      {10, 40, 40, 96},  // clipped away on the left
      {10, 40, 0, 10},   // clipped away on the right
  };
  for (int v = 0; v < 16; ++v) {
    for (const Case& c : cases) {
      Buffers buf;
      buf.Bind();
      std::vector<uint16_t> before = buf.colour;
      Row row(5, c.x0, c.x1);
      for (int i = 0; i < swr::kSpanPathSlots; ++i) row.Slot(i, Fx(1.0), 0);
      row.Fill(Variant(v).fill, c.clipX0, c.clipX1);
      EXPECT_EQ(buf.colour, before) << Variant(v).name;
    }
  }
}

TEST(SpanFillers, PlainReadsOnlyTheColumnsAndTheRow) {
  Buffers buf;
  buf.Bind();
  swr::TriangleEdge left{}, right{};
  left.x = 3;
  left.y = 2;
  left.gradients = nullptr;  // must not be read
  right.x = 40;
  swr::FillSpan_Plain(&left, &right, 5, 30);
  for (int x = 0; x < Buffers::W; ++x) EXPECT_EQ(buf.At(x, 2), (x >= 5 && x < 30) ? 0xFFFF : 0) << x;
  EXPECT_EQ(buf.At(10, 1), 0);
  EXPECT_EQ(buf.At(10, 3), 0);
}

TEST(SpanFillers, DepthIsWrittenBeforeTheColourKeyIsTested) {
  uint16_t texel = 0xF810;
  renderState.texture.texels = &texel;
  renderState.texture.width = renderState.texture.height = 1;
  renderState.texture.colourKey = 0xF810;
  renderState.texture.colourKeyEnabled = 1;
  for (int v : {9, 11, 13, 15}) {
    Buffers buf;
    buf.Bind();
    buf.DepthAt(0, 0) = 0x2000;  // equal: passes
    buf.DepthAt(1, 0) = 0x1FFF;  // nearer: fails
    buf.At(0, 0) = buf.At(1, 0) = 0x5555;
    Row row(0, 0, 2);
    for (int i = 0; i < swr::kSpanPathSlots; ++i) row.Slot(i, Fx(1.0), 0);
    row.Slot(1, 0x20000000, 0);
    row.Fill(Variant(v).fill);
    EXPECT_EQ(buf.DepthAt(0, 0), 0x2000) << Variant(v).name;
    EXPECT_EQ(buf.At(0, 0), 0x5555) << Variant(v).name;
    EXPECT_EQ(buf.DepthAt(1, 0), 0x1FFF) << Variant(v).name;
    EXPECT_EQ(buf.At(1, 0), 0x5555) << Variant(v).name;
  }
}

// The filler's arithmetic written out plainly; each pixel is handed to the
// point plotter of the variant with the values of its column.
void ReferenceFill(const VariantInfo& vi, const Row& row, int clipX0, int clipX1) {
  const int32_t* ddx = row.grad.ddx;
  int32_t slot[swr::kSpanPathSlots];
  for (int i = 0; i < swr::kSpanPathSlots; ++i) slot[i] = row.left.value[i];
  int x = row.left.x;
  const int xEnd = std::min(row.right.x, clipX1);
  if (x < clipX0) {
    for (int i = 0; i < swr::kSpanPathSlots; ++i)
      slot[i] = static_cast<int32_t>(slot[i] + int64_t(ddx[i]) * (clipX0 - x));
    x = clipX0;
  }
  swr::RasterizerSubdivAffine rz = WholeBufferRasterizer();
  while (x < xEnd) {
    const int n = std::min(16, xEnd - x);
    const bool rest = n < 16;
    const int32_t recip = fixed_recip(n << 16);
    const int32_t w0 = fixed_recip(slot[0]);
    const int32_t w1 = fixed_recip(static_cast<int32_t>(slot[0] + int64_t(n) * ddx[0]));
    int32_t start[8], step[8];
    for (int k = 0; k < vi.varyings; ++k) {
      const int32_t end = static_cast<int32_t>(slot[2 + k] + int64_t(n) * ddx[2 + k]);
      start[k] = static_cast<int32_t>((int64_t(slot[2 + k]) * w0) >> 16);
      const int32_t b = static_cast<int32_t>((int64_t(end) * w1) >> 16);
      const int32_t diff = static_cast<int32_t>(int64_t(b) - start[k]);
      step[k] = rest ? static_cast<int32_t>((int64_t(diff) * recip) >> 16) : diff / 16;
    }
    const int32_t zChange = static_cast<int32_t>(int64_t(n) * ddx[1]);
    const int32_t zStep = rest ? static_cast<int32_t>((int64_t(zChange) * recip) >> 16) : zChange / 16;
    for (int j = 0; j < n; ++j) {
      swr::TransformedVertex p;
      p.x = (x + j) * 16;
      p.y = row.left.y * 16;
      p.z = static_cast<int32_t>(slot[1] + int64_t(j) * zStep);
      for (int k = 0; k < vi.varyings; ++k)
        p.varyings[k] = static_cast<int32_t>(start[k] + int64_t(j) * step[k]);
      (rz.*vi.point)(&p);
    }
    for (int i = 0; i < swr::kSpanPathSlots; ++i)
      slot[i] = static_cast<int32_t>(slot[i] + int64_t(ddx[i]) * n);
    x += n;
  }
}

class SpanVariantTest : public ::testing::TestWithParam<int> {};

// Rows of every length from 0 to 70 columns (so every rest length 1..15
// after 0 to 4 blocks), partly left of clipX0 and right of clipX1, with
// w varying along the row.
TEST_P(SpanVariantTest, MatchesThePlainModelOfItsArithmetic) {
  const VariantInfo& vi = Variant(GetParam());
  std::mt19937 rng(77 + GetParam());
  SmallTexture texture;
  for (int length = 0; length <= 70; ++length) {
    for (int round = 0; round < 6; ++round) {
      texture.Bind(rng, round % 2 == 0);
      const int x0 = static_cast<int>(rng() % 30) - 8;
      const int clipX0 = round < 3 ? 0 : static_cast<int>(rng() % 12);
      const int clipX1 = round < 3 ? Buffers::W : Buffers::W - static_cast<int>(rng() % 30);
      const int y = static_cast<int>(rng() % Buffers::H);
      Row row(y, x0, x0 + length);
      // 1/w between 0.25 and 2.0, kept positive over the row.
      const int32_t invW = Fx(0.25) + static_cast<int32_t>(rng() % Fx(1.75));
      row.Slot(0, invW, static_cast<int32_t>(rng() % 1024) - 512);
      row.Slot(1, static_cast<int32_t>(rng() % 0x40000000),
               static_cast<int32_t>(rng() % 0x200000) - 0x100000);
      for (int k = 0; k < vi.varyings; ++k)
        row.Slot(2 + k, static_cast<int32_t>(rng() % Fx(4.0)) - Fx(2.0),
                 static_cast<int32_t>(rng() % 0x2000) - 0x1000);
      if (vi.L) {  // light/w in a range that clamps at both ends sometimes
        row.Slot(1 + vi.varyings, static_cast<int32_t>(rng() % Fx(300)) - Fx(20),
                 static_cast<int32_t>(rng() % Fx(8)) - Fx(4));
      }

      Buffers drawn;
      drawn.Randomise(rng);
      Buffers expected = drawn;
      drawn.Bind();
      row.Fill(vi.fill, clipX0, clipX1);
      expected.Bind();
      ReferenceFill(vi, row, clipX0, clipX1);
      ASSERT_EQ(drawn.colour, expected.colour) << "length " << length << " round " << round;
      ASSERT_EQ(drawn.depth, expected.depth) << "length " << length << " round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, SpanVariantTest, ::testing::Range(0, 16), VariantName);

// The rest divides by fixed_recip(n << 16), exactly floor(65536 / n).
TEST(SpanFillers, RestReciprocalIsTheExactFloor) {
  for (int n = 1; n < 16; ++n) EXPECT_EQ(fixed_recip(n << 16), 65536 / n) << n;
}

}  // namespace
