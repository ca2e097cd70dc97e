// The sixteen triangle routines of the rasterizer: each is the shared routine
// of TriangleRaster.h instantiated for one shader variant.
#include <new>

#include "render/Rasterizer.h"
#include "render/RenderState.h"
#include "render/RoutineTables.h"
#include "render/raster/TriangleRaster.h"

namespace swr {

namespace {

// Builds a rasterizer target by value. The colour and depth buffers and the pitch come from the
// global renderState. The clip rectangle, row offset and mask, and span-filler settings come from
// rz. Bit 8 of the variant V selects which TexelSourceOf form is built from the texture.
template <unsigned V>
inline TriangleTarget TargetOf(const RasterizerSubdivAffine& rz) {
  const RenderState& s = renderState;
  return {s.colourBuffer,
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
}

// Per-triangle path: each call repeats the CanSample test and rebuilds the target. When the
// texture cannot be sampled for V, the triangle is dropped without any error.
template <unsigned V>
inline void RasterizeWith(const RasterizerSubdivAffine& rz, const TransformedVertex* a,
                          const TransformedVertex* b, const TransformedVertex* c) {
  if (!linespan::CanSample<V>(renderState.texture)) return;
  tri::RasterizeTriangle<V>(TargetOf<V>(rz), a, b, c);
}

// Guarantees that the placement new in PrepareWith fits the sink's raw target storage and meets
// its alignment.
static_assert(sizeof(TriangleTarget) <= sizeof(TriangleSink::target) &&
                  alignof(TriangleTarget) <= alignof(TriangleSink),
              "a triangle target fits a sink");

// Reads the target that PrepareWith<V> constructed in the sink's storage. std::launder is needed
// because that object was made by placement new inside a byte buffer. Use it only on a sink
// prepared with the same V.
template <unsigned V>
void DrawPrepared(const TriangleSink& sink, const TransformedVertex* a, const TransformedVertex* b,
                  const TransformedVertex* c) {
  tri::RasterizeTriangle<V>(*std::launder(reinterpret_cast<const TriangleTarget*>(sink.target)), a, b, c);
}

// Installed when the texture cannot be sampled, so a prepared batch draws nothing, matching
// RasterizeWith's early return.
void DrawNothing(const TriangleSink&, const TransformedVertex*, const TransformedVertex*,
                 const TransformedVertex*) {}

// Runs the sampling test and builds the target once for a whole batch instead of once per
// triangle.
template <unsigned V>
void PrepareWith(const RasterizerSubdivAffine& rz, TriangleSink* sink) {
  if (!linespan::CanSample<V>(renderState.texture)) {
    sink->draw = &DrawNothing;
    return;
  }
  new (sink->target) TriangleTarget(TargetOf<V>(rz));
  sink->draw = &DrawPrepared<V>;
}

}  // namespace

// Defines one member routine per shader variant, using the suffix and variant pairs that
// KORVEX_SHADER_VARIANTS supplies.
#define KORVEX_TRIANGLE_ROUTINE(suffix, variant)                                               \
  void RasterizerSubdivAffine::RasterizeTriangle_##suffix(                                     \
      const TransformedVertex* v0, const TransformedVertex* v1, const TransformedVertex* v2) { \
    RasterizeWith<variant>(*this, v0, v1, v2);                                                 \
  }
KORVEX_SHADER_VARIANTS(KORVEX_TRIANGLE_ROUTINE)
#undef KORVEX_TRIANGLE_ROUTINE

void RasterizerSubdivAffine::PrepareTriangles(TriangleSink* sink) {
  // Set before choosing a path, so the fallback at the end also receives the rasterizer.
  sink->rasterizer = this;
  typedef void (*PrepareFn)(const RasterizerSubdivAffine&, TriangleSink*);
#define KORVEX_TRIANGLE_PREPARE(suffix, v) \
  {&RasterizerSubdivAffine::RasterizeTriangle_##suffix, &PrepareWith<v>},
  // Pairs each member routine with its PrepareWith, in the same order as the table in
  // TriangleRoutineOf.
  static const struct {
    TriangleFn routine;
    PrepareFn prepare;
  } routines[16] = {KORVEX_SHADER_VARIANTS(KORVEX_TRIANGLE_PREPARE)};
#undef KORVEX_TRIANGLE_PREPARE
  // Compares member pointers one by one. For example, a routine set through TriangleRoutineOf(5)
  // matches the sixth entry and gets PrepareWith for that same variant.
  for (const auto& r : routines) {
    if (drawTriangleFn == r.routine) {
      r.prepare(*this, sink);
      return;
    }
  }
  // No routine (nothing is drawn) or one set from outside.
  IRasterizer::PrepareTriangles(sink);
}

// Masking with 15 maps any int into the table. For example, 21 & 15 = 5 and -1 & 15 = 15.
RasterizerSubdivAffine::TriangleFn TriangleRoutineOf(int variant) {
  using R = RasterizerSubdivAffine;
#define KORVEX_TRIANGLE_ENTRY(suffix, v) &R::RasterizeTriangle_##suffix,
  static const R::TriangleFn routines[16] = {KORVEX_SHADER_VARIANTS(KORVEX_TRIANGLE_ENTRY)};
#undef KORVEX_TRIANGLE_ENTRY
  return routines[variant & 15];
}

// Same lookup as TriangleRoutineOf, but over the line routines of RasterizerTemplateShaderBase.
RasterizerTemplateShaderBase::LineFn LineRoutineOf(int variant) {
  using R = RasterizerTemplateShaderBase;
#define KORVEX_LINE_ENTRY(suffix, v) &R::RasterizeLine_##suffix,
  static const R::LineFn routines[16] = {KORVEX_SHADER_VARIANTS(KORVEX_LINE_ENTRY)};
#undef KORVEX_LINE_ENTRY
  return routines[variant & 15];
}

}  // namespace swr
