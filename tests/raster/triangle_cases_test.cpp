// Worked examples and edge cases of the triangle routines: coverage, fill
// rule, clipping, row mask, shading values, texel addressing, depth and key.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/raster_test_util.h"
#include "render/ShadeRules.h"
#include "render/raster/TriangleRaster.h"

namespace {

using rastertest::Canvas;
using rastertest::DrawVariant;
using rastertest::V;
using rastertest::Vertex;

enum { kPlain = 0, kZ = 1, kL = 2, kC = 4, kCL = 6, kT = 8, kTZ = 9, kTC = 12, kTCZ = 13, kTCL = 14 };
constexpr int32_t kOne = 0x10000;

// Pixels set to 0xFFFF, row by row, as strings of '#' and '.'.
std::vector<std::string> Picture(const Canvas& cv, int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string r;
    for (int x = 0; x < w; ++x) r += cv.At(x, y) == 0xFFFF ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

void SetVaryings(Vertex& v, const std::vector<int32_t>& vary) {
  for (size_t i = 0; i < vary.size(); ++i) v.varyings[i] = vary[i];
}

// Two triangles covering the pixels [x0, x1) x [y0, y1), the same values at every corner.
void FillRect(int variant, Canvas& cv, int x0, int y0, int x1, int y1, const std::vector<int32_t>& vary,
              int32_t z = 0) {
  Vertex a = V(16 * x0, 16 * y0, {}, z), b = V(16 * x0, 16 * y1, {}, z);
  Vertex c = V(16 * x1, 16 * y1, {}, z), d = V(16 * x1, 16 * y0, {}, z);
  for (Vertex* p : {&a, &b, &c, &d}) SetVaryings(*p, vary);
  DrawVariant(variant, cv, a, b, c);
  DrawVariant(variant, cv, a, c, d);
}

TEST(TriangleCoverage, RightTriangleOfFourPixelsFillsTenPixels) {
  Canvas cv(8, 6);
  DrawVariant(kPlain, cv, V(0, 0), V(0, 64), V(64, 0));
  EXPECT_EQ(Picture(cv, 6, 5), (std::vector<std::string>{"####..", "###...", "##....", "#.....", "......"}));
}

TEST(TriangleSetup, AreaReciprocals) {
  const int32_t cases[][2] = {{16, 268435456}, {100, 42949546}, {25600, 167771}, {4096, 1048576}};
  for (const auto& k : cases) EXPECT_EQ(fixed_recip24(k[0]), k[1]) << "area " << k[0];
}

TEST(TriangleCoverage, WorkedExampleColourRampAlongRowZero) {
  Canvas cv(8, 6);
  DrawVariant(kC, cv, V(0, 0, {0, 0, 0}), V(0, 64, {0, 0, 0}), V(64, 0, {kOne, 0, 0}));
  EXPECT_EQ(cv.At(0, 0), 0x0000);
  EXPECT_EQ(cv.At(1, 0), 0x3800);
  EXPECT_EQ(cv.At(2, 0), 0x7800);
  EXPECT_EQ(cv.At(3, 0), 0xB800);
}

TEST(TriangleCoverage, SmallWrongWoundOrOutsideTrianglesDrawNothing) {
  struct Case {
    const char* name;
    Vertex a, b, c;
    int pixels;
  };
  const Case cases[] = {
      {"area 15", V(0, 0), V(0, 3), V(5, 0), 0},
      {"area 16", V(0, 0), V(0, 4), V(4, 0), 1},
      {"reversed", V(0, 0), V(64, 0), V(0, 64), 0},
      {"all on one row", V(0, 16), V(32, 16), V(64, 16), 0},
      {"right of the clip", V(16 * 8, 0), V(16 * 8, 64), V(16 * 12, 0), 0},
      {"below the clip", V(0, 16 * 6), V(0, 16 * 9), V(64, 16 * 6), 0},
      {"left of the clip", V(-64, 0), V(-64, 64), V(-1, 0), 0},
  };
  for (const Case& k : cases) {
    Canvas cv(8, 6);
    DrawVariant(kPlain, cv, k.a, k.b, k.c);
    int n = 0;
    for (uint16_t p : cv.colour) n += p == 0xFFFF;
    EXPECT_EQ(n, k.pixels) << k.name;
  }
}

TEST(TriangleCoverage, VertexOnSampleRowIncludedAtTopExcludedAtBottom) {
  Canvas cv(8, 8);
  // Apex exactly on row 1, flat bottom exactly on row 5.
  DrawVariant(kPlain, cv, V(64, 16), V(0, 80), V(128, 80));
  auto pic = Picture(cv, 8, 7);
  EXPECT_EQ(pic[0], "........");
  EXPECT_EQ(pic[1], "........");  // the apex alone: left edge in, right edge out
  EXPECT_EQ(pic[2], "...##...");
  EXPECT_EQ(pic[4], ".######.");
  EXPECT_EQ(pic[5], "........");  // the bottom row lies on the bottom edge
}

TEST(TriangleCoverage, RowMaskSelectsEvenOrOddRows) {
  for (int offset : {0, 1}) {
    Canvas cv(6, 6);
    cv.rowMask = 1;
    cv.rowOffset = offset;
    FillRect(kPlain, cv, 0, 0, 6, 6, {});
    for (int y = 0; y < 6; ++y)
      EXPECT_EQ(cv.At(2, y) == 0xFFFF, ((y + offset) & 1) == 0) << "offset " << offset << " row " << y;
  }
}

TEST(TriangleCoverage, ClippedRowsAndColumnsKeepUnclippedValues) {
  // A colour ramp drawn whole and drawn with a clip must agree inside the clip.
  const Vertex a = V(-40, -30, {0, kOne / 2, kOne}), b = V(10, 200, {kOne, 0, kOne / 3}),
               c = V(180, 20, {kOne / 4, kOne, 0});
  Canvas whole(12, 12), clipped(12, 12);
  clipped.SetClip(3, 2, 9, 10);
  DrawVariant(kC, whole, a, b, c);
  DrawVariant(kC, clipped, a, b, c);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool in = x >= 3 && x < 9 && y >= 2 && y < 10;
      EXPECT_EQ(clipped.At(x, y), in ? whole.At(x, y) : 0) << x << "," << y;
    }
}

// Every pixel of an area tiled by a mesh is written exactly once.
TEST(TriangleFillRule, MeshCoversEveryPixelOnce) {
  const int W = 64, H = 48, cols = 9, rows = 7;
  std::mt19937 rng(2024);
  std::vector<Vertex> grid;
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i) {
      // Cells of 10 pixels from -12 on; inner corners jittered, some exactly on samples.
      int32_t x = (i * 10 - 12) * 16, y = (j * 10 - 12) * 16;
      if (i > 0 && i < cols && j > 0 && j < rows && rng() % 3 != 0) {
        x += static_cast<int32_t>(rng() % 97) - 48;
        y += static_cast<int32_t>(rng() % 97) - 48;
      }
      grid.push_back(V(x, y));
    }
  auto at = [&](int i, int j) { return grid[j * (cols + 1) + i]; };
  std::vector<std::array<Vertex, 3>> tris;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      Vertex a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
      if ((i + j) % 3 == 0) {
        // A fan around a point of the cell on a sample: four triangles share it.
        Vertex m = V(((a.x + c.x) / 2) & ~15, ((a.y + c.y) / 2) & ~15);
        tris.push_back({a, b, m});
        tris.push_back({b, c, m});
        tris.push_back({c, d, m});
        tris.push_back({d, a, m});
      } else if ((i + j) % 2) {
        tris.push_back({a, b, c});
        tris.push_back({a, c, d});
      } else {
        tris.push_back({a, b, d});
        tris.push_back({b, c, d});
      }
    }
  std::vector<int> count(W * H, 0);
  for (const auto& t : tris) {
    Canvas cv(W, H);
    DrawVariant(kPlain, cv, t[0], t[1], t[2]);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) count[y * W + x] += cv.At(x, y) == 0xFFFF;
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(count[y * W + x], 1) << "pixel " << x << "," << y;
}

struct ShadeCase {
  const char* name;
  int variant;
  uint16_t texel;
  std::vector<int32_t> varyings;  // after u, v for textured variants
  uint16_t expected;
};

TEST(TriangleShading, ConstantValuesGiveTheRulesColours) {
  const ShadeCase cases[] = {
      {"C white", kC, 0, {kOne, kOne, kOne}, 0xFFFF},
      {"C half grey", kC, 0, {0x8000, 0x8000, 0x8000}, 0x7BEF},
      {"C red", kC, 0, {kOne, 0, 0}, 0xF800},
      {"C green", kC, 0, {0, kOne, 0}, 0x07E0},
      {"C blue", kC, 0, {0, 0, kOne}, 0x001F},
      {"C green 2.0 carries into red", kC, 0, {0, 2 * kOne, 0}, 0x0FE0},
      {"L 255", kL, 0, {255 * kOne}, 0xFFFF},
      {"L 300 clamps", kL, 0, {300 * kOne}, 0xFFFF},
      {"L 128", kL, 0, {128 * kOne}, 0x7BEF},
      {"L 31", kL, 0, {31 * kOne}, 0x18E3},
      {"L 0", kL, 0, {0}, 0x0000},
      {"L negative", kL, 0, {-5 * kOne}, 0x0000},
      {"CL white 255", kCL, 0, {kOne, kOne, kOne, 255 * kOne}, 0xFFFF},
      {"CL white 128", kCL, 0, {kOne, kOne, kOne, 128 * kOne}, 0x7BEF},
      {"T texel", kT, 0x1234, {}, 0x1234},
      {"TC white 1.0", kTC, 0xFFFF, {kOne, kOne, kOne}, 0xFFFF},
      {"TC 0x8410 1.0", kTC, 0x8410, {kOne, kOne, kOne}, 0x8410},
      {"TC white 0.5", kTC, 0xFFFF, {0x8000, 0x8000, 0x8000}, 0x7BEF},
      {"TC colour 0", kTC, 0xFFFF, {0, 0, 0}, 0x0000},
      {"TC green 2.0", kTC, 0x07E0, {0, 2 * kOne, 0}, 0x0FC0},
      {"TCL 255", kTCL, 0xFFFF, {kOne, kOne, kOne, 255 * kOne}, 0xF7DE},
      {"TCL 31", kTCL, 0xFFFF, {kOne, kOne, kOne, 31 * kOne}, 0x18E3},
      {"TCL negative", kTCL, 0xFFFF, {kOne, kOne, kOne, -kOne}, 0x0000},
  };
  for (const ShadeCase& k : cases) {
    Canvas cv(4, 4);
    cv.texels = {k.texel};
    std::vector<int32_t> vary;
    if (k.variant & 8) vary = {0, 0};
    vary.insert(vary.end(), k.varyings.begin(), k.varyings.end());
    FillRect(k.variant, cv, 0, 0, 4, 4, vary);
    EXPECT_EQ(cv.At(1, 2), k.expected) << k.name;
    EXPECT_EQ(cv.At(3, 3), k.expected) << k.name;
  }
}

TEST(TriangleTexture, CoordinatesAddressTheTexture) {
  struct Case {
    int32_t u, v;
    int column, row;
  };
  const Case cases[] = {
      {0, 0, 0, 63},          {0xFFFF, 0, 62, 63}, {kOne, 0, 0, 63}, {kOne + kOne / 2, 0, 31, 63},
      {-kOne / 2, 0, 31, 63}, {0, 0xFFFF, 0, 1},
  };
  for (const Case& k : cases) {
    Canvas cv(2, 2);
    cv.texWidth = cv.texHeight = 64;
    cv.texels.resize(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) cv.texels[i] = static_cast<uint16_t>(i + 1);
    FillRect(kT, cv, 0, 0, 2, 2, {k.u, k.v});
    EXPECT_EQ(cv.At(1, 1), k.row * 64 + k.column + 1) << "u " << k.u << " v " << k.v;
  }
  // A 1 x 1 texture: every pixel takes texel 0, whatever u and v are.
  Canvas one(3, 3);
  one.texels = {0x4321};
  DrawVariant(kT, one, V(0, 0, {-7 * kOne, 5 * kOne}), V(0, 48, {3 * kOne, kOne}), V(48, 0, {12345, -98765}));
  for (uint16_t p : {one.At(0, 0), one.At(1, 1), one.At(1, 0)}) EXPECT_EQ(p, 0x4321);
}

TEST(TriangleTexture, TexturedRoutineWithoutTexelsDrawsNothing) {
  for (int size : {0, -3}) {
    Canvas cv(4, 4);
    cv.texWidth = size;
    FillRect(kT, cv, 0, 0, 4, 4, {0, 0});
    FillRect(kTCZ, cv, 0, 0, 4, 4, {0, 0, kOne, kOne, kOne});
    EXPECT_EQ(cv.colour, Canvas(4, 4).colour) << size;
    EXPECT_EQ(cv.depth, Canvas(4, 4).depth) << size;
  }
}

TEST(TriangleTexture, ColourKeySkipsColourOnlyWhileEnabled) {
  for (int variant : {kT, kTZ, kTC, kTCZ}) {
    for (bool enabled : {true, false}) {
      Canvas cv(3, 3);
      for (auto& p : cv.colour) p = 0x0841;
      cv.texels = {0xF810};
      cv.keyEnabled = enabled;
      std::vector<int32_t> vary = {0, 0};
      if (variant & 4) vary.insert(vary.end(), {kOne, kOne, kOne});
      FillRect(variant, cv, 0, 0, 3, 3, vary, 0x12340000);
      EXPECT_EQ(cv.At(0, 2), enabled ? 0x0841 : 0xF810) << variant << " key " << enabled;
      if (variant & 1) {
        EXPECT_EQ(cv.DepthAt(0, 2), 0x1234) << "keyed texels still write depth";
      }
    }
  }
}

TEST(TriangleDepth, StoredGreaterOrEqualPasses) {
  struct Case {
    uint16_t stored;
    int32_t z;
    bool drawn;
  };
  const Case cases[] = {{0x1234, 0x12340000, true},  // equal passes
                        {0x1234, 0x1234FFFF, true},  // only the upper 16 bits count
                        {0x1233, 0x12340000, false},
                        {0xFFFF, 0x7FFF0000, true},
                        {0x0000, 0x00010000, false}};
  for (int variant : {kZ, kTZ, kTCZ}) {
    for (const Case& k : cases) {
      Canvas cv(2, 2);
      for (auto& d : cv.depth) d = k.stored;
      cv.texels = {0x5555};
      std::vector<int32_t> vary;
      if (variant & 8) vary = {0, 0};
      if (variant & 4) vary.insert(vary.end(), {kOne, kOne, kOne});
      FillRect(variant, cv, 0, 0, 2, 2, vary, k.z);
      const uint16_t want = variant == kZ ? 0xFFFF : 0x5555;
      EXPECT_EQ(cv.At(1, 1), k.drawn ? want : 0) << variant << " stored " << k.stored;
      EXPECT_EQ(cv.DepthAt(1, 1), k.drawn ? static_cast<uint16_t>(uint32_t(k.z) >> 16) : k.stored);
    }
  }
}

TEST(TriangleDepth, KeyedTexelHidesWhatIsDrawnBehindItLater) {
  Canvas cv(4, 4);
  cv.texels = {0xF810};
  FillRect(kTZ, cv, 0, 0, 4, 4, {0, 0}, 0x10000000);  // keyed and near: depth only
  EXPECT_EQ(cv.At(2, 2), 0);
  cv.texels = {0x0F0F};
  FillRect(kTZ, cv, 0, 0, 4, 4, {0, 0}, 0x20000000);  // farther: fails everywhere
  EXPECT_EQ(cv.At(2, 2), 0);
  EXPECT_EQ(cv.DepthAt(2, 2), 0x1000);
  FillRect(kTZ, cv, 0, 0, 4, 4, {0, 0}, 0x08000000);  // nearer: drawn
  EXPECT_EQ(cv.At(2, 2), 0x0F0F);
}

// Whether the counter-clockwise triangle a, b, c covers pixel (col, row): its
// sample point inside, or on a left or top edge; in 64 bits, so exact for any
// 28.4 corners.
bool Covers(const Vertex& a, const Vertex& b, const Vertex& c, int col, int row) {
  const Vertex* p[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const Vertex &s = *p[i], &t = *p[(i + 1) % 3];
    const int64_t ex = int64_t(t.x) - s.x, ey = int64_t(t.y) - s.y;
    const int64_t e = ey * (16 * int64_t(col) - s.x) - ex * (16 * int64_t(row) - s.y);
    if (e < 0 || (e == 0 && !(ey > 0 || (ey == 0 && ex < 0)))) return false;
  }
  return true;
}

// Coordinates and values far outside anything the pipeline delivers: no write
// outside the clip rectangle, whatever the arithmetic makes of them.
TEST(TriangleRobustness, ExtremeInputsWriteOnlyInsideTheClip) {
  std::mt19937 rng(77);
  auto any = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const int32_t ranges[] = {1 << 12, 1 << 20, 1 << 27, 0x7fffffff};
  for (int variant = 0; variant < 16; ++variant) {
    Canvas cv(20, 16);
    cv.SetClip(3, 2, 17, 13);
    cv.SetTexture(any(1, 9), any(1, 9), 5);
    const std::vector<uint16_t> colour0 = cv.colour, depth0 = cv.depth;
    for (int n = 0; n < 400; ++n) {
      const int32_t r = ranges[n % 4];
      Vertex p[3];
      for (Vertex& v : p) {
        v.x = any(r == 0x7fffffff ? INT32_MIN : -r, r);
        v.y = any(r == 0x7fffffff ? INT32_MIN : -r, r);
        v.z = any(INT32_MIN, INT32_MAX);
        for (int k = 0; k < 6; ++k) v.varyings[k] = any(INT32_MIN, INT32_MAX);
      }
      cv.useSpanFillers = n % 5 == 0;
      DrawVariant(variant, cv, p[0], p[1], p[2]);
    }
    for (int y = 0; y < cv.height; ++y)
      for (int x = 0; x < cv.pitch; ++x) {
        if (x >= 3 && x < 17 && y >= 2 && y < 13) continue;
        const size_t i = static_cast<size_t>(y) * cv.pitch + x;
        ASSERT_EQ(cv.colour[i], colour0[i]) << "variant " << variant << " at " << x << "," << y;
        ASSERT_EQ(cv.depth[i], depth0[i]) << "variant " << variant << " at " << x << "," << y;
      }
  }

  // Corners inside the clip's columns, the lowest one or two within 15 of
  // the top of the 28.4 range, where rounding a y up to its row can wrap: no
  // write outside the clip, nor inside it where the triangle does not reach.
  // Each comes right after the same triangle cut at the target's bottom, so
  // that an edge left unset would hold a plausible edge of that one.
  struct Tall {
    int32_t x[3], y[3];
  };
  const Tall tall[] = {{{221, 97, 690}, {0, 1440, INT32_MAX - 10}},
                       {{221, 97, 690}, {0, 1440, INT32_MAX}},
                       {{221, 97, 690}, {0, 1440, INT32_MAX - 15}},
                       {{221, 97, 690}, {0, 1440, INT32_MAX - 16}},
                       {{221, 97, 690}, {0, INT32_MAX - 3, INT32_MAX - 12}},
                       {{221, 97, 690}, {-1440, 0, INT32_MAX - 1}}};
  for (int variant = 0; variant < 16; ++variant)
    for (const Tall& k : tall)
      for (int first = 0; first < 3; ++first)
        for (bool span : {false, true}) {
          Canvas cv(48, 96);
          cv.SetTexture(3, 3, 9);
          cv.useSpanFillers = span;
          Vertex p[3], cut[3];
          for (int i = 0; i < 3; ++i) {
            p[i] = V(k.x[i], k.y[i], {kOne / 3, kOne / 2, kOne / 5, kOne / 7, kOne, 9 * kOne}, 0x10000000);
            cut[i] = p[i];
            if (cut[i].y > 16 * 95) cut[i].y = 16 * 95;
          }
          const int i0 = first, i1 = (first + 1) % 3, i2 = (first + 2) % 3;
          DrawVariant(variant, cv, cut[i0], cut[i1], cut[i2]);
          for (auto& c : cv.colour) c = 0x1234;
          for (auto& d : cv.depth) d = 0xFFFF;
          DrawVariant(variant, cv, p[i0], p[i1], p[i2]);
          for (int y = 0; y < cv.height; ++y)
            for (int x = 0; x < cv.pitch; ++x) {
              const size_t i = static_cast<size_t>(y) * cv.pitch + x;
              if (cv.colour[i] == 0x1234 && cv.depth[i] == 0xFFFF) continue;
              ASSERT_TRUE(x < cv.width && Covers(p[i0], p[i1], p[i2], x, y))
                  << "variant " << variant << " corners " << k.y[0] << "," << k.y[1] << "," << k.y[2]
                  << " first " << first << (span ? " span" : "") << ": pixel " << x << "," << y;
            }
        }
}

// The fast vertex-colour walk counts rows by their offsets, so its target's
// pitch must reach the clip's right column; one that does not stops a build
// with assertions.
TEST(TriangleRobustnessDeathTest, PitchBelowTheClipStopsTheFastWalk) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out";
#else
  Canvas cv(8, 8);
  cv.pitch = 4;
  EXPECT_DEATH(DrawVariant(kC, cv, V(0, 0, {kOne, 0, 0}), V(0, 64, {0, kOne, 0}), V(64, 0, {0, 0, kOne})),
               "pitch");
#endif
}

// The vertex-colour set-up hands the walk the same gradients and edges as the
// general one, for every order of the corners, ordinary and extreme inputs:
// all the walk reads (the slots z, r, g, b; z only with depth), and the
// steps it makes of them for a left edge. Area int64_t: the set-ups of
// corners far out, in 64 bits.
template <unsigned Variant, class Area = int32_t>
void ExpectColourSetupMatchesGeneral(const Vertex (&v)[3], const std::string& what) {
  using namespace swr;
  constexpr int N = kInlinePathSlots;
  const tri::Corner c[3] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}};
  const Vertex* const p[3] = {&v[0], &v[1], &v[2]};
  int32_t q[3][N];
  for (int i = 0; i < 3; ++i) tri::VertexSlots<Variant, false>(v[i], q[i]);
  const Area area = tri::DoubledArea<Area>(c);
  const int firstSlot = (Variant & kZ) ? 0 : 1;
  const int order[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& o : order)
    for (bool middleOnLeft : {true, false}) {
      SCOPED_TRACE(what + " order " + std::to_string(o[0]) + std::to_string(o[1]) + std::to_string(o[2]) +
                   (middleOnLeft ? " middle left" : " middle right"));
      InlineSpanGradients g1, g2;
      InlineTriangleEdge e1[3], e2[3];
      const bool kept1 = tri::SetupTriangle<Variant, false>(q, c, area > 15 ? area : Area{16}, o[0], o[1],
                                                            o[2], middleOnLeft, g1, e1[0], e1[1], e1[2]);
      const bool kept2 =
          tri::SetupColourTriangle<Variant>(p, c, area > 15 ? area : Area{16}, p[o[0]], p[o[1]], p[o[2]],
                                            middleOnLeft, g2, e2[0], e2[1], e2[2]);
      ASSERT_EQ(kept1, kept2);
      for (int s = firstSlot; s < 4; ++s) {
        EXPECT_EQ(g1.ddx[s], g2.ddx[s]) << "ddx slot " << s;
        EXPECT_EQ(g1.ddy[s], g2.ddy[s]) << "ddy slot " << s;
      }
      if (!kept1) continue;
      for (int k = 0; k < 3; ++k) {
        const InlineTriangleEdge &a = e1[k], &b = e2[k];
        EXPECT_EQ(a.y, b.y) << "edge " << k;
        ASSERT_EQ(a.rowsLeft, b.rowsLeft) << "edge " << k;
        if (a.rowsLeft <= 0) continue;
        EXPECT_EQ(a.x, b.x) << "edge " << k;
        EXPECT_EQ(a.xStep, b.xStep) << "edge " << k;
        EXPECT_EQ(a.error, b.error) << "edge " << k;
        EXPECT_EQ(a.errorStep, b.errorStep) << "edge " << k;
        EXPECT_EQ(a.errorDenominator, b.errorDenominator) << "edge " << k;
        const bool left = middleOnLeft ? k != 1 : k == 1;
        if (!left) continue;
        for (int s = firstSlot; s < 4; ++s) {
          EXPECT_EQ(a.value[s], b.value[s]) << "edge " << k << " slot " << s;
          const int32_t step = wrap_add(wrap_mul(g2.ddx[s], b.xStep), g2.ddy[s]);
          EXPECT_EQ(a.valueStep[s], step) << "edge " << k << " slot " << s;
          EXPECT_EQ(a.valueCarryStep[s], wrap_add(step, g2.ddx[s])) << "edge " << k << " slot " << s;
        }
      }
    }
}

TEST(TriangleSetup, VertexColourSetupMatchesTheGeneralOne) {
  auto vertex = [](int32_t x, int32_t y, int32_t z, int32_t r, int32_t g, int32_t b) {
    Vertex v = V(x, y, {}, z);
    SetVaryings(v, {r, g, b});
    return v;
  };
  const int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  struct Case {
    const char* what;
    Vertex v[3];
  };
  const Case cases[] = {
      {"small", {vertex(5, 3, 0x40000000, 0, kOne, kOne / 2), vertex(70, 40, 0x3000, kOne, 0, 7),
                 vertex(-20, 90, 0x7fff0000, 3, 9, kOne)}},
      {"wrapping values", {vertex(-300, -17, kMin, kMax, kMin, -1), vertex(4000, 2000, kMax, kMin, kMax, 1),
                           vertex(100, 3999, -5, 123456789, -987654321, kMin)}},
      {"flat top", {vertex(0, 32, 1, 2, 3, 4), vertex(160, 32, 5, 6, 7, 8), vertex(80, 200, 9, 10, 11, 12)}},
      {"flat bottom", {vertex(80, 0, 1, 2, 3, 4), vertex(160, 150, kMax, 6, 7, 8), vertex(0, 150, 9, 10, kMin, 12)}},
      {"no sample row", {vertex(0, 1, 1, 2, 3, 4), vertex(90, 5, 5, 6, 7, 8), vertex(40, 15, 9, 10, 11, 12)}},
      {"far outside", {vertex(-(1 << 26), -(1 << 25), 3, kMax, 5, 6), vertex(1 << 26, 1 << 24, kMin, 8, 9, 10),
                       vertex(77, (1 << 26) - 1, 11, 12, kMax, kMin)}},
      {"too tall", {vertex(0, -(1 << 30), 1, 2, 3, 4), vertex(50, 1 << 30, 5, 6, 7, 8), vertex(-50, 0, 9, 10, 11, 12)}},
  };
  for (const Case& k : cases) {
    ExpectColourSetupMatchesGeneral<kC>(k.v, k.what);
    ExpectColourSetupMatchesGeneral<kC | kZ>(k.v, k.what);
    ExpectColourSetupMatchesGeneral<kC | kZ, int64_t>(k.v, std::string(k.what) + " (64 bits)");
  }
  std::mt19937 rng(32);
  auto any = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  for (int n = 0; n < 200; ++n) {
    const int32_t range = n % 2 ? 4000 : 1 << 27;
    Vertex v[3];
    for (Vertex& p : v) p = vertex(any(-range, range), any(-range, range), any(kMin, kMax), any(kMin, kMax),
                                   any(kMin, kMax), any(kMin, kMax));
    ExpectColourSetupMatchesGeneral<kC | kZ>(v, "random " + std::to_string(n));
    ExpectColourSetupMatchesGeneral<kC | kZ, int64_t>(v, "random " + std::to_string(n) + " (64 bits)");
    if (HasFailure()) return;
  }
}

// With the span fillers on, a triangle whose doubled area equals the threshold
// takes the span path; a threshold one above the area keeps the inline path.
TEST(TriangleSpanPath, ThresholdChoosesThePath) {
  const Vertex a = V(0, 0, {}, 0x10000000), b = V(0, 160, {}, 0x10000000), c = V(160, 0, {}, 0x40000000);
  const int32_t area = 160 * 160;
  Canvas inlineOnly(12, 12);
  DrawVariant(kZ, inlineOnly, a, b, c);
  for (int threshold : {area, area + 1, 0}) {
    Canvas cv(12, 12);
    cv.useSpanFillers = true;
    cv.spanAreaThreshold = threshold;
    DrawVariant(kZ, cv, a, b, c);
    // Same coverage either way; the depths of the rows' rests tell the paths apart.
    EXPECT_EQ(cv.colour, inlineOnly.colour) << threshold;
    if (threshold > area)
      EXPECT_EQ(cv.depth, inlineOnly.depth);
    else
      EXPECT_NE(cv.depth, inlineOnly.depth);
  }
}

// With w = 1.0 everywhere the span path's slots hold the inline values, so
// both paths cover the same pixels and shade them alike (the span fillers
// step in blocks, so a channel may differ by one).
TEST(TriangleSpanPath, ConstantWMatchesTheInlinePath) {
  std::mt19937 rng(31);
  auto any = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  for (int variant : {4, 5, 12, 13}) {
    for (int n = 0; n < 20; ++n) {
      Vertex p[3];
      for (Vertex& v : p) {
        v = V(any(-100, 700), any(-100, 600), {}, any(0, 0x3fffffff));
        const int first = (variant & 8) ? 2 : 0;
        for (int k = 0; k < first + 3; ++k) v.varyings[k] = k < first ? any(0, kOne) : any(0, kOne);
      }
      const int64_t area = (int64_t(p[2].y) - p[0].y) * (int64_t(p[0].x) - p[1].x) -
                           (int64_t(p[0].y) - p[1].y) * (int64_t(p[2].x) - p[0].x);
      if (area < 0) std::swap(p[1], p[2]);
      Canvas inl(40, 34), span(40, 34);
      inl.texels = span.texels = {0xFFFF};
      span.useSpanFillers = true;
      DrawVariant(kPlain, inl, p[0], p[1], p[2]);
      DrawVariant(kPlain, span, p[0], p[1], p[2]);
      ASSERT_EQ(inl.colour, span.colour) << "coverage";
      DrawVariant(variant, inl, p[0], p[1], p[2]);
      DrawVariant(variant, span, p[0], p[1], p[2]);
      for (size_t i = 0; i < inl.colour.size(); ++i) {
        const int a = inl.colour[i], b = span.colour[i];
        EXPECT_LE(std::abs((a >> 11) - (b >> 11)), 1) << i;
        EXPECT_LE(std::abs(((a >> 5) & 63) - ((b >> 5) & 63)), 1) << i;
        EXPECT_LE(std::abs((a & 31) - (b & 31)), 1) << i;
      }
    }
  }
}

// The texel multiply of TC and TCZ for every texel, with colours in and far
// outside 0..1.0, against the rule as written: (r * R5 * 8) >> 19,
// (g * G6 * 4) >> 18 and (b * B5 * 8) >> 19 on unsigned 32-bit products, the
// terms added at bits 11, 5 and 0 and cut to 16 bits.
TEST(TexelMultiply, EveryTexelMatchesTheRule) {
  const uint32_t colours[] = {0,          1,          0x7FFF,     0x8000,     0xFFFF,     0x10000,
                              0x10001,    0x13000,    0x1FFFF,    0x20000,    0x12345678, 0x7FFFFFFF,
                              0x80000000, 0xFFFF0000, 0xFFFFFFFF, 0xFEDCBA98, 0x00ABCDEF};
  constexpr size_t n = sizeof(colours) / sizeof(colours[0]);
  for (uint32_t t = 0; t < 0x10000; ++t) {
    for (size_t i = 0; i < n; ++i) {
      const uint32_t r = colours[i], g = colours[(i + 5) % n], b = colours[(i + 11) % n];
      const uint32_t red = (r * ((t >> 11) * 8)) >> 19, green = (g * (((t >> 5) & 63) * 4)) >> 18,
                     blue = (b * ((t & 31) * 8)) >> 19;
      const uint16_t want = static_cast<uint16_t>(red * 2048 + green * 32 + blue);
      ASSERT_EQ(swr::shade::ModulatedTexel(t, r, g, b), want) << "texel " << t << " colour " << i;
    }
  }
}

}  // namespace
