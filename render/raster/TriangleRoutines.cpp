// The sixteen triangle routines of the rasterizer: each is the shared routine
// of TriangleRaster.h instantiated for one shader variant.
#include "render/Rasterizer.h"
#include "render/RenderState.h"
#include "render/raster/RoutineTables.h"
#include "render/raster/TriangleRaster.h"

namespace swr {

namespace {

template <unsigned V>
inline void RasterizeWith(const RasterizerSubdivAffine& rz, const TransformedVertex* a,
                          const TransformedVertex* b, const TransformedVertex* c) {
    const RenderState& s = renderState;
    TriangleTarget t;
    t.colourBuffer = s.colourBuffer;
    t.depthBuffer = s.depthBuffer;
    t.pitch = s.pitch;
    t.clipX0 = rz.clipX0, t.clipY0 = rz.clipY0, t.clipX1 = rz.clipX1, t.clipY1 = rz.clipY1;
    t.rowOffset = rz.rowOffset, t.rowMask = rz.rowMask;
    t.useSpanFillers = rz.useSpanFillers != 0;
    t.spanAreaThreshold = rz.spanAreaThreshold;
    t.texels = s.texture.texels;
    t.texWidth = s.texture.width, t.texHeight = s.texture.height;
    t.colourKey = s.texture.colourKey;
    t.colourKeyEnabled = s.texture.colourKeyEnabled != 0;
    tri::RasterizeTriangle<V>(t, a, b, c);
}

}  // namespace

#define KORVEX_TRIANGLE_ROUTINE(suffix, variant)                                                  \
    void RasterizerSubdivAffine::RasterizeTriangle_##suffix(                                      \
        const TransformedVertex* v0, const TransformedVertex* v1, const TransformedVertex* v2) { \
        RasterizeWith<variant>(*this, v0, v1, v2);                                                \
    }
KORVEX_TRIANGLE_ROUTINE(Plain, 0)
KORVEX_TRIANGLE_ROUTINE(Z, 1)
KORVEX_TRIANGLE_ROUTINE(L, 2)
KORVEX_TRIANGLE_ROUTINE(LZ, 3)
KORVEX_TRIANGLE_ROUTINE(C, 4)
KORVEX_TRIANGLE_ROUTINE(CZ, 5)
KORVEX_TRIANGLE_ROUTINE(CL, 6)
KORVEX_TRIANGLE_ROUTINE(CLZ, 7)
KORVEX_TRIANGLE_ROUTINE(T, 8)
KORVEX_TRIANGLE_ROUTINE(TZ, 9)
KORVEX_TRIANGLE_ROUTINE(TL, 10)
KORVEX_TRIANGLE_ROUTINE(TLZ, 11)
KORVEX_TRIANGLE_ROUTINE(TC, 12)
KORVEX_TRIANGLE_ROUTINE(TCZ, 13)
KORVEX_TRIANGLE_ROUTINE(TCL, 14)
KORVEX_TRIANGLE_ROUTINE(TCLZ, 15)
#undef KORVEX_TRIANGLE_ROUTINE

RasterizerSubdivAffine::TriangleFn TriangleRoutineOf(int variant) {
    using R = RasterizerSubdivAffine;
    static const R::TriangleFn routines[16] = {
        &R::RasterizeTriangle_Plain, &R::RasterizeTriangle_Z,   &R::RasterizeTriangle_L,
        &R::RasterizeTriangle_LZ,    &R::RasterizeTriangle_C,   &R::RasterizeTriangle_CZ,
        &R::RasterizeTriangle_CL,    &R::RasterizeTriangle_CLZ, &R::RasterizeTriangle_T,
        &R::RasterizeTriangle_TZ,    &R::RasterizeTriangle_TL,  &R::RasterizeTriangle_TLZ,
        &R::RasterizeTriangle_TC,    &R::RasterizeTriangle_TCZ, &R::RasterizeTriangle_TCL,
        &R::RasterizeTriangle_TCLZ,
    };
    return routines[variant & 15];
}

RasterizerTemplateShaderBase::LineFn LineRoutineOf(int variant) {
    using R = RasterizerTemplateShaderBase;
    static const R::LineFn routines[16] = {
        &R::RasterizeLine_Plain, &R::RasterizeLine_Z,   &R::RasterizeLine_L,   &R::RasterizeLine_LZ,
        &R::RasterizeLine_C,     &R::RasterizeLine_CZ,  &R::RasterizeLine_CL,  &R::RasterizeLine_CLZ,
        &R::RasterizeLine_T,     &R::RasterizeLine_TZ,  &R::RasterizeLine_TL,  &R::RasterizeLine_TLZ,
        &R::RasterizeLine_TC,    &R::RasterizeLine_TCZ, &R::RasterizeLine_TCL, &R::RasterizeLine_TCLZ,
    };
    return routines[variant & 15];
}

}  // namespace swr
