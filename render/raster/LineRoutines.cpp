// The sixteen line routines: an integer DDA along the major axis. The minor
// coordinate and every value advance by exact floor-division steps, so the
// k-th of n pixels carries start + floor(k * (end - start) / n) and the end
// pixel gets the end vertex's values exactly. The start pixel is not drawn.
#include <cstddef>

#include "render/FixedMath.h"
#include "render/Rasterizer.h"
#include "render/RenderState.h"
#include "render/LineSpanShading.h"

namespace swr {
namespace {

using linespan::Features;
using linespan::ShadePixel;
using linespan::TexelSource;

// Quantities stepped along a line of n steps: each advances by the floor
// quotient q of its change by n and carries the remainder r in its error e.
template <int N>
struct LineSteppers {
  uint32_t value[N];
  int32_t q[N];
  int32_t r[N];
  int32_t e[N];

  inline void Init(int i, int32_t from, int32_t to, int32_t n) {
    value[i] = static_cast<uint32_t>(from);
    floor_divmod(wrap_sub(to, from), n, &q[i], &r[i]);
    e[i] = 0;
  }
  inline void Step(int32_t n) {
    // Branch-free carry: the carries of a line follow no pattern the
    // branch predictor could learn. Unrolled, so the values stay in registers.
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i) {
      e[i] += r[i];
      const int32_t carry = e[i] >= n;
      value[i] += static_cast<uint32_t>(q[i] + carry);
      e[i] -= n & -carry;
    }
  }
  // The state after k of the n steps at once: k*q plus the carries of k*r.
  inline void Skip(int32_t k, int32_t n) {
    for (int i = 0; i < N; ++i) {
      const uint64_t rk = static_cast<uint64_t>(r[i]) * static_cast<uint64_t>(k);
      value[i] += static_cast<uint32_t>(q[i]) * static_cast<uint32_t>(k) +
                  static_cast<uint32_t>(rk / static_cast<uint64_t>(n));
      e[i] = static_cast<int32_t>(rk % static_cast<uint64_t>(n));
    }
  }
};

template <unsigned V, bool XMajor>
void WalkLine(const RasterizerTemplateShaderBase& rz, const TransformedVertex* a, const TransformedVertex* b,
              int32_t x, int32_t y, int32_t n, int32_t dMinor, int32_t s) {
  typedef Features<V> F;
  constexpr int NV = F::Varyings;

  // Slot 0 is the minor coordinate, then z (depth variants), then the
  // varyings the pixel uses, so that the varyings lie contiguous.
  constexpr int ZI = 1, VI = F::Z ? 2 : 1;
  LineSteppers<VI + NV> st;
  const int32_t minor0 = XMajor ? y : x;
  st.Init(0, minor0, wrap_add(minor0, dMinor), n);
  if constexpr (F::Z) st.Init(ZI, a->z, b->z, n);
#pragma GCC unroll 8
  for (int k = 0; k < NV; ++k) st.Init(VI + k, a->varyings[k], b->varyings[k], n);

  const RenderState& rs = renderState;
  uint16_t* const colourBuffer = rs.colourBuffer;
  uint16_t* const depthBuffer = rs.depthBuffer;
  const ptrdiff_t pitch = rs.pitch;
  const TexelSource tex = linespan::TexelSourceOf<F::T>(rs.texture);
  const int32_t cx0 = rz.clipX0, cx1 = rz.clipX1, cy0 = rz.clipY0, cy1 = rz.clipY1;
  const uint32_t rowOffset = static_cast<uint32_t>(rz.rowOffset);
  const uint32_t rowMask = static_cast<uint32_t>(rz.rowMask);

  // Only the steps whose major coordinate lies inside the clip range can
  // draw; the steps before them are taken at once, those after are not.
  const int64_t major0 = XMajor ? x : y;
  const int64_t lo = XMajor ? cx0 : cy0, hi = XMajor ? cx1 : cy1;
  int64_t first = s > 0 ? lo - major0 : major0 - hi + 1;
  int64_t last = s > 0 ? hi - 1 - major0 : major0 - lo;
  if (first < 1) first = 1;
  if (last > n) last = n;
  if (first > last) return;
  st.Skip(static_cast<int32_t>(first - 1), n);
  int32_t major = static_cast<int32_t>(major0 + s * (first - 1));

  for (int32_t k = static_cast<int32_t>(first); k <= last; ++k) {
    st.Step(n);
    major += s;
    const int32_t minor = static_cast<int32_t>(st.value[0]);
    x = XMajor ? major : minor;
    y = XMajor ? minor : major;
    if (((static_cast<uint32_t>(y) + rowOffset) & rowMask) != 0) continue;
    if (XMajor ? (y < cy0 || y >= cy1) : (x < cx0 || x >= cx1)) continue;
    const ptrdiff_t index = static_cast<ptrdiff_t>(y) * pitch + x;
    ShadePixel<V>(colourBuffer + index, F::Z ? depthBuffer + index : nullptr, &tex, F::Z ? st.value[ZI] : 0u,
                  st.value + VI);
  }
}

template <unsigned V>
void DrawLineImpl(const RasterizerTemplateShaderBase& rz, const TransformedVertex* a,
                  const TransformedVertex* b) {
  if (!linespan::CanSample<V>(renderState.texture)) return;
  const int32_t x0 = a->x >> 4, y0 = a->y >> 4;
  const int32_t dx = (b->x >> 4) - x0, dy = (b->y >> 4) - y0;
  if (dx == 0 && dy == 0) return;
  const int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx > ady)
    WalkLine<V, true>(rz, a, b, x0, y0, adx, dy, dx > 0 ? 1 : -1);
  else
    WalkLine<V, false>(rz, a, b, x0, y0, ady, dx, dy > 0 ? 1 : -1);
}

}  // namespace

#define KORVEX_LINE_ROUTINE(suffix, v)                                                     \
  void RasterizerTemplateShaderBase::RasterizeLine_##suffix(const TransformedVertex* v0,   \
                                                            const TransformedVertex* v1) { \
    DrawLineImpl<v>(*this, v0, v1);                                                        \
  }

KORVEX_SHADER_VARIANTS(KORVEX_LINE_ROUTINE)
#undef KORVEX_LINE_ROUTINE

}  // namespace swr
