// The sixteen triangle routines of the rasterizer: each is the shared routine
// of TriangleRaster.h instantiated for one shader variant.
#include "render/Rasterizer.h"
#include "render/RenderState.h"
#include "render/RoutineTables.h"
#include "render/raster/TriangleRaster.h"

namespace swr {

namespace {

template <unsigned V>
inline void RasterizeWith(const RasterizerSubdivAffine& rz, const TransformedVertex* a,
                          const TransformedVertex* b, const TransformedVertex* c) {
  const RenderState& s = renderState;
  if (!linespan::CanSample<V>(s.texture)) return;
  const TriangleTarget t = {s.colourBuffer,
                            s.depthBuffer,
                            s.pitch,
                            rz.clipX0,
                            rz.clipY0,
                            rz.clipX1,
                            rz.clipY1,
                            rz.rowOffset,
                            rz.rowMask,
                            rz.useSpanFillers != 0,
                            rz.spanAreaThreshold,
                            linespan::TexelSourceOf<(V & 8) != 0>(s.texture)};
  tri::RasterizeTriangle<V>(t, a, b, c);
}

}  // namespace

#define KORVEX_TRIANGLE_ROUTINE(suffix, variant)                                               \
  void RasterizerSubdivAffine::RasterizeTriangle_##suffix(                                     \
      const TransformedVertex* v0, const TransformedVertex* v1, const TransformedVertex* v2) { \
    RasterizeWith<variant>(*this, v0, v1, v2);                                                 \
  }
KORVEX_SHADER_VARIANTS(KORVEX_TRIANGLE_ROUTINE)
#undef KORVEX_TRIANGLE_ROUTINE

RasterizerSubdivAffine::TriangleFn TriangleRoutineOf(int variant) {
  using R = RasterizerSubdivAffine;
#define KORVEX_TRIANGLE_ENTRY(suffix, v) &R::RasterizeTriangle_##suffix,
  static const R::TriangleFn routines[16] = {KORVEX_SHADER_VARIANTS(KORVEX_TRIANGLE_ENTRY)};
#undef KORVEX_TRIANGLE_ENTRY
  return routines[variant & 15];
}

RasterizerTemplateShaderBase::LineFn LineRoutineOf(int variant) {
  using R = RasterizerTemplateShaderBase;
#define KORVEX_LINE_ENTRY(suffix, v) &R::RasterizeLine_##suffix,
  static const R::LineFn routines[16] = {KORVEX_SHADER_VARIANTS(KORVEX_LINE_ENTRY)};
#undef KORVEX_LINE_ENTRY
  return routines[variant & 15];
}

}  // namespace swr
