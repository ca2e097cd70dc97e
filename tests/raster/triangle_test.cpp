// Triangle routines of the sixteen shader variants against a per-pixel
// reference (edge functions for coverage, the plane of each slot anchored at
// the left edge for the values), plus the worked examples and edge cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/raster_test_util.h"
#include "render/raster/TriangleRaster.h"

namespace {

using rastertest::Canvas;
using rastertest::DrawPrepared;
using rastertest::DrawVariant;
using rastertest::Vertex;

// ---------------------------------------------------------------------------
// Reference renderer: no edge walking, no shared code with the routines.

struct RefSlots {
  int count = 0;
  // Change of each slot per whole pixel step to the right (ddx) or downward (ddy), stored as
  // wrapping 32-bit values.
  uint32_t ddx[9] = {};
  uint32_t ddy[9] = {};
};

// Varyings follow the variant bits: 8 adds u and v, 4 adds three colours, 2 adds one light value.
// Variant 14 (T, C and L) therefore has 6.
int VaryingCount(int variant) {
  return ((variant & 8) ? 2 : 0) + ((variant & 4) ? 3 : 0) + ((variant & 2) ? 1 : 0);
}

// Division rounding towards minus infinity, where / truncates towards zero. FloorDiv64(-1, 16)
// first gives q = 0; the remainder is nonzero and the signs differ, so the result is -1. d must
// not be zero.
int64_t FloorDiv64(int64_t n, int64_t d) {
  int64_t q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return q;
}

// Inline-path slot s of a vertex: 0 = z, 1 + k = varying k.
int32_t SlotOf(const Vertex& v, int s) { return s == 0 ? v.z : v.varyings[s - 1]; }

// Slot 0 counts only with bit 1 (depth). A varying slot counts while its index is within
// VaryingCount, so variant 2 uses only slot 1, the light.
bool SlotUsed(int variant, int s) { return s == 0 ? (variant & 1) != 0 : s <= VaryingCount(variant); }

// Reads val in slot order. u and v sit at slots 1 and 2 only when T is set. The colours start at
// slot 3 with T and at slot 1 without it, and the light follows them. *write is false only when a
// keyed texel is hit.
uint16_t RefColour(int variant, const Canvas& cv, const uint32_t* val, bool* write) {
  const bool T = variant & 8, C = variant & 4, L = variant & 2;
  uint32_t u = val[1], v = val[2];
  const int base = T ? 3 : 1;
  uint32_t r = val[base], g = val[base + 1], b = val[base + 2];
  uint32_t light = val[(T ? 2 : 0) + (C ? 3 : 0) + 1];
  // The light's integer part, clamped to 0..255: a light of 0x00804000 gives e = 128, and any
  // negative light gives 0.
  int32_t e = static_cast<int32_t>(light) >> 16;
  if (e < 0) e = 0;
  if (e > 255) e = 255;
  const uint32_t ue = static_cast<uint32_t>(e);
  *write = true;
  uint32_t t = 0;
  if (T) {
    // Only the low 16 bits of u and v address the texture, so coordinates repeat every whole unit,
    // and rows are counted back from the last row. With a width of 7, u = 0x8000 gives column 6 *
    // 0x8000 >> 16 = 3.
    uint32_t col = (static_cast<uint32_t>(cv.texWidth - 1) * (u & 0xFFFF)) >> 16;
    uint32_t row = static_cast<uint32_t>(cv.texHeight - 1) -
                   ((static_cast<uint32_t>(cv.texHeight - 1) * (v & 0xFFFF)) >> 16);
    t = cv.texels[row * cv.texWidth + col];
    // Returns before any colour is computed. By the time RefDraw calls this, it has already
    // written depth.
    if (cv.keyEnabled && t == cv.key) {
      *write = false;
      return 0;
    }
  }
  uint32_t R, G, B;
  if (T && C) {
    // Unpacks the 5-6-5 texel to an 8-bit scale: 0..248 for red, 0..252 for green, 0..248 for
    // blue.
    uint32_t tr = (t >> 11) * 8, tg = ((t >> 5) & 63) * 4, tb = (t & 31) * 8;
    if (L) {
      // Colour 1.0 (0x10000) times red 248 gives 248 after >> 16. With light 255, that becomes 255
      // * 248 >> 11 = 30, a 5-bit value. Green shifts one bit less so it fills 6 bits.
      R = (ue * ((r * tr) >> 16)) >> 11;
      G = (ue * ((g * tg) >> 16)) >> 10;
      B = (ue * ((b * tb) >> 16)) >> 11;
    } else {
      // Without light, the shifts fold in the reduction to 5 and 6 bits: 0x10000 * 248 >> 19 = 31.
      R = (r * tr) >> 19;
      G = (g * tg) >> 18;
      B = (b * tb) >> 19;
    }
  } else if (T) {
    return static_cast<uint16_t>(t);  // T, TZ, TL, TLZ: the texel unscaled
  } else if (C && L) {
    R = (ue * ((r * 255) >> 16)) >> 11;
    G = (ue * ((g * 255) >> 16)) >> 10;
    B = (ue * ((b * 255) >> 16)) >> 11;
  } else if (C) {
    R = (r * 255) >> 19;
    G = (g * 255) >> 18;
    B = (b * 255) >> 19;
  } else if (L) {
    // Grey from the light alone: ue = 255 gives 65025 >> 11 = 31 for red and blue, and 65025 >> 10
    // = 63 for green.
    R = B = (255 * ue) >> 11;
    G = (255 * ue) >> 10;
  } else {
    return 0xFFFF;
  }
  // The components are not masked. A colour beyond the 5- or 6-bit range, as the wide scenes
  // produce, carries into the neighbouring field, and the routines' output is compared against
  // exactly this packing.
  return static_cast<uint16_t>(R * 2048 + G * 32 + B);
}

// Tests every pixel of the clip against the three edge functions. Each slot's value comes from the
// plane anchored where an edge walk would start that row, so the result matches the routines bit
// for bit, including wrap-around.
void RefDraw(int variant, Canvas& cv, const Vertex& v0, const Vertex& v1, const Vertex& v2) {
  const Vertex* p[3] = {&v0, &v1, &v2};
  // The bounding box in 28.4 units. The >> 4 shifts floor to whole pixels, even for negative
  // coordinates.
  int64_t xmin = v0.x, xmax = v0.x, ymin = v0.y, ymax = v0.y;
  for (const Vertex* q : p) {
    xmin = std::min<int64_t>(xmin, q->x), xmax = std::max<int64_t>(xmax, q->x);
    ymin = std::min<int64_t>(ymin, q->y), ymax = std::max<int64_t>(ymax, q->y);
  }
  // The clip is half-open, so a box starting at clipX1 or ending left of clipX0 lies outside it.
  if ((xmin >> 4) >= cv.clipX1 || (ymin >> 4) >= cv.clipY1 || (xmax >> 4) < cv.clipX0 ||
      (ymax >> 4) < cv.clipY0)
    return;
  const int64_t x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
  // Twice the signed area, which is positive for the drawing order the tests set up. Reversed and
  // degenerate triangles, and any with an area up to 15, draw nothing.
  const int64_t area = (y2 - y0) * (x0 - x1) - (y0 - y1) * (x2 - x0);
  if (area <= 15) return;
  // About 2^32 / area: fixed_recip24 while the area fits 32 bits, beyond
  // that the quotient itself (0, 1 or 2).
  const int64_t negR = area <= INT32_MAX ? -static_cast<int64_t>(fixed_recip24(static_cast<int32_t>(area)))
                                         : -((int64_t{1} << 32) / area);

  RefSlots sl;
  for (int s = 0; s < 9; ++s) {
    if (!SlotUsed(variant, s)) continue;
    const int64_t a0 = SlotOf(v0, s), a1 = SlotOf(v1, s), a2 = SlotOf(v2, s);
    // Numerators of the plane's gradient. The slot changes by -dx / area per 28.4 unit, which is
    // -16 * dx / area per pixel; grad computes this as dx * negR >> 28.
    const int64_t dx = (a2 - a0) * (y0 - y1) - (a0 - a1) * (y2 - y0);
    const int64_t dy = (a0 - a1) * (x2 - x0) - (a2 - a0) * (x0 - x1);
    auto grad = [&](int64_t n) {
      // The product can exceed 64 bits. Only its low 64 bits are kept, shifted arithmetically and
      // cut to 32 bits, so large gradients wrap.
      const __int128 prod = static_cast<__int128>(n) * negR;
      const int64_t low = static_cast<int64_t>(static_cast<uint64_t>(prod));
      return static_cast<uint32_t>(low >> 28);
    };
    sl.ddx[s] = grad(dx);
    sl.ddy[s] = grad(dy);
  }

  for (int row = cv.clipY0; row < cv.clipY1; ++row) {
    // Interlace: with rowOffset 1 and rowMask 1, row 3 gives (3 + 1) & 1 = 0 and is drawn, while
    // row 2 is skipped. A mask of 0 draws every row.
    if (((row + cv.rowOffset) & cv.rowMask) != 0) continue;
    for (int col = cv.clipX0; col < cv.clipX1; ++col) {
      // The sample point is the pixel's top-left corner in 28.4 units, not its centre.
      const int64_t px = 16 * col, py = 16 * row;
      bool inside = true;
      const Vertex* anchor = nullptr;
      const Vertex* anchorEnd = nullptr;
      for (int i = 0; i < 3 && inside; ++i) {
        const Vertex& a = *p[i];
        const Vertex& b = *p[(i + 1) % 3];
        const int64_t ex = int64_t(b.x) - a.x, ey = int64_t(b.y) - a.y;
        // Positive on the inner side of edge a to b when the area is positive; zero puts the
        // sample on the edge itself.
        const int64_t e = ey * (px - a.x) - ex * (py - a.y);
        // A sample lying on an edge counts only if the edge runs downward, or is horizontal and
        // runs left. A sample shared by two triangles therefore belongs to one of them.
        const bool leftOrTop = ey > 0 || (ey == 0 && ex < 0);
        inside = e > 0 || (e == 0 && leftOrTop);
        // A left edge whose rows hold this one anchors the values.
        if (ey > 0 && FloorDiv64(a.y + 15, 16) <= row && row < FloorDiv64(b.y + 15, 16))
          anchor = &a, anchorEnd = &b;
      }
      if (!inside) continue;
      // Every covered pixel must lie in the row span of some downward edge, or the test fails
      // here. When two edges qualify, the later one in vertex order is the anchor.
      ASSERT_NE(anchor, nullptr);
      const int64_t ax = anchor->x, ay = anchor->y;
      const int64_t dx = int64_t(anchorEnd->x) - ax, dy = int64_t(anchorEnd->y) - ay;
      // The first row at or below the anchor corner, ceil(ay / 16): for ay = 40, ys = 3, which
      // lies 8 subpixels below the corner.
      const int64_t ys = FloorDiv64(ay + 15, 16);
      // The first column at or right of the edge on row ys, that is, the ceiling of the edge's x
      // there divided by 16, written as minus the floor of the negated quotient.
      const int64_t xs = -FloorDiv64(-(ax * dy + dx * (16 * ys - ay)), 16 * dy);
      uint32_t val[9] = {};
      for (int s = 0; s < 9; ++s) {
        if (!SlotUsed(variant, s)) continue;
        // Prestep from the anchor to (16 * xs, 16 * ys) in 1/16 pixels. The arithmetic >> 4 scales
        // it back to pixel steps, so an offset of 8 adds half of ddy. Whole steps then reach (col,
        // row).
        const uint32_t prex = sl.ddx[s] * static_cast<uint32_t>(16 * xs - ax);
        const uint32_t prey = sl.ddy[s] * static_cast<uint32_t>(16 * ys - ay);
        val[s] = static_cast<uint32_t>(SlotOf(*anchor, s)) +
                 static_cast<uint32_t>(static_cast<int32_t>(prex) >> 4) +
                 static_cast<uint32_t>(static_cast<int32_t>(prey) >> 4) +
                 static_cast<uint32_t>(row - ys) * sl.ddy[s] + static_cast<uint32_t>(col - xs) * sl.ddx[s];
      }
      const size_t i = static_cast<size_t>(row) * cv.pitch + col;
      if (variant & 1) {
        // Depth compares only the upper 16 bits of z. A pixel passes when the stored value is at
        // least d, so equal depths also pass and overwrite.
        const uint32_t d = val[0] >> 16;
        if (cv.depth[i] < d) continue;
        cv.depth[i] = static_cast<uint16_t>(d);
      }
      bool write = false;
      const uint16_t c = RefColour(variant, cv, val, &write);
      // Depth was already written above, even when a keyed texel leaves the colour unchanged.
      if (write) cv.colour[i] = c;
    }
  }
}

// ---------------------------------------------------------------------------

struct RandomScene {
  // Every random number in a scene comes from this seeded generator, so a seed reproduces the same
  // triangles.
  std::mt19937 rng;
  explicit RandomScene(uint32_t seed) : rng(seed) {}
  // The range includes both lo and hi.
  int32_t Range(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

  Vertex MakeVertex(const Canvas& cv) {
    Vertex v;
    // Positions are in 28.4 units and reach 24 pixels past each side of the canvas, so many
    // triangles cross the clip. The upper 16 bits of z span the depths MakeCanvas stores, so the
    // depth test both passes and fails.
    v.x = Range(-24 * 16, (cv.width + 24) * 16);
    v.y = Range(-24 * 16, (cv.height + 24) * 16);
    v.z = Range(0, 0x3fffffff);
    // 1.0 in 16.16.
    v.w = 0x10000;
    return v;
  }
  bool white = false;  // every colour exactly 1.0 (the 2D layer's usual polygon)
  bool wide = false;   // colours far outside 0..1.0, whose products with 255 wrap
  // Fills the varyings in slot order (u and v, then three colours, then light), as SlotOf and
  // RefColour read them.
  void FillVaryings(int variant, Vertex& v) {
    int k = 0;
    if (variant & 8) {
      v.varyings[k++] = Range(-3 * 65536, 3 * 65536);
      v.varyings[k++] = Range(-3 * 65536, 3 * 65536);
    }
    if (variant & 4)
      for (int c = 0; c < 3; ++c)  // up to a little above 1.0, or wide
        v.varyings[k++] = white ? 0x10000 : wide ? Range(-300 * 65536, 300 * 65536) : Range(0, 0x13000);
    // The light ranges from -20 to 300 whole units, so RefColour's clamp is reached on both sides.
    if (variant & 2) v.varyings[k++] = Range(-20 * 65536, 300 * 65536);
  }
};

// Depths lie in 0x1000..0x3fff and colours are random, so failed depth tests and stray writes both
// show up. The same arguments give identical canvases.
Canvas MakeCanvas(uint32_t seed, int texWidth = 7, int texHeight = 5) {
  Canvas cv(48, 40);
  std::mt19937 rng(seed);
  for (auto& d : cv.depth) d = static_cast<uint16_t>(rng() & 0x3fff) | 0x1000;
  for (auto& c : cv.colour) c = static_cast<uint16_t>(rng());
  cv.SetTexture(texWidth, texHeight, seed);
  return cv;
}

class AllVariants : public ::testing::TestWithParam<int> {};

TEST_P(AllVariants, MatchesPerPixelReference) {
  const int variant = GetParam();
  struct ClipCase {
    int x0, y0, x1, y1, rowOffset, rowMask;
  };
  // The full canvas, an inset clip, and the full canvas with only odd rows drawn.
  const ClipCase clips[] = {{0, 0, 48, 40, 0, 0}, {5, 3, 41, 33, 0, 0}, {0, 0, 48, 40, 1, 1}};
  // Power-of-two texture widths take their own texel addressing.
  const int textures[][2] = {{7, 5}, {8, 5}, {32, 3}, {1, 4}};
  for (const auto& tex : textures) {
    for (const ClipCase& clip : clips) {
      for (uint32_t seed = 1; seed <= 12; ++seed) {
        Canvas impl = MakeCanvas(seed, tex[0], tex[1]), ref = MakeCanvas(seed, tex[0], tex[1]);
        for (Canvas* cv : {&impl, &ref}) {
          cv->SetClip(clip.x0, clip.y0, clip.x1, clip.y1);
          cv->rowOffset = clip.rowOffset;
          cv->rowMask = clip.rowMask;
          // The colour key is on unless the seed is a multiple of 3.
          cv->keyEnabled = seed % 3 != 0;
        }
        // The scene seed includes the variant, so each variant sees different triangles.
        RandomScene scene(seed * 7919 + variant);
        scene.white = seed % 4 == 0;
        scene.wide = seed % 6 == 5;
        for (int n = 0; n < 24; ++n) {
          Vertex a = scene.MakeVertex(impl), b = scene.MakeVertex(impl), c = scene.MakeVertex(impl);
          scene.FillVaryings(variant, a);
          scene.FillVaryings(variant, b);
          scene.FillVaryings(variant, c);
          // Most triangles in drawing order; every fourth reversed (drawn by neither).
          const int64_t area =
              (int64_t(c.y) - a.y) * (int64_t(a.x) - b.x) - (int64_t(a.y) - b.y) * (int64_t(c.x) - a.x);
          // Makes the area positive for each n not congruent to 3 mod 4, and negative for the
          // rest. A zero area is swapped only on those fourth triangles and stays zero.
          if ((area < 0) != (n % 4 == 3)) std::swap(b, c);
          // Both canvases get the same triangles in the same order, so overlaps and depth tests
          // resolve alike.
          DrawVariant(variant, impl, a, b, c);
          RefDraw(variant, ref, a, b, c);
        }
        // Whole buffers are compared, so a write outside any triangle also fails.
        ASSERT_EQ(impl.colour, ref.colour) << "variant " << variant << " seed " << seed << " clip " << clip.x0
                                           << "," << clip.y0 << " texture " << tex[0] << "x" << tex[1];
        ASSERT_EQ(impl.depth, ref.depth) << "variant " << variant << " seed " << seed;
      }
    }
  }
}

// Small triangles (areas near the limit, slivers) stress the set-up rounding.
TEST_P(AllVariants, MatchesReferenceOnSmallAndThinTriangles) {
  const int variant = GetParam();
  Canvas impl = MakeCanvas(99), ref = MakeCanvas(99);
  RandomScene scene(4242 + variant);
  for (int n = 0; n < 400; ++n) {
    Vertex a = scene.MakeVertex(impl);
    // a stays inside the canvas. b is spread mostly across from it and c mostly downward, by up to
    // 40 or 600 subpixels on alternate triangles, giving tiny triangles and slivers.
    a.x = scene.Range(0, 47 * 16);
    a.y = scene.Range(0, 39 * 16);
    Vertex b = a, c = a;
    const int spread = n % 2 ? 40 : 600;
    b.x += scene.Range(-spread, spread), b.y += scene.Range(-spread / 8, spread / 8);
    c.x += scene.Range(-spread / 8, spread / 8), c.y += scene.Range(-spread, spread);
    // b and c started as copies of a, so they get depths of their own here.
    b.z = scene.Range(0, 0x3fffffff), c.z = scene.Range(0, 0x3fffffff);
    scene.FillVaryings(variant, a);
    scene.FillVaryings(variant, b);
    scene.FillVaryings(variant, c);
    const int64_t area =
        (int64_t(c.y) - a.y) * (int64_t(a.x) - b.x) - (int64_t(a.y) - b.y) * (int64_t(c.x) - a.x);
    // Puts every triangle with a nonzero area into drawing order.
    if (area < 0) std::swap(b, c);
    DrawVariant(variant, impl, a, b, c);
    RefDraw(variant, ref, a, b, c);
  }
  EXPECT_EQ(impl.colour, ref.colour);
  EXPECT_EQ(impl.depth, ref.depth);
}

// Corners on and just inside the clip's outermost columns, and triangles from
// a few rows to taller than a batch of rows, where the row walk may leave
// out the column clip and the batch checks; last, a clip whose bottom lies
// above its top, which draws nothing.
TEST_P(AllVariants, MatchesReferenceWithCornersOnTheClipColumns) {
  const int variant = GetParam();
  for (uint32_t seed = 1; seed <= 7; ++seed) {
    // A taller canvas, so triangles can span more rows than a batch.
    Canvas impl(48, 96), ref(48, 96);
    for (Canvas* cv : {&impl, &ref}) {
      std::mt19937 rng(seed);
      for (auto& d : cv->depth) d = static_cast<uint16_t>(rng() & 0x3fff) | 0x1000;
      for (auto& c : cv->colour) c = static_cast<uint16_t>(rng());
      cv->SetTexture(7, 5, seed);
      // Columns 5..41. Seed 7 sets rows 50..20, a clip with no rows.
      cv->SetClip(5, seed == 7 ? 50 : 3, 41, seed == 7 ? 20 : 93);
    }
    RandomScene scene(seed * 131 + variant);
    // 28.4 x positions one subpixel left of each clip column bound, on it, and just inside it.
    const int32_t columns[] = {5 * 16 - 1,  5 * 16,  5 * 16 + 1,  5 * 16 + 15, 41 * 16 - 16,
                               41 * 16 - 1, 41 * 16, 41 * 16 + 1, 41 * 16 + 15};
    for (int n = 0; n < 60; ++n) {
      Vertex v[3];
      const int32_t top = scene.Range(-2 * 16, 60 * 16), height = scene.Range(16, 70 * 16);
      for (Vertex& c : v) {
        c = scene.MakeVertex(impl);
        // About one corner in three sits on a listed column; the rest lie anywhere between the
        // clip columns.
        c.x = scene.Range(0, 2) == 0 ? columns[scene.Range(0, 8)] : scene.Range(5 * 16, 41 * 16 - 1);
        c.y = top + scene.Range(0, height);
        scene.FillVaryings(variant, c);
      }
      const int64_t area = (int64_t(v[2].y) - v[0].y) * (int64_t(v[0].x) - v[1].x) -
                           (int64_t(v[0].y) - v[1].y) * (int64_t(v[2].x) - v[0].x);
      if (area < 0) std::swap(v[1], v[2]);
      DrawVariant(variant, impl, v[0], v[1], v[2]);
      RefDraw(variant, ref, v[0], v[1], v[2]);
    }
    ASSERT_EQ(impl.colour, ref.colour) << "variant " << variant << " seed " << seed;
    ASSERT_EQ(impl.depth, ref.depth) << "variant " << variant << " seed " << seed;
  }
}

// Triangles inside the clip's columns whose tallest edge spans a few rows
// less to a few more than the vertex-colour walk records at once, every row
// holding pixels, in both orders of the middle corner.
TEST_P(AllVariants, MatchesReferenceAroundABatchOfRows) {
  const int variant = GetParam();
  constexpr int kBatch = swr::tri::kColourRuns;
  RandomScene scene(4711 + variant);
  for (int rows = kBatch - 4; rows <= kBatch + 4; ++rows)
    for (int32_t middleX : {3 * 16, 44 * 16})
      for (int32_t offset : {0, 5, 15}) {
        // Fresh canvases for each configuration, so each assertion covers exactly one triangle.
        Canvas impl(48, kBatch + 32), ref(48, kBatch + 32);
        for (Canvas* cv : {&impl, &ref}) cv->SetTexture(7, 5, 3);
        Vertex v[3];
        // The top and bottom corners lie near column 24 and the middle corner at column 3 or 44,
        // which puts the long edge on the right or on the left.
        const int32_t x[3] = {24 * 16 + 7, middleX, 25 * 16 + 3};
        // Corners land on whole rows plus 0, 5 or 15 subpixels, and the long edge spans rows rows.
        const int32_t y[3] = {16 + offset, (1 + rows / 2) * 16 + offset, (1 + rows) * 16 + offset};
        for (int i = 0; i < 3; ++i) {
          v[i] = scene.MakeVertex(impl);
          v[i].x = x[i], v[i].y = y[i];
          scene.FillVaryings(variant, v[i]);
        }
        const int64_t area = (int64_t(v[2].y) - v[0].y) * (int64_t(v[0].x) - v[1].x) -
                             (int64_t(v[0].y) - v[1].y) * (int64_t(v[2].x) - v[0].x);
        if (area < 0) std::swap(v[1], v[2]);
        DrawVariant(variant, impl, v[0], v[1], v[2]);
        RefDraw(variant, ref, v[0], v[1], v[2]);
        ASSERT_EQ(impl.colour, ref.colour) << rows << " rows, middle at " << middleX << ", offset " << offset;
        ASSERT_EQ(impl.depth, ref.depth) << rows << " rows, middle at " << middleX << ", offset " << offset;
      }
}

// Corners inside the canvas and one or two far to the side, where the
// doubled area and the edges' set-up no longer fit 32 bits: every covered
// pixel is drawn, with the values the reference gives.
TEST_P(AllVariants, MatchesReferenceWithACornerFarToTheSide) {
  const int variant = GetParam();
  struct FarCorner {
    int32_t x;            // 28.4 column (within 16 either way), mirrored for the other side
    int32_t yLow, yHigh;  // 28.4 rows
    bool opposite;        // a second corner as far on the other side
  };
  // Column 4094 in 28.4 units.
  constexpr int32_t kNearEdge = (4096 - 2) * 16;  // inside the 32-bit set-up's columns
  const FarCorner corners[] = {
      {200000, -30 * 16, 70 * 16, false},         {3200000, -30 * 16, 70 * 16, false},
      {80000000, -30 * 16, 70 * 16, false},       {2000000000, -30 * 16, 70 * 16, false},
      {INT32_MAX - 16, -30 * 16, 70 * 16, false},  // the column's bound check must not overflow
      {kNearEdge, -4000 * 16, -2500 * 16, false},  // near columns, but thousands of rows tall
      {2000000000, 10 * 16, 30 * 16, true},        // an edge 4e9 wide
  };
  for (const FarCorner& far : corners)
    for (int32_t side : {1, -1})
      for (uint32_t seed = 1; seed <= 4; ++seed) {
        Canvas impl = MakeCanvas(seed), ref = MakeCanvas(seed);
        // Odd seeds clip to the full width, even seeds to columns 5..41.
        for (Canvas* cv : {&impl, &ref}) cv->SetClip(seed % 2 ? 0 : 5, 0, seed % 2 ? 48 : 41, 40);
        RandomScene scene(seed * 31 + variant);
        for (int n = 0; n < 6; ++n) {
          Vertex v[3];
          for (Vertex& c : v) {
            c = scene.MakeVertex(impl);
            scene.FillVaryings(variant, c);
          }
          // The far corner is jittered by up to one pixel. With far.x = INT32_MAX - 16, the sum
          // still fits in int32.
          v[2].x = side * far.x + scene.Range(-16, 16);
          v[2].y = scene.Range(far.yLow, far.yHigh);
          if (far.opposite) {
            // A second far corner mirrored to the other side, making an edge about twice far.x
            // wide.
            v[1].x = -side * far.x + scene.Range(-16, 16);
            v[1].y = scene.Range(far.yLow, far.yHigh);
          }
          const int64_t area = (int64_t(v[2].y) - v[0].y) * (int64_t(v[0].x) - v[1].x) -
                               (int64_t(v[0].y) - v[1].y) * (int64_t(v[2].x) - v[0].x);
          if (area < 0) std::swap(v[1], v[2]);
          DrawVariant(variant, impl, v[0], v[1], v[2]);
          RefDraw(variant, ref, v[0], v[1], v[2]);
        }
        const std::string where = "corner at " + std::to_string(side * far.x) +
                                  (far.opposite ? " and " + std::to_string(-side * far.x) : "") + ", seed " +
                                  std::to_string(seed);
        ASSERT_EQ(impl.colour, ref.colour) << where;
        ASSERT_EQ(impl.depth, ref.depth) << where;
      }
}

// Triangles drawn one after another through a prepared sink draw exactly what
// DrawTriangle draws, with the texture sizes that sample and one that does not.
TEST_P(AllVariants, PreparedTrianglesDrawWhatDrawTriangleDraws) {
  const int variant = GetParam();
  const int textures[][2] = {{7, 5}, {8, 4}, {0, 5}};
  for (const auto& tex : textures) {
    // Both canvases start with the 8x5 texture. Only the sizes are changed afterwards, so the
    // texels stay those set up for 8x5.
    Canvas one = MakeCanvas(31, 8, 5), prepared = MakeCanvas(31, 8, 5);
    for (Canvas* cv : {&one, &prepared}) cv->texWidth = tex[0], cv->texHeight = tex[1];
    RandomScene scene(777 + variant);
    std::vector<Vertex> corners;
    for (int n = 0; n < 3 * 30; ++n) {
      corners.push_back(scene.MakeVertex(one));
      scene.FillVaryings(variant, corners.back());
    }
    for (size_t k = 0; k < corners.size(); k += 3) {
      const Vertex &a = corners[k], &b = corners[k + 1], &c = corners[k + 2];
      const int64_t area =
          (int64_t(c.y) - a.y) * (int64_t(a.x) - b.x) - (int64_t(a.y) - b.y) * (int64_t(c.x) - a.x);
      // Puts every triangle into drawing order before either draw.
      if (area < 0) std::swap(corners[k + 1], corners[k + 2]);
    }
    for (size_t k = 0; k < corners.size(); k += 3)
      DrawVariant(variant, one, corners[k], corners[k + 1], corners[k + 2]);
    // Draws the whole list of corners, three per triangle, through a prepared sink.
    DrawPrepared(variant, prepared, corners);
    EXPECT_EQ(prepared.colour, one.colour) << "texture " << tex[0] << "x" << tex[1];
    EXPECT_EQ(prepared.depth, one.depth) << "texture " << tex[0] << "x" << tex[1];
    if (tex[0] > 0) {
      // A fresh MakeCanvas with the same arguments is the starting state. With a sampling texture
      // the triangles must change it, so equal results cannot come from both paths drawing
      // nothing.
      EXPECT_NE(one.colour, MakeCanvas(31, 8, 5).colour) << "something is drawn";
    }
  }
}

// With no routine set, a prepared sink draws nothing, as DrawTriangle does.
TEST(PreparedTriangles, NoRoutineDrawsNothing) {
  Canvas cv = MakeCanvas(5);
  const Canvas before = cv;
  // Variant -1 selects no routine.
  DrawPrepared(-1, cv, {rastertest::V(0, 0), rastertest::V(8 * 16, 30 * 16), rastertest::V(40 * 16, 8 * 16)});
  EXPECT_EQ(cv.colour, before.colour);
  EXPECT_EQ(cv.depth, before.depth);
}

std::string VariantName(const ::testing::TestParamInfo<int>& info) {
  // Indexed by the variant bits 8 = T, 4 = C, 2 = L and 1 = Z, so variant 13 is named TCZ.
  static const char* const names[16] = {"Plain", "Z",  "L",  "LZ",  "C",  "CZ",  "CL",  "CLZ",
                                        "T",     "TZ", "TL", "TLZ", "TC", "TCZ", "TCL", "TCLZ"};
  return names[info.param];
}

// Runs each AllVariants test for variants 0 through 15, named by VariantName.
INSTANTIATE_TEST_SUITE_P(Raster, AllVariants, ::testing::Range(0, 16), VariantName);

}  // namespace
