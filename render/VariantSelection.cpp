// Selectors that store the routines of one shader variant (v = 8T + 4C + 2L
// + Z) or one vertex format in the rasterizer and the pipeline.
#include "render/DisplayList.h"
#include "render/GeometryPipeline.h"
#include "render/Rasterizer.h"
#include "render/RoutineTables.h"

namespace swr {

// varyingCount follows 2T + 3C + L: variant 13 (T, C and Z) gives 5, with Z adding none. The line
// and point routines come from per-variant lookups.
void RasterizerTemplateShaderBase::UseVariant(int variant) {
  varyingCount =
      ((variant & kShaderT) ? 2 : 0) + ((variant & kShaderC) ? 3 : 0) + ((variant & kShaderL) ? 1 : 0);
  drawLineFn = LineRoutineOf(variant);
  drawPointFn = PointPlotterOf(variant);
}

void RasterizerSubdivAffine::UseVariant(int variant) {
  // The base selector runs first, so the triangle routine is set together with the varying count,
  // line and point routines of the same variant.
  RasterizerTemplateShaderBase::UseVariant(variant);
  drawTriangleFn = TriangleRoutineOf(variant);
}

// For each suffix and variant pair that KORVEX_SHADER_VARIANTS passes, defines a parameterless
// selector on both classes that forwards to UseVariant.
#define KORVEX_VARIANT_SELECTORS(suffix, variant)                                   \
  void RasterizerTemplateShaderBase::UseVariant_##suffix() { UseVariant(variant); } \
  void RasterizerSubdivAffine::UseVariant_##suffix() { UseVariant(variant); }
KORVEX_SHADER_VARIANTS(KORVEX_VARIANT_SELECTORS)
#undef KORVEX_VARIANT_SELECTORS

#define KORVEX_FORMAT_SELECTOR(suffix, format) \
  void GeometryPipeline::UseVertexFormat_##suffix() { processVerticesFn = ProcessorOf(format); }
KORVEX_FORMAT_SELECTOR(TCL, kFormatT | kFormatC | kFormatL)
KORVEX_FORMAT_SELECTOR(TC, kFormatT | kFormatC)
KORVEX_FORMAT_SELECTOR(TL, kFormatT | kFormatL)
KORVEX_FORMAT_SELECTOR(T, kFormatT)
KORVEX_FORMAT_SELECTOR(CL, kFormatC | kFormatL)
KORVEX_FORMAT_SELECTOR(C, kFormatC)
KORVEX_FORMAT_SELECTOR(L, kFormatL)
KORVEX_FORMAT_SELECTOR(Plain, 0)
#undef KORVEX_FORMAT_SELECTOR

}  // namespace swr
