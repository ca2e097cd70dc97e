// The sixteen span fillers. Varyings are exact (divided by the interpolated
// 1/w) at both ends of every block of 16 columns and stepped linearly in
// between; the last 1..15 columns form one shorter block. z is not divided
// by w and steps linearly across the row.
#include "render/raster/SpanFillers.h"

#include <cstddef>

#include "render/FixedMath.h"
#include "render/RenderState.h"
#include "render/LineSpanShading.h"

namespace swr {
namespace {

using linespan::Features;
using linespan::ShadePixel;
using linespan::TexelSource;

// fixed_recip(n << 16) for the rest lengths 1..15: exactly floor(65536 / n).
constexpr int32_t kRestRecip[16] = {0,    65536, 32768, 21845, 16384, 13107, 10922, 9362,
                                    8192, 7281,  6553,  5957,  5461,  5041,  4681,  4369};

// diff / 16 truncated toward zero (diff is a wrapped 32-bit difference).
inline int32_t DivideBy16(int32_t diff) { return (diff < 0 ? wrap_add(diff, 15) : diff) >> 4; }

// Running state of one row: the slots at the current column, the w and the
// varyings there (the end values of the block before, so each block costs
// one new reciprocal), and for the block being shaded the start value and
// step of each varying and of z.
template <unsigned V>
struct SpanState {
  typedef Features<V> F;
  static constexpr int NV = F::Varyings;
  static constexpr int NA = NV > 0 ? NV : 1;

  const int32_t* ddx;
  int32_t invW;       // slot 0
  int32_t w;          // fixed_recip(invW)
  int32_t z;          // slot 1
  int32_t slot[NA];   // slots 2 + k
  int32_t exact[NA];  // (slot k * w) >> 16
  uint32_t val[NA];   // varyings of the current column
  uint32_t step[NA];  // their change per column
  uint32_t zVal, zStep;

  inline void Start() {
    if constexpr (NV > 0) {
      w = fixed_recip(invW);
#pragma GCC unroll 8
      for (int k = 0; k < NV; ++k) exact[k] = fixed_mul(slot[k], w);
    }
  }

  // Start values and steps of a block of n columns (n = 16 or the rest).
  // For the rest, recip is fixed_recip(n << 16); a block divides by 16.
  template <bool Rest>
  inline void BeginBlock(int32_t n, int32_t recip) {
    if constexpr (NV > 0) {
      invW = wrap_add(invW, wrap_mul(n, ddx[0]));
      w = fixed_recip(invW);
#pragma GCC unroll 8
      for (int k = 0; k < NV; ++k) {
        slot[k] = wrap_add(slot[k], wrap_mul(n, ddx[2 + k]));
        const int32_t a = exact[k];
        exact[k] = fixed_mul(slot[k], w);
        const int32_t diff = wrap_sub(exact[k], a);
        val[k] = static_cast<uint32_t>(a);
        step[k] = static_cast<uint32_t>(Rest ? fixed_mul(diff, recip) : DivideBy16(diff));
      }
      linespan::ScaleColours<V>(val, step);
    }
    if constexpr (F::Z) {
      int32_t change = wrap_mul(n, ddx[1]);
      zVal = static_cast<uint32_t>(z);
      zStep = static_cast<uint32_t>(Rest ? fixed_mul(change, recip) : DivideBy16(change));
      z = wrap_add(z, change);
    }
  }

  inline void Advance() {
    if constexpr (F::Z) zVal += zStep;
#pragma GCC unroll 8
    for (int k = 0; k < NV; ++k) val[k] += step[k];
  }
};

template <unsigned V>
void FillSpanImpl(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1) {
  typedef Features<V> F;
  typedef SpanState<V> State;
  const int32_t xEnd = right->x < clipX1 ? right->x : clipX1;
  int32_t x = left->x;
  int32_t skipped = 0;
  if (x < clipX0) {
    skipped = wrap_sub(clipX0, x);
    x = clipX0;
  }
  if (x >= xEnd) return;

  const RenderState& rs = renderState;
  const ptrdiff_t rowStart = static_cast<ptrdiff_t>(left->y) * rs.pitch;
  uint16_t* colour = rs.colourBuffer + rowStart + x;
  uint16_t* depth = F::Z ? rs.depthBuffer + rowStart + x : nullptr;
  const TexelSource tex = linespan::TexelSourceOf<F::T>(rs.texture);

  State st;
  st.zVal = st.zStep = 0;
  if constexpr (State::NV > 0 || F::Z) {
    st.ddx = left->gradients->ddx;
    if constexpr (State::NV > 0) st.invW = wrap_add(left->value[0], wrap_mul(st.ddx[0], skipped));
    if constexpr (F::Z) st.z = wrap_add(left->value[1], wrap_mul(st.ddx[1], skipped));
#pragma GCC unroll 8
    for (int k = 0; k < State::NV; ++k)
      st.slot[k] = wrap_add(left->value[2 + k], wrap_mul(st.ddx[2 + k], skipped));
    st.Start();
  }

  // Columns are compared in 64 bits so that no column range can overflow.
  while (static_cast<int64_t>(xEnd) - x >= 16) {
    st.template BeginBlock<false>(16, 0);
#pragma GCC unroll 16
    for (int j = 0; j < 16; ++j) {
      ShadePixel<V, true>(colour + j, depth + (F::Z ? j : 0), &tex, st.zVal, st.val);
      st.Advance();
    }
    colour += 16;
    if constexpr (F::Z) depth += 16;
    x += 16;
  }

  const int32_t n = xEnd - x;
  if (n <= 0) return;
  st.template BeginBlock<true>(n, kRestRecip[n]);
  // Falls through from the first column of the rest to the last.
  int j = 0;
  auto px = [&]() {
    ShadePixel<V, true>(colour + j, depth + (F::Z ? j : 0), &tex, st.zVal, st.val);
    st.Advance();
    ++j;
  };
  switch (n) {
    case 15:
      px();
      [[fallthrough]];
    case 14:
      px();
      [[fallthrough]];
    case 13:
      px();
      [[fallthrough]];
    case 12:
      px();
      [[fallthrough]];
    case 11:
      px();
      [[fallthrough]];
    case 10:
      px();
      [[fallthrough]];
    case 9:
      px();
      [[fallthrough]];
    case 8:
      px();
      [[fallthrough]];
    case 7:
      px();
      [[fallthrough]];
    case 6:
      px();
      [[fallthrough]];
    case 5:
      px();
      [[fallthrough]];
    case 4:
      px();
      [[fallthrough]];
    case 3:
      px();
      [[fallthrough]];
    case 2:
      px();
      [[fallthrough]];
    default:
      px();
  }
}

}  // namespace

#define KORVEX_SPAN_FILLER(suffix, v)                                                         \
  void FillSpan_##suffix(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, \
                         int32_t clipX1) {                                                    \
    FillSpanImpl<v>(left, right, clipX0, clipX1);                                             \
  }
KORVEX_SHADER_VARIANTS(KORVEX_SPAN_FILLER)
#undef KORVEX_SPAN_FILLER

}  // namespace swr
