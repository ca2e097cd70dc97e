// Span fillers: one row of one triangle, perspective-corrected every 16
// pixels. Called only by the triangle routine of the same variant, once per
// drawn row of its span path, with the span-path edges of TriangleEdge.h.
#pragma once

#include <cstdint>

#include "render/raster/TriangleEdge.h"

namespace swr {

using SpanFillerFn = void (*)(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0,
                              int32_t clipX1);

// Index 0 of kSpanFillers (V = 8T + 4C + 2L + Z). With neither varyings nor depth, FillSpanImpl
// skips the gradient set-up. It shades row left->y from max(left->x, clipX0) up to min(right->x,
// clipX1), and returns at once when that range is empty.
void FillSpan_Plain(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
// Index 1, depth alone: z starts at left->value[1] plus ddx[1] times the columns cut by clipX0,
// and is never divided by w.
void FillSpan_Z(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_L(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_LZ(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
// Index 4: the vertex colour's varyings are stepped per column and passed through ScaleColours
// before shading.
void FillSpan_C(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_CZ(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_CL(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_CLZ(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
// Index 8: the varyings are exact at both ends of each 16-column block. For example, a 37-column
// row shades two blocks of 16, then a rest of 5 whose step uses kRestRecip[5] = 13107.
void FillSpan_T(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_TZ(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_TL(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_TLZ(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_TC(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_TCZ(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
void FillSpan_TCL(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);
// Index 15, the last entry, carrying T, C, L and Z together.
void FillSpan_TCLZ(const TriangleEdge* left, const TriangleEdge* right, int32_t clipX0, int32_t clipX1);

// Indexed by ShaderVariant (8T + 4C + 2L + Z).
constexpr SpanFillerFn kSpanFillers[16] = {
    FillSpan_Plain, FillSpan_Z,   FillSpan_L,   FillSpan_LZ,   FillSpan_C,  FillSpan_CZ,
    FillSpan_CL,    FillSpan_CLZ, FillSpan_T,   FillSpan_TZ,   FillSpan_TL, FillSpan_TLZ,
    FillSpan_TC,    FillSpan_TCZ, FillSpan_TCL, FillSpan_TCLZ,
};

}  // namespace swr
