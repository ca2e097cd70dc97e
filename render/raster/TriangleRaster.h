// The triangle routine shared by all sixteen shader variants. Each variant is
// its own instance (V = 8T + 4C + 2L + Z), so the row loops hold no feature
// test. The parts, in the order a triangle meets them:
//  - Set-up: the slots a variant walks (Variant), their gradients over the
//    doubled area's reciprocal (SetupGradients), three exact edge walkers
//    with the top-left fill rule (SetupEdgeWalk, SetupEdge, StepEdge), the
//    corners sorted by row (SortByRow), the whole triangle's set-up for the
//    general walk (SetupTriangle) and for the vertex-colour walk
//    (SetupColourTriangle).
//  - General walk: the rows inside the clip (RowsInsideClip, WalkRows),
//    each handed to the variant's span filler or shaded inline with affine
//    stepping (ShadeRow); RasterizeOnPath runs set-up and walk.
//  - Run fill: the rows a vertex-colour walk recorded, filled four pixels a
//    step (FillColourRuns).
//  - Vertex-colour walk: the rows recorded as runs, clipped, or without a
//    test per row when the corners lie inside the clip's columns
//    (WalkColourRows, WalkColourHalves).
//  - Entry: bounds reject, sort, and the path by variant and area
//    (RasterizeTriangle).
// The loops over slots are unrolled by pragma (gcc and clang both read it):
// without the pragmas here and in the vertex processors, a 3D frame takes
// 196,000 more instructions (5.9% of the frame budget) and the textured
// scenes 3 to 6 more a pixel (the full-screen one 0.4).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/HostFeatures.h"
#if KORVEX_HOST_SSE2
#include <emmintrin.h>
#endif

#include "render/FixedMath.h"
#include "render/LineSpanShading.h"
#include "render/ShadeRules.h"
#include "render/raster/SpanFillers.h"
#include "render/raster/TriangleEdge.h"

namespace swr {

// What a triangle routine reads of the rasterizer and the render state.
struct TriangleTarget {
  uint16_t* colourBuffer;
  uint16_t* depthBuffer;
  int32_t pitch;
  int32_t clipX0, clipY0, clipX1, clipY1;
  int32_t rowOffset, rowMask;
  bool useSpanFillers;
  int32_t spanAreaThreshold;
  linespan::TexelSource texture;  // the bound texture, read by the textured variants
};

namespace tri {

// --------------------------------------------------------------------------
// Set-up: slots, gradients, edges, the order of the corners.

// Slots of variant V: every varying it carries (TL's light too) is walked.
template <unsigned V>
struct Variant : linespan::Features<V> {
  static constexpr bool kDepth = linespan::Features<V>::Z;
  static constexpr int kVaryings = 2 * Variant::T + 3 * Variant::C + Variant::L;
  // Texel times vertex colour, no light, no depth: inline rows with a loop of their own.
  static constexpr bool kModulatedLoop = Variant::T && Variant::C && !Variant::L && !kDepth;
  // The texel itself (the light of TL unused), with or without depth: the
  // same packed u and v in a loop of their own.
  static constexpr bool kTexelLoop = Variant::T && !Variant::C;
  // Inline rows that take their own instance for power-of-two texture widths.
  static constexpr bool kPow2Loop = kModulatedLoop || kTexelLoop;
  // Vertex colour alone, with or without depth: rows filled inside the walk.
  static constexpr bool kColourLoop = Variant::C && !Variant::T && !Variant::L;

  // Inline path: slot 0 = z, slot 1 + k = varying k.
  static constexpr bool InlineSlot(int s) { return s == 0 ? kDepth : s <= kVaryings; }
  // Span path: slot 0 = 1/w (any varying), 1 = z, 2 + k = varying k / w.
  static constexpr bool SpanSlot(int s) {
    return s == 0 ? kVaryings > 0 : (s == 1 ? kDepth : s - 2 < kVaryings);
  }
};

struct Corner {
  int32_t x, y;
};

template <unsigned V, bool Span>
constexpr bool UsesSlot(int s) {
  return Span ? Variant<V>::SpanSlot(s) : Variant<V>::InlineSlot(s);
}

// floor(n / d) and the remainder in [0, d), for d > 0 (exact, as floor_divmod),
// worked out in Wide: for a 32-bit n, int32_t or int64_t give the same (no
// quotient overflows with d > 0); which one takes fewer instructions depends
// on the caller. A 64-bit n gives the quotient's low 32 bits.
template <class Wide = int64_t, class Numerator = int32_t>
inline int32_t FloorDiv(Numerator n, int32_t d, int32_t* remainder) {
  Wide q = static_cast<Wide>(n) / d;
  Wide r = static_cast<Wide>(n) - q * d;
  if (r < 0) {
    q -= 1;
    r += d;
  }
  *remainder = static_cast<int32_t>(r);
  return static_cast<int32_t>(q);
}

// Corners of 28.4 columns in [-kNearColumns, kNearColumns) and a triangle
// less than kNearHeight high keep every product of the set-up inside 32 bits
// (the edge numerator x dy + (16 y - y0) dx + 16 dy - 1, 16 dx and the
// doubled area); a triangle reaching farther, such as one with a corner far
// to the side of the screen, takes the same set-up in 64 bits.
constexpr int32_t kNearColumns = 1 << 16, kNearHeight = 1 << 14;
static_assert(int64_t{kNearColumns} * kNearHeight + 15 * 2 * kNearColumns + 16 * kNearHeight < INT32_MAX &&
                  int64_t{2 * kNearColumns - 1} * (kNearHeight - 1) < INT32_MAX,
              "the near set-up fits 32 bits");

// Unsigned sums: a column within kNearColumns of INT32_MAX would overflow.
inline bool NearCorners(int32_t xmin, int32_t xmax, int32_t ytop, int32_t ybottom) {
  constexpr uint32_t kShift = kNearColumns;
  return ((static_cast<uint32_t>(xmin) + kShift) | (static_cast<uint32_t>(xmax) + kShift)) <
             2u * kNearColumns &&
         static_cast<uint32_t>(ybottom) - static_cast<uint32_t>(ytop) < static_cast<uint32_t>(kNearHeight);
}

// The doubled area of corners c (28.4), int32_t for near corners, int64_t
// for any other triangle the set-up accepts (edges at most 2^27 high).
template <class Area>
inline Area DoubledArea(const Corner (&c)[3]);
template <>
inline int32_t DoubledArea<int32_t>(const Corner (&c)[3]) {
  return wrap_sub(wrap_mul(wrap_sub(c[2].y, c[0].y), wrap_sub(c[0].x, c[1].x)),
                  wrap_mul(wrap_sub(c[0].y, c[1].y), wrap_sub(c[2].x, c[0].x)));
}
template <>
inline int64_t DoubledArea<int64_t>(const Corner (&c)[3]) {
  auto d = [](int32_t a, int32_t b) { return static_cast<uint64_t>(int64_t{a} - b); };
  return static_cast<int64_t>(d(c[2].y, c[0].y) * d(c[0].x, c[1].x) - d(c[0].y, c[1].y) * d(c[2].x, c[0].x));
}

// About 2^32 / area, for a doubled area of at least 16: fixed_recip24 while
// the area fits 32 bits, beyond that the quotient itself (2, 1 or 0).
inline int32_t AreaReciprocal(int64_t area) {
  if (area <= INT32_MAX) return fixed_recip24_inline(static_cast<int32_t>(area));
  return static_cast<int32_t>((int64_t{1} << 32) / area);
}

// Slot values of one vertex on the chosen path.
template <unsigned V, bool Span, int N, class Vtx>
inline void VertexSlots(const Vtx& p, int32_t (&q)[N]) {
  constexpr int kVaryings = Variant<V>::kVaryings;
  if constexpr (Span) {
    int32_t invW = 0;
    if constexpr (kVaryings > 0) {
      invW = fixed_recip(p.w);
      q[0] = invW;
    }
    if constexpr (Variant<V>::kDepth) q[1] = p.z;
#pragma GCC unroll 10
    for (int k = 0; k < kVaryings; ++k) q[2 + k] = fixed_mul(p.varyings[k], invW);
  } else {
    if constexpr (Variant<V>::kDepth) q[0] = p.z;
#pragma GCC unroll 10
    for (int k = 0; k < kVaryings; ++k) q[1 + k] = p.varyings[k];
  }
}

// Low 32 bits of ((D * -R) >> 28), D a 64-bit numerator, products wrapping.
inline int32_t Gradient(int64_t d, int32_t negR) {
  uint64_t prod = static_cast<uint64_t>(d) * static_cast<uint64_t>(static_cast<int64_t>(negR));
  return fixed_low32(fixed_asr64(static_cast<int64_t>(prod), 28));
}

// Q: q(i, s) is slot s of corner i. Folded: the reciprocal multiplied into
// the corner differences once, not into each slot's numerators (the same
// products modulo 2^64; fewer multiplies, but textured variants measured
// worse with it).
template <unsigned V, bool Span, int N, class Q, bool Folded = false, class Area>
inline void SetupGradients(const Corner (&c)[3], const Q& q, Area area, SpanGradientsT<N>& g) {
  if constexpr (Variant<V>::kVaryings == 0 && !Variant<V>::kDepth) {
    (void)c, (void)q, (void)area, (void)g;
    return;
  } else {
    const int32_t negR = wrap_sub(0, sizeof(Area) > 4 ? AreaReciprocal(area) : fixed_recip24_inline(area));
    const int64_t dy01 = wrap_sub(c[0].y, c[1].y), dy20 = wrap_sub(c[2].y, c[0].y);
    const int64_t dx20 = wrap_sub(c[2].x, c[0].x), dx01 = wrap_sub(c[0].x, c[1].x);
    const uint64_t r = static_cast<uint64_t>(static_cast<int64_t>(negR));
    const uint64_t fy01 = static_cast<uint64_t>(dy01) * r, fy20 = static_cast<uint64_t>(dy20) * r;
    const uint64_t fx20 = static_cast<uint64_t>(dx20) * r, fx01 = static_cast<uint64_t>(dx01) * r;
#pragma GCC unroll 10
    for (int s = 0; s < N; ++s) {
      if (!UsesSlot<V, Span>(s)) continue;
      const int64_t a20 = wrap_sub(q(2, s), q(0, s));
      const int64_t a01 = wrap_sub(q(0, s), q(1, s));
      if constexpr (Folded) {
        const uint64_t ua20 = static_cast<uint64_t>(a20), ua01 = static_cast<uint64_t>(a01);
        g.ddx[s] = fixed_low32(fixed_asr64(static_cast<int64_t>(ua20 * fy01 - ua01 * fy20), 28));
        g.ddy[s] = fixed_low32(fixed_asr64(static_cast<int64_t>(ua01 * fx20 - ua20 * fx01), 28));
      } else {
        const uint64_t nx = static_cast<uint64_t>(a20 * dy01) - static_cast<uint64_t>(a01 * dy20);
        const uint64_t ny = static_cast<uint64_t>(a01 * dx20) - static_cast<uint64_t>(a20 * dx01);
        g.ddx[s] = Gradient(static_cast<int64_t>(nx), negR);
        g.ddy[s] = Gradient(static_cast<int64_t>(ny), negR);
      }
    }
  }
}

// First row at or below a 28.4 y. Worked out in 64 bits: near the top of the
// range y + 15 would wrap to a row far above, and the rows between the
// corners would count negative.
inline int32_t CeilRow(int32_t y) { return static_cast<int32_t>((static_cast<int64_t>(y) + 15) >> 4); }

// The rows and exact x walk of the edge from upper corner a (first row ya)
// to lower corner b (first row yb, not covered). False when the edge's height
// does not fit the 28.4 arithmetic (only far outside any viewport); the
// triangle is then dropped. Wide: as FloorDiv. Far: corners not near
// (NearCorners), the numerator and 16 dx worked out in 64 bits; x at every
// row covered lies between the corners' columns, so the low 32 bits of the
// steps walk it exactly.
// Linked: e.gradients set (the colour walk never reads it).
// Forced inline: left to gcc, a 3D frame takes 73,000 more instructions
// (2.2% of the frame budget).
template <class Wide, int N, bool Linked = true, bool Far = false>
[[gnu::always_inline]] inline bool SetupEdgeWalk(const Corner& a, const Corner& b, int32_t ya, int32_t yb,
                                                 SpanGradientsT<N>& g, TriangleEdgeT<N>& e) {
  if constexpr (Linked) e.gradients = &g;
  e.y = ya;
  e.rowsLeft = wrap_sub(yb, ya);
  if (e.rowsLeft <= 0) return true;
  const int32_t dy = wrap_sub(b.y, a.y);
  // 16 dy positive and exact: 0 < dy < 2^27.
  if (static_cast<uint32_t>(dy) - 1u >= 0x7FFFFFFu) return false;
  const int32_t denom = wrap_mul(16, dy);
  e.errorDenominator = denom;
  if constexpr (Far) {
    const int64_t dx = int64_t{b.x} - a.x;
    const int32_t offset = wrap_sub(wrap_mul(16, e.y), a.y);  // in [0, 16)
    e.x = FloorDiv<int64_t>(int64_t{a.x} * dy + offset * dx + (denom - 1), denom, &e.error);
    e.xStep = FloorDiv<int64_t>(16 * dx, denom, &e.errorStep);
    return true;
  }
  const int32_t dx = wrap_sub(b.x, a.x);
  // a.x dy + (16 ya - a.y) dx + 16 dy - 1, the sample row's offset taken first.
  const int32_t numer = wrap_sub(
      wrap_add(wrap_add(wrap_mul(a.x, dy), wrap_mul(wrap_sub(wrap_mul(16, e.y), a.y), dx)), denom), 1);
  e.x = FloorDiv<Wide>(numer, denom, &e.error);
  e.xStep = FloorDiv<Wide>(wrap_mul(16, dx), denom, &e.errorStep);
  return true;
}

// Edge from upper corner a to lower corner b, with a's slot values qa; false
// as SetupEdgeWalk. WithValues: the edge walks on the left, the only side
// whose slots are read.
template <unsigned V, bool Span, bool WithValues, bool Far, int N>
inline bool SetupEdge(const Corner& a, const Corner& b, const int32_t (&qa)[N], SpanGradientsT<N>& g,
                      TriangleEdgeT<N>& e) {
  if (!SetupEdgeWalk<int64_t, N, true, Far>(a, b, CeilRow(a.y), CeilRow(b.y), g, e)) return false;
  if (!WithValues || e.rowsLeft <= 0) return true;
  const int32_t px = wrap_sub(wrap_mul(16, e.x), a.x);
  const int32_t py = wrap_sub(wrap_mul(16, e.y), a.y);
#pragma GCC unroll 10
  for (int s = 0; s < N; ++s) {
    if (!UsesSlot<V, Span>(s)) continue;
    e.value[s] = wrap_add(wrap_add(qa[s], wrap_mul(g.ddx[s], px) >> 4), wrap_mul(g.ddy[s], py) >> 4);
    e.valueStep[s] = wrap_add(wrap_mul(g.ddx[s], e.xStep), g.ddy[s]);
    e.valueCarryStep[s] = wrap_add(e.valueStep[s], g.ddx[s]);
  }
  return true;
}

// One row down: x by its exact fraction, the slots along with it. The row
// itself is counted by the walk (only the left edge's row is read, and
// rowsLeft only before the walk starts).
template <unsigned V, bool Span, bool WithValues, int N>
inline void StepEdge(TriangleEdgeT<N>& e) {
  e.x = wrap_add(e.x, e.xStep);
  // error and errorStep both lie in [0, errorDenominator): the sum fits unsigned.
  uint32_t error = static_cast<uint32_t>(e.error) + static_cast<uint32_t>(e.errorStep);
  const bool carry = error >= static_cast<uint32_t>(e.errorDenominator);
  if (carry) {
    e.x = wrap_add(e.x, 1);
    error -= static_cast<uint32_t>(e.errorDenominator);
  }
  e.error = static_cast<int32_t>(error);
  if constexpr (WithValues) {
    const Fixed* const step = carry ? e.valueCarryStep : e.valueStep;
#pragma GCC unroll 10
    for (int s = 0; s < N; ++s) {
      if (!UsesSlot<V, Span>(s)) continue;
      e.value[s] = wrap_add(e.value[s], step[s]);
    }
  }
}

// Top, middle, bottom of corners 0, 1, 2 (rows y0, y1, y2, names a0, a1,
// a2: indices or vertices); the middle lies left of the long edge exactly
// when the sorted order is a rotation of the call order.
template <class T>
inline bool SortByRow(int32_t y0, int32_t y1, int32_t y2, T a0, T a1, T a2, T& top, T& mid, T& bottom) {
  bool middleOnLeft;
  if (y0 < y1) {
    if (y0 < y2) {
      if (y1 < y2)
        top = a0, mid = a1, bottom = a2, middleOnLeft = true;
      else
        top = a0, mid = a2, bottom = a1, middleOnLeft = false;
    } else {
      top = a2, mid = a0, bottom = a1, middleOnLeft = true;
    }
  } else if (y1 < y2) {
    if (y0 < y2)
      top = a1, mid = a0, bottom = a2, middleOnLeft = false;
    else
      top = a1, mid = a2, bottom = a0, middleOnLeft = true;
  } else {
    top = a2, mid = a1, bottom = a0, middleOnLeft = false;
  }
  return middleOnLeft;
}

// Gradients and the three edges of a triangle of corners c with slots q,
// sorted into top, mid and bottom; false when the triangle is dropped.
// Area: int64_t for corners not near (NearCorners).
template <unsigned V, bool Span, int N, class Area>
inline bool SetupTriangle(const int32_t (&q)[3][N], const Corner (&c)[3], Area area, int top, int mid,
                          int bottom, bool middleOnLeft, SpanGradientsT<N>& grad, TriangleEdgeT<N>& upper,
                          TriangleEdgeT<N>& longEdge, TriangleEdgeT<N>& lower) {
  grad = {};
  constexpr bool kFar = sizeof(Area) > 4;
  SetupGradients<V, Span>(
      c, [&q](int i, int s) { return q[i][s]; }, area, grad);
  if (middleOnLeft)
    return SetupEdge<V, Span, true, kFar>(c[top], c[mid], q[top], grad, upper) &&
           SetupEdge<V, Span, false, kFar>(c[top], c[bottom], q[top], grad, longEdge) &&
           SetupEdge<V, Span, true, kFar>(c[mid], c[bottom], q[mid], grad, lower);
  return SetupEdge<V, Span, false, kFar>(c[top], c[mid], q[top], grad, upper) &&
         SetupEdge<V, Span, true, kFar>(c[top], c[bottom], q[top], grad, longEdge) &&
         SetupEdge<V, Span, false, kFar>(c[mid], c[bottom], q[mid], grad, lower);
}

// SetupTriangle of the vertex-colour variants on the inline path, as far as
// the colour walk reads it: the gradients of slots 0 to 3 (z, r, g, b; z
// only with depth), each edge's rows and exact x walk, and a left edge's
// values, the slots read straight from the vertices and four at a time.
// Nothing else of grad and the edges is set (the walk makes a left edge's
// steps from the gradients itself). The corners come sorted as vertices:
// top, mid and bottom among p.
// Forced inline: left to gcc, a 3D frame takes 96,000 more instructions
// (2.9% of the frame budget).
template <unsigned V, class Vtx, class Area>
[[gnu::always_inline]] inline bool SetupColourTriangle(const Vtx* const (&p)[3], const Corner (&c)[3],
                                                       Area area, const Vtx* top, const Vtx* mid,
                                                       const Vtx* bottom, bool middleOnLeft,
                                                       InlineSpanGradients& grad, InlineTriangleEdge& upper,
                                                       InlineTriangleEdge& longEdge,
                                                       InlineTriangleEdge& lower) {
  constexpr int N = kInlinePathSlots;
  constexpr bool kDepth = Variant<V>::kDepth;
  constexpr bool kFar = sizeof(Area) > 4;
  typedef uint32_t Lanes __attribute__((vector_size(16)));
  auto q = [&p](int i, int s) { return s == 0 ? p[i]->z : p[i]->varyings[s - 1]; };
  static_assert(offsetof(Vtx, varyings) == offsetof(Vtx, w) + sizeof(int32_t), "w, then the varyings");

  SetupGradients<V, false, N, decltype(q), true>(c, q, area, grad);
  Lanes ddx, ddy;
  __builtin_memcpy(&ddx, grad.ddx, sizeof ddx);
  __builtin_memcpy(&ddy, grad.ddy, sizeof ddy);
#if KORVEX_HOST_SSE2
  const __m128i ddxEven = reinterpret_cast<__m128i>(ddx), ddxOdd = _mm_srli_epi64(ddxEven, 32);
  const __m128i ddyEven = reinterpret_cast<__m128i>(ddy), ddyOdd = _mm_srli_epi64(ddyEven, 32);
#endif

  // Values at the edge's first pixel, as SetupEdge's (slot 0 without depth
  // is not read).
  // Forced inline: left to gcc, a 3D frame takes 45,000 more instructions
  // (1.4% of the frame budget).
  auto values = [&](const Corner& a, const Vtx* v, TriangleEdgeT<N>& e) __attribute__((always_inline)) {
    if (e.rowsLeft <= 0) return;
    // w and the first three varyings in one load, w's lane then made z's.
    Lanes qa;
    __builtin_memcpy(&qa, reinterpret_cast<const char*>(v) + offsetof(Vtx, w), sizeof qa);
    qa[0] = kDepth ? static_cast<uint32_t>(v->z) : 0u;
    const uint32_t px = static_cast<uint32_t>(wrap_sub(wrap_mul(16, e.x), a.x));
    const uint32_t py = static_cast<uint32_t>(wrap_sub(wrap_mul(16, e.y), a.y));
#if KORVEX_HOST_SSE2
    // Products of the even and the odd lanes side by side (lanes 0, 2, 1,
    // 3), put back in order once after the sum: fewer shuffles than the
    // compiler's per-product ones.
    auto scaled = [](__m128i even, __m128i odd, uint32_t s) {
      const __m128i f = _mm_set1_epi32(static_cast<int32_t>(s));
      const __m128 products =
          _mm_shuffle_ps(_mm_castsi128_ps(_mm_mul_epu32(even, f)), _mm_castsi128_ps(_mm_mul_epu32(odd, f)),
                         _MM_SHUFFLE(2, 0, 2, 0));
      return _mm_srai_epi32(_mm_castps_si128(products), 4);
    };
    const __m128i sum = _mm_add_epi32(scaled(ddxEven, ddxOdd, px), scaled(ddyEven, ddyOdd, py));
    const Lanes value = qa + reinterpret_cast<Lanes>(_mm_shuffle_epi32(sum, _MM_SHUFFLE(3, 1, 2, 0)));
#else
    typedef int32_t SignedLanes __attribute__((vector_size(16)));
    const Lanes value = qa + reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(ddx * px) >> 4) +
                        reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(ddy * py) >> 4);
#endif
    __builtin_memcpy(e.value, &value, sizeof value);
  };

  const Corner ct{top->x, top->y}, cm{mid->x, mid->y}, cb{bottom->x, bottom->y};
  const int32_t yTop = CeilRow(ct.y), yMid = CeilRow(cm.y), yBottom = CeilRow(cb.y);
  if (!SetupEdgeWalk<int32_t, N, false, kFar>(ct, cm, yTop, yMid, grad, upper) ||
      !SetupEdgeWalk<int32_t, N, false, kFar>(ct, cb, yTop, yBottom, grad, longEdge) ||
      !SetupEdgeWalk<int32_t, N, false, kFar>(cm, cb, yMid, yBottom, grad, lower))
    return false;
  if (middleOnLeft) {
    values(ct, top, upper);
    values(cm, mid, lower);
  } else {
    values(ct, top, longEdge);
  }
  return true;
}

// --------------------------------------------------------------------------
// General walk: rows handed to the span fillers or shaded inline.

// Texel fetch on u and v packed in one 64-bit word (u's low 16 bits in bits
// 48-63, v's in bits 0-15); Pow2: the row offset by a mask (widths 2^k).
template <bool Pow2>
struct PackedTexelFetch {
  uint32_t wm1;
  uint64_t hm1;    // Pow2: (h - 1) x width; else h - 1
  intptr_t width;  // Pow2: -width; else width
  const uint16_t* last;
  uint32_t key;

  explicit PackedTexelFetch(const linespan::TexelSource& tex)
      : wm1(tex.fetch.widthMinus1),
        hm1(Pow2 ? tex.fetch.heightMinus1TimesWidth : tex.fetch.heightMinus1),
        width(Pow2 ? tex.fetch.rowMask : tex.fetch.width),
        last(tex.fetch.lastRow),
        key(tex.key) {}

  static uint64_t Pack(uint32_t u, uint32_t v) { return (static_cast<uint64_t>(u) << 48) | (v & 0xFFFFu); }

  uint32_t operator()(uint64_t uv) const {
    const uint32_t column = (wm1 * static_cast<uint32_t>(uv >> 48)) >> 16;
    intptr_t up;
    if constexpr (Pow2)
      up = static_cast<intptr_t>((hm1 * (uv & 0xFFFFu)) >> 16) & width;
    else
      up = static_cast<intptr_t>((static_cast<uint32_t>(hm1) * static_cast<uint32_t>(uv & 0xFFFFu)) >> 16) *
           width;
    return last[static_cast<intptr_t>(column) - up];
  }
};

// Inline row fill of columns [x0, x1) of the left edge's row; the slots start
// at the edge's values advanced over the `skipped` clipped columns and step
// by ddx per column. Pow2 (modulated rows only): the texture width is a
// power of two.
template <unsigned V, bool Pow2>
void ShadeRow(const TriangleTarget& t, const InlineTriangleEdge& left, int32_t row, int32_t skipped,
              int32_t x0, int32_t x1) {
  const int32_t* const start = left.value;
  const int32_t* const ddx = left.gradients->ddx;
  using Var = Variant<V>;
  const ptrdiff_t rowBase = static_cast<ptrdiff_t>(row) * t.pitch;
  uint16_t* const colour = t.colourBuffer + rowBase;
  uint16_t* const depth = Var::kDepth ? t.depthBuffer + rowBase : nullptr;

  // Running z and varyings (u, v, r, g, b, light as present), unsigned so
  // that stepping wraps; the pixel stage is the one the span fillers use.
  constexpr int kVaryings = Var::kVaryings > 0 ? Var::kVaryings : 1;
  uint32_t z = 0, dz = 0;
  uint32_t val[kVaryings] = {}, step[kVaryings] = {};
  if constexpr (Var::kDepth) dz = ddx[0], z = start[0];
#pragma GCC unroll 6
  for (int k = 0; k < Var::kVaryings; ++k) step[k] = ddx[1 + k], val[k] = start[1 + k];
  if (skipped != 0) {  // rows cut by the clip's left side
    if constexpr (Var::kDepth) z += static_cast<uint32_t>(skipped) * dz;
#pragma GCC unroll 6
    for (int k = 0; k < Var::kVaryings; ++k) val[k] += static_cast<uint32_t>(skipped) * step[k];
  }
  linespan::ScaleColours<V>(val, step);

  const linespan::TexelSource tex = t.texture;

  // Texel times vertex colour: only the low 16 bits of u and v reach the
  // fetch, so they run in one 64-bit register (v's in bits 0-15, u's in bits
  // 48-63, the carries out of v counted in bits 16-47, which no row can
  // fill) and the row runs on a pointer; the registers this frees keep the
  // loop off the stack.
  if constexpr (Var::kModulatedLoop) {
    constexpr int iu = linespan::Features<V>::IdxU, iv = linespan::Features<V>::IdxV;
    constexpr int ir = linespan::Features<V>::IdxR;
    typedef PackedTexelFetch<Pow2> Fetch;
    uint64_t uv = Fetch::Pack(val[iu], val[iv]);
    const uint64_t duv = Fetch::Pack(step[iu], step[iv]);
    uint32_t r = val[ir], g = val[ir + 1], b = val[ir + 2];
    const uint32_t dr = step[ir], dg = step[ir + 1], db = step[ir + 2];
    const Fetch fetch(tex);
    uint16_t* p = colour + x0;
    uint16_t* const end = colour + x1;
    auto texel = [&](uint16_t* q) {
      const uint32_t tx = fetch(uv);
      if (tx != fetch.key) *q = shade::ModulatedTexel(tx, r, g, b);
      uv += duv, r += dr, g += dg, b += db;
    };
    for (; end - p >= 4; p += 4) {
      texel(p);
      texel(p + 1);
      texel(p + 2);
      texel(p + 3);
    }
    for (; p < end; ++p) texel(p);
    return;
  }

  // The texel alone: u and v packed as above, the row and depth by index.
  if constexpr (Var::kTexelLoop) {
    typedef PackedTexelFetch<Pow2> Fetch;
    uint64_t uv = Fetch::Pack(val[0], val[1]);
    const uint64_t duv = Fetch::Pack(step[0], step[1]);
    const Fetch fetch(tex);
    auto texel = [&](intptr_t i) {
      const uint64_t at = uv;
      uv += duv;
      if constexpr (Var::kDepth) {
        const uint32_t d = z >> 16;
        z += dz;
        if (depth[i] < d) return;
        depth[i] = static_cast<uint16_t>(d);
      }
      const uint32_t tx = fetch(at);
      if (tx != fetch.key) colour[i] = static_cast<uint16_t>(tx);
    };
    intptr_t i = x0;
    for (; x1 - i >= 4; i += 4) {
      texel(i);
      texel(i + 1);
      texel(i + 2);
      texel(i + 3);
    }
    for (; i < x1; ++i) texel(i);
    return;
  }

  auto pixel = [&](int32_t x) {
    linespan::ShadePixel<V, true>(colour + x, Var::kDepth ? depth + x : nullptr, &tex, z, val);
    if constexpr (Var::kDepth) z += dz;
#pragma GCC unroll 6
    for (int k = 0; k < Var::kVaryings; ++k) val[k] += step[k];
  };

  int32_t x = x0;
  for (; x1 - x >= 4; x += 4) {
    pixel(x);
    pixel(x + 1);
    pixel(x + 2);
    pixel(x + 3);
  }
  for (; x < x1; ++x) pixel(x);
}

// PixelV: the variant whose pixel stage shades the row (V itself, or the
// variant without vertex colour when every colour is exactly white).
template <unsigned V, unsigned PixelV, bool Span, bool Pow2, int N>
inline void DrawRow(const TriangleTarget& t, TriangleEdgeT<N>& left, const TriangleEdgeT<N>& right,
                    int32_t y) {
  if constexpr (Span) {
    left.y = y;  // the span fillers take the row from the edge
    kSpanFillers[V](&left, &right, t.clipX0, t.clipX1);
  } else {
    const int32_t end = right.x < t.clipX1 ? right.x : t.clipX1;
    const int32_t start = left.x < t.clipX0 ? t.clipX0 : left.x;
    if (start < end) ShadeRow<PixelV, Pow2>(t, left, y, wrap_sub(start, left.x), start, end);
  }
}

// k rows down at once: the same x, error and slots as k single steps (the
// error's carries counted exactly in 64 bits, the rest wrapping as stepping does).
template <unsigned V, bool Span, bool WithValues, int N>
inline void SkipRows(TriangleEdgeT<N>& e, int32_t k) {
  const int64_t error = e.error + static_cast<int64_t>(k) * e.errorStep;
  const int32_t carries = static_cast<int32_t>(error / e.errorDenominator);
  e.error = static_cast<int32_t>(error % e.errorDenominator);
  e.x = wrap_add(e.x, wrap_add(wrap_mul(k, e.xStep), carries));
  e.y = wrap_add(e.y, k);
  e.rowsLeft -= k;
  if constexpr (WithValues) {
#pragma GCC unroll 10
    for (int s = 0; s < N; ++s) {
      if (!UsesSlot<V, Span>(s)) continue;
      e.value[s] =
          wrap_add(e.value[s], wrap_add(wrap_mul(k, e.valueStep[s]), wrap_mul(carries, e.gradients->ddx[s])));
    }
  }
}

// The rows of a walk of `rows` rows that lie inside the clip: the ones above
// it are passed over in one step; false when none is left. The walk then
// runs from left.y to last, and pastBottom tells whether it reaches the
// clip bottom (rows only grow, so the walk stops there for good).
// Forced inline: left to gcc, a 3D frame takes 94,000 more instructions
// (2.9% of the frame budget).
template <unsigned V, bool Span, int N, bool LeftValues = true>
[[gnu::always_inline]] inline bool RowsInsideClip(const TriangleTarget& t, int32_t rows,
                                                  TriangleEdgeT<N>& left, TriangleEdgeT<N>& right,
                                                  int32_t* last, bool* pastBottom) {
  if (rows > 0 && left.y < t.clipY0) {
    const int64_t above = static_cast<int64_t>(t.clipY0) - left.y;
    const int32_t k = above < rows ? static_cast<int32_t>(above) : rows;
    SkipRows<V, Span, LeftValues>(left, k);
    SkipRows<V, Span, false>(right, k);
    rows -= k;
  }
  if (rows <= 0) return false;
  *pastBottom = rows > static_cast<int64_t>(t.clipY1) - left.y;
  *last = *pastBottom ? t.clipY1 : left.y + rows;
  return true;
}

// Walks `rows` rows; returns false once the walk has passed the clip bottom.
template <unsigned V, unsigned PixelV, bool Span, bool Pow2, int N>
inline bool WalkRows(const TriangleTarget& t, int32_t rows, TriangleEdgeT<N>& left, TriangleEdgeT<N>& right) {
  int32_t last;
  bool pastBottom;
  if (!RowsInsideClip<V, Span>(t, rows, left, right, &last, &pastBottom)) return true;
  int32_t y = left.y;
  for (; y < last; ++y) {
    if ((wrap_add(y, t.rowOffset) & t.rowMask) == 0) DrawRow<V, PixelV, Span, Pow2>(t, left, right, y);
    StepEdge<V, Span, true>(left);
    StepEdge<V, Span, false>(right);
  }
  left.y = y;
  return !pastBottom;
}

// Upper half between the upper and the long edge, lower half between the
// lower edge and the long edge where the upper half left it.
template <unsigned V, unsigned PixelV, bool Span, bool Pow2, int N>
inline void WalkHalves(const TriangleTarget& t, TriangleEdgeT<N>& upper, TriangleEdgeT<N>& longEdge,
                       TriangleEdgeT<N>& lower, bool middleOnLeft) {
  if (middleOnLeft) {
    if (WalkRows<V, PixelV, Span, Pow2>(t, upper.rowsLeft, upper, longEdge))
      WalkRows<V, PixelV, Span, Pow2>(t, lower.rowsLeft, lower, longEdge);
  } else {
    if (WalkRows<V, PixelV, Span, Pow2>(t, upper.rowsLeft, longEdge, upper))
      WalkRows<V, PixelV, Span, Pow2>(t, lower.rowsLeft, longEdge, lower);
  }
}

// Modulated inline rows take their own instance for power-of-two texture
// widths (the other loops measured no faster with it).
template <unsigned V, unsigned PixelV, bool Span, int N>
inline void WalkTexture(const TriangleTarget& t, TriangleEdgeT<N>& upper, TriangleEdgeT<N>& longEdge,
                        TriangleEdgeT<N>& lower, bool middleOnLeft) {
  if constexpr (!Span && Variant<PixelV>::kPow2Loop) {
    if (t.texture.fetch.widthIsPowerOfTwo) {
      WalkHalves<V, PixelV, Span, true>(t, upper, longEdge, lower, middleOnLeft);
      return;
    }
  }
  WalkHalves<V, PixelV, Span, false>(t, upper, longEdge, lower, middleOnLeft);
}

template <unsigned V, bool Span, class Vtx, class Area>
inline void RasterizeOnPath(const TriangleTarget& t, const Vtx* const (&p)[3], const Corner (&c)[3],
                            Area area, int top, int mid, int bottom, bool middleOnLeft) {
  constexpr int N = Span ? kSpanPathSlots : kInlinePathSlots;
  int32_t q[3][N];
  for (int i = 0; i < 3; ++i) VertexSlots<V, Span>(*p[i], q[i]);

  SpanGradientsT<N> grad;
  TriangleEdgeT<N> upper, longEdge, lower;
  if (!SetupTriangle<V, Span>(q, c, area, top, mid, bottom, middleOnLeft, grad, upper, longEdge, lower))
    return;

  // Texel times a colour of exactly 1.0 everywhere is the texel itself, so
  // white textured polygons take the plain texel loop, with equal pixels.
  if constexpr (!Span && Variant<V>::T && Variant<V>::C && !Variant<V>::L) {
    bool white = true;
    for (int i = 0; i < 3; ++i)
      white = white && q[i][3] == 0x10000 && q[i][4] == 0x10000 && q[i][5] == 0x10000;
    if (white) {
      WalkTexture<V, V & ~4u, Span>(t, upper, longEdge, lower, middleOnLeft);
      return;
    }
  }
  WalkTexture<V, V, Span>(t, upper, longEdge, lower, middleOnLeft);
}

// --------------------------------------------------------------------------
// Run fill: the recorded rows of a vertex-colour triangle, four pixels a step.

// z and the colour channels times 255 of a vertex-colour triangle, at one
// place or as a step; the lanes wrap, so sums and integer multiples stay exact.
typedef uint32_t ColourSlots __attribute__((vector_size(16)));

// Slots 0 to 3 of p, the colours times 255 (z 0 without depth).
template <bool Depth>
inline ColourSlots ScaledColourSlots(const Fixed* p) {
  ColourSlots v;
  std::memcpy(&v, p, sizeof v);
  ColourSlots s = (v << 8) - v;
  s[0] = Depth ? v[0] : 0u;
  return s;
}

// One row of a vertex-colour triangle, ready to fill: the -count pixels
// (count < 0) that end before offset end of the buffers; at holds the slots
// at the first of them.
struct ColourRun {
  ptrdiff_t end;
  int32_t count;
  ColourSlots at;
};

// The gradients of a vertex-colour triangle, and whether its corners lie
// inside the clip's columns.
struct ColourGradients : InlineSpanGradients {
  bool cornersInColumns;
};

// Rows a vertex-colour walk records before it fills them: the batch of the
// general walk, and the most rows the fast walk takes, since it never fills
// before its end.
constexpr int kColourRuns = 64;

// Columns the clip may reach for the fast walk. With corners below this
// column and edges of at most kColourRuns rows, an edge's numerator at
// set-up (x dy + (16 y - y0) dx + 16 dy - 1, in 28.4) stays far inside 32
// bits, so every row's column is exact and lies between the corners'.
constexpr int kFastWalkColumns = 1024;
static_assert(int64_t{16} * kFastWalkColumns * 16 * (kColourRuns + 1) * 2 < INT32_MAX,
              "the fast walk's edge numerators fit 32 bits");

// Lanes a, b, c, d of x and y side by side (0-3 from x, 4-7 from y).
template <int a, int b, int c, int d>
inline ColourSlots ShuffleSlots(const ColourSlots& x, const ColourSlots& y) {
#if defined(__clang__)
  return __builtin_shufflevector(x, y, a, b, c, d);
#else
  return __builtin_shuffle(x, y, ColourSlots{a, b, c, d});
#endif
}

// The low 16 bits of 32-bit lane k of a ColourSlots are 16-bit lane
// 2k + kLowWord of the same bytes.
typedef uint16_t ColourWords __attribute__((vector_size(16)));
constexpr int kLowWord = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 1;

// Column i of a run from lane k of the group's depths and colours; true
// when it was the run's last.
template <bool Depth, int k>
inline bool FillColourColumn(uint16_t* colour, uint16_t* depth, intptr_t& i, const ColourWords& d,
                             const ColourWords& c) {
  if constexpr (Depth) {
    if (depth[i] >= d[2 * k + kLowWord]) {
      depth[i] = d[2 * k + kLowWord];
      colour[i] = c[2 * k + kLowWord];
    }
  } else {
    colour[i] = c[2 * k + kLowWord];
  }
  return ++i == 0;
}

// Fills the runs with the pixel stage of ShadeRow: depth test, then the
// vertex colour from the channels x 255 (VertexColour255 lane by lane);
// ddx steps the slots by a column. Four columns at a time, lane k holding
// column k of the group; only the run's own pixels are read and written.
// Forced inline into the walk's last fill, with a full batch's fill out of
// line: left to gcc, a 3D frame takes 10,000 more instructions (0.3% of the
// frame budget).
template <bool Depth>
[[gnu::always_inline]] inline void FillColourRuns(const TriangleTarget& t, const ColourSlots& ddx,
                                                  const ColourRun* run, const ColourRun* last) {
  // Column k of a group: k ddx in the lanes of each slot (the rows 0 to
  // 3 ddx turned into columns), and four columns on.
  const ColourSlots d2 = ddx + ddx, d3 = d2 + ddx, d4 = d2 + d2;
  const ColourSlots z01 = ShuffleSlots<0, 4, 1, 5>(ColourSlots{}, ddx),
                    z23 = ShuffleSlots<0, 4, 1, 5>(d2, d3);
  const ColourSlots g01 = ShuffleSlots<2, 6, 3, 7>(ColourSlots{}, ddx),
                    g23 = ShuffleSlots<2, 6, 3, 7>(d2, d3);
  const ColourSlots lz = ShuffleSlots<0, 1, 4, 5>(z01, z23), lr = ShuffleSlots<2, 3, 6, 7>(z01, z23);
  const ColourSlots lg = ShuffleSlots<0, 1, 4, 5>(g01, g23), lb = ShuffleSlots<2, 3, 6, 7>(g01, g23);
  const ColourSlots z4 = ShuffleSlots<0, 0, 0, 0>(d4, d4), r4 = ShuffleSlots<1, 1, 1, 1>(d4, d4);
  const ColourSlots g4 = ShuffleSlots<2, 2, 2, 2>(d4, d4), b4 = ShuffleSlots<3, 3, 3, 3>(d4, d4);
  for (; run != last; ++run) {
    uint16_t* const colour = t.colourBuffer + run->end;
    uint16_t* const depth = Depth ? t.depthBuffer + run->end : nullptr;
    const ColourSlots at = run->at;
    ColourSlots z = at[0] + lz, r = at[1] + lr, g = at[2] + lg, b = at[3] + lb;
    intptr_t i = run->count;
    for (;;) {
      const ColourWords d = reinterpret_cast<ColourWords>(z >> 16);
      const ColourWords c = reinterpret_cast<ColourWords>(((r >> 19) << 11) + ((g >> 18) << 5) + (b >> 19));
      if (FillColourColumn<Depth, 0>(colour, depth, i, d, c) ||
          FillColourColumn<Depth, 1>(colour, depth, i, d, c) ||
          FillColourColumn<Depth, 2>(colour, depth, i, d, c) ||
          FillColourColumn<Depth, 3>(colour, depth, i, d, c))
        break;
      z += z4, r += r4, g += g4, b += b4;
    }
  }
}

// The fill of a full batch, out of line so that the walk's loop holds no
// second copy of the fill.
template <bool Depth>
[[gnu::noinline]] void FillColourRunsOutOfLine(const TriangleTarget& t, const ColourSlots& ddx,
                                               const ColourRun* run, const ColourRun* last) {
  FillColourRuns<Depth>(t, ddx, run, last);
}

// --------------------------------------------------------------------------
// Vertex-colour walk: the rows recorded, then filled.

// WalkRows for the vertex-colour variants. A left edge's value only ever
// changes by steps made of ddx and ddy (a row down, x by xStep or one more;
// SkipRows alike), so modulo 2^32 the slots at the edge follow it as
// v += ddy + xStep ddx a row, ddx more on a carry (rows passed over above
// the clip in one step, so the edge's values are left as they were); v and
// that step are taken from the edge unless `walking` says they already
// follow it. The walk only records the rows (out, up to runs + kColourRuns);
// the pixels are filled afterwards, so the edges and the pixel loop do not
// compete for registers. Fast: every row lies inside the clip's columns,
// all rows fit the runs and none is left out by the target's row mask;
// otherwise rows are clipped, kept by the row mask and filled whenever the
// runs are full. LastHalf: the edges are not read again, so their state is
// not written back.
// Forced inline: left to gcc, a 3D frame takes 156,000 more instructions
// (4.7% of the frame budget).
template <unsigned V, bool Fast, bool LastHalf, int N>
[[gnu::always_inline]] inline bool WalkColourRows(const TriangleTarget& t, int32_t rows,
                                                  TriangleEdgeT<N>& left, TriangleEdgeT<N>& right,
                                                  const ColourSlots& ddx, const ColourSlots& ddy,
                                                  ColourSlots& v, ColourSlots& step, bool& walking,
                                                  ColourRun* runs, ColourRun*& out) {
  constexpr bool kDepth = Variant<V>::kDepth;
  int32_t last;
  bool pastBottom;
  const int32_t firstRow = left.y, firstX = left.x;
  if (!walking && rows > 0) {
    v = ScaledColourSlots<kDepth>(left.value);
    step = ddy + static_cast<uint32_t>(left.xStep) * ddx;
    walking = true;
  }
  const bool inside = RowsInsideClip<V, false, N, false>(t, rows, left, right, &last, &pastBottom);
  int32_t y = left.y;
  if (y != firstRow)
    v += static_cast<uint32_t>(wrap_sub(y, firstRow)) * ddy +
         static_cast<uint32_t>(wrap_sub(left.x, firstX)) * ddx;
  if (!inside) return true;
  int32_t lx = left.x, rx = right.x;
  uint32_t lerror = left.error, rerror = right.error;
  ptrdiff_t rowBase = static_cast<ptrdiff_t>(y) * t.pitch;
  // The fast walk counts rows by their offset alone, right only for a
  // positive pitch: the target keeps its clip inside the pitch, and the fast
  // walk's clip holds a corner.
  assert(!Fast || t.pitch >= t.clipX1);
  const ptrdiff_t lastBase = static_cast<ptrdiff_t>(last) * t.pitch;
  for (; Fast ? rowBase < lastBase : y < last; rowBase += t.pitch) {
    const int32_t end = Fast || rx < t.clipX1 ? rx : t.clipX1;
    const int32_t start = Fast || lx >= t.clipX0 ? lx : t.clipX0;
    if (start < end && (Fast || (wrap_add(y, t.rowOffset) & t.rowMask) == 0)) {
      assert(!Fast || (out != runs + kColourRuns && start >= t.clipX0 && end <= t.clipX1));
      out->end = rowBase + end;
      out->count = wrap_sub(start, end);
      out->at = v;
      if (!Fast && start != lx) out->at += static_cast<uint32_t>(wrap_sub(start, lx)) * ddx;
      if (++out == runs + kColourRuns && !Fast) {
        FillColourRunsOutOfLine<kDepth>(t, ddx, runs, out);
        out = runs;
      }
    }
    // Both edges one row down, as StepEdge.
    lx = wrap_add(lx, left.xStep);
    v += step;
    lerror += static_cast<uint32_t>(left.errorStep);
    if (lerror >= static_cast<uint32_t>(left.errorDenominator)) {
      lx = wrap_add(lx, 1);
      v += ddx;
      lerror -= static_cast<uint32_t>(left.errorDenominator);
    }
    rx = wrap_add(rx, right.xStep);
    rerror += static_cast<uint32_t>(right.errorStep);
    if (rerror >= static_cast<uint32_t>(right.errorDenominator)) {
      rx = wrap_add(rx, 1);
      rerror -= static_cast<uint32_t>(right.errorDenominator);
    }
    if (!Fast) ++y;
  }
  if (Fast) y = last;
  if constexpr (!LastHalf) {
    left.x = lx, left.error = static_cast<int32_t>(lerror), left.y = y;
    right.x = rx, right.error = static_cast<int32_t>(rerror);
  }
  return !pastBottom;
}

// Upper half, then lower half; returns the end of the runs recorded.
// Forced inline: left to gcc, a 3D frame takes 50,000 more instructions
// (1.5% of the frame budget).
template <unsigned V, bool Fast, int N>
[[gnu::always_inline]] inline ColourRun* WalkColourTriangle(const TriangleTarget& t, const ColourSlots& ddx,
                                                            const ColourSlots& ddy, TriangleEdgeT<N>& upper,
                                                            TriangleEdgeT<N>& longEdge,
                                                            TriangleEdgeT<N>& lower, bool middleOnLeft,
                                                            ColourRun* runs) {
  ColourSlots v, step;
  bool walking = false;
  ColourRun* out = runs;
  if (middleOnLeft) {
    if (WalkColourRows<V, Fast, false>(t, upper.rowsLeft, upper, longEdge, ddx, ddy, v, step, walking, runs,
                                       out)) {
      walking = false;  // a new left edge
      WalkColourRows<V, Fast, true>(t, lower.rowsLeft, lower, longEdge, ddx, ddy, v, step, walking, runs,
                                    out);
    }
  } else {
    if (WalkColourRows<V, Fast, false>(t, upper.rowsLeft, longEdge, upper, ddx, ddy, v, step, walking, runs,
                                       out))
      WalkColourRows<V, Fast, true>(t, lower.rowsLeft, longEdge, lower, ddx, ddy, v, step, walking, runs,
                                    out);
  }
  return out;
}

// Both halves of a vertex-colour triangle in one call.
template <unsigned V, int N>
void WalkColourHalves(const TriangleTarget& t, const ColourGradients& g, TriangleEdgeT<N>& upper,
                      TriangleEdgeT<N>& longEdge, TriangleEdgeT<N>& lower, bool middleOnLeft) {
  constexpr bool kDepth = Variant<V>::kDepth;
  const ColourSlots ddx = ScaledColourSlots<kDepth>(g.ddx), ddy = ScaledColourSlots<kDepth>(g.ddy);
  // An edge's column in a row is the ceiling of a point between its
  // corners, so with the corners inside the clip's columns every row is
  // (kFastWalkColumns); the long edge is the tallest, so all rows fit.
  const bool fast = g.cornersInColumns && t.rowMask == 0 && t.clipX0 >= 0 && t.clipX1 <= kFastWalkColumns &&
                    longEdge.rowsLeft <= kColourRuns;
  ColourRun runs[kColourRuns];
  ColourRun* const out =
      fast ? WalkColourTriangle<V, true>(t, ddx, ddy, upper, longEdge, lower, middleOnLeft, runs)
           : WalkColourTriangle<V, false>(t, ddx, ddy, upper, longEdge, lower, middleOnLeft, runs);
  FillColourRuns<kDepth>(t, ddx, runs, out);
}

// --------------------------------------------------------------------------
// Entry: bounds, sort, the path by variant and area.

// Vtx: x, y (28.4 screen, y down), z, w and varyings[] (u, v, r, g, b, light).
// Far: the instance for corners not near (NearCorners), set up in 64 bits.
template <unsigned V, class Vtx, bool Far = false>
void RasterizeTriangle(const TriangleTarget& t, const Vtx* p0, const Vtx* p1, const Vtx* p2) {
  const Corner c[3] = {{p0->x, p0->y}, {p1->x, p1->y}, {p2->x, p2->y}};
  const int32_t xmin =
      c[0].x < c[1].x ? (c[0].x < c[2].x ? c[0].x : c[2].x) : (c[1].x < c[2].x ? c[1].x : c[2].x);
  const int32_t xmax =
      c[0].x > c[1].x ? (c[0].x > c[2].x ? c[0].x : c[2].x) : (c[1].x > c[2].x ? c[1].x : c[2].x);
  if ((xmin >> 4) >= t.clipX1 || (xmax >> 4) < t.clipX0) return;

  typedef std::conditional_t<Far, int64_t, int32_t> Area;
  // Corners far out take the instance of their own, once the clip has kept them.
  auto far = [&](int32_t ytop, int32_t ybottom) {
    if (Far || NearCorners(xmin, xmax, ytop, ybottom)) return false;
    RasterizeTriangle<V, Vtx, true>(t, p0, p1, p2);
    return true;
  };
  const Vtx* const p[3] = {p0, p1, p2};
  if constexpr (Variant<V>::kColourLoop) {
    ColourGradients grad;
    grad.cornersInColumns = ((xmin >> 4) >= t.clipX0) & ((xmax >> 4) < t.clipX1);
    // Sorted straight to the vertices: their corners are read where they lie.
    const Vtx *top, *mid, *bottom;
    const bool middleOnLeft = SortByRow(p0->y, p1->y, p2->y, p0, p1, p2, top, mid, bottom);
    // The sort gives the highest and lowest rows.
    if ((top->y >> 4) >= t.clipY1 || (bottom->y >> 4) < t.clipY0 || far(top->y, bottom->y)) return;
    const Area a = DoubledArea<Area>(c);
    if (a <= 15) return;
    if (t.useSpanFillers && a >= t.spanAreaThreshold) {
      // Copies of their own, so that p and c need not live in memory on
      // the common path.
      const Vtx* const ps[3] = {p0, p1, p2};
      const Corner cs[3] = {c[0], c[1], c[2]};
      auto index = [&ps](const Vtx* v) { return v == ps[0] ? 0 : (v == ps[1] ? 1 : 2); };
      RasterizeOnPath<V, true>(t, ps, cs, a, index(top), index(mid), index(bottom), middleOnLeft);
      return;
    }
    InlineTriangleEdge upper, longEdge, lower;
    if (SetupColourTriangle<V>(p, c, a, top, mid, bottom, middleOnLeft, grad, upper, longEdge, lower))
      WalkColourHalves<V>(t, grad, upper, longEdge, lower, middleOnLeft);
  } else {
    int top, mid, bottom;
    const bool middleOnLeft = SortByRow(c[0].y, c[1].y, c[2].y, 0, 1, 2, top, mid, bottom);
    // The sort gives the highest and lowest rows.
    if ((c[top].y >> 4) >= t.clipY1 || (c[bottom].y >> 4) < t.clipY0 || far(c[top].y, c[bottom].y)) return;
    const Area a = DoubledArea<Area>(c);
    if (a <= 15) return;
    if (t.useSpanFillers && a >= t.spanAreaThreshold)
      RasterizeOnPath<V, true>(t, p, c, a, top, mid, bottom, middleOnLeft);
    else
      RasterizeOnPath<V, false>(t, p, c, a, top, mid, bottom, middleOnLeft);
  }
}

}  // namespace tri
}  // namespace swr
