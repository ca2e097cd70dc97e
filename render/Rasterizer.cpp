/*
 * Plots single points and fills the default triangle sink; it also keeps the clip rectangle inside
 * the render target. SetClipRect stores the requested rectangle and SetTargetSize stores the
 * target size. Both then call ClampClipRect, which derives clipX0..clipY1 from the two. The point
 * plotters read that clip, the row filter and the render state, then hand the pixel to the shared
 * linespan shading. PointPlotterOf maps a variant number to its plotter.
 */
#include "render/Rasterizer.h"

#include "render/RenderState.h"
#include "render/LineSpanShading.h"

namespace swr {

namespace {

// Clamps into [0, hi], with hi inclusive because the clip ends are exclusive: ClampTo(-5, 320) is
// 0 and ClampTo(400, 320) is 320.
inline int32_t ClampTo(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// The default sink routine ignores sink.target and forwards to the virtual DrawTriangle of the
// rasterizer stored in the sink.
void DrawThroughRasterizer(const TriangleSink& sink, const TransformedVertex* v0, const TransformedVertex* v1,
                           const TransformedVertex* v2) {
  sink.rasterizer->DrawTriangle(v0, v1, v2);
}

}  // namespace

// Only draw and rasterizer are set; target is left as it was, since DrawThroughRasterizer never
// reads it.
void IRasterizer::PrepareTriangles(TriangleSink* sink) {
  sink->draw = &DrawThroughRasterizer;
  sink->rasterizer = this;
}

void RasterizerTemplateShaderBase::SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  requestX0 = x;
  requestY0 = y;
  // A negative width or height gives an end below its start, so after clamping no column or row
  // passes the plotter's test.
  requestX1 = wrap_add(x, width);
  requestY1 = wrap_add(y, height);
  ClampClipRect();
}

void RasterizerTemplateShaderBase::SetTargetSize(int32_t width, int32_t height) {
  // A negative size counts as 0, which collapses the clip to an empty rectangle.
  targetWidth = width < 0 ? 0 : width;
  targetHeight = height < 0 ? 0 : height;
  // Clamping again here means the clip is the same whichever of SetClipRect and SetTargetSize runs
  // last.
  ClampClipRect();
}

void RasterizerTemplateShaderBase::ClampClipRect() {
  // Example: a request of x = -10 and width = 100 on a 64-wide target gives clipX0 = 0 and clipX1
  // = 64.
  clipX0 = ClampTo(requestX0, targetWidth);
  clipY0 = ClampTo(requestY0, targetHeight);
  clipX1 = ClampTo(requestX1, targetWidth);
  clipY1 = ClampTo(requestY1, targetHeight);
}

template <int Variant>
void RasterizerTemplateShaderBase::PlotPointVariant(const TransformedVertex* v) {
  // The 28.4 position is shifted arithmetically, so it floors: x = -8 (-0.5 pixel) gives column
  // -1, which is then rejected.
  int32_t c = fixed_asr32(v->x, 4);
  int32_t r = fixed_asr32(v->y, 4);
  if (c < clipX0 || c >= clipX1 || r < clipY0 || r >= clipY1) return;
  // Any row where (r + rowOffset) has a bit set under rowMask is skipped; with rowMask 1, only
  // rows where that sum is even are plotted.
  if ((wrap_add(r, rowOffset) & rowMask) != 0) return;
  const RenderState& s = renderState;
  if (!linespan::CanSample<Variant>(s.texture)) return;
  // The same offset addresses both the colour buffer and the depth buffer, so both are laid out
  // with s.pitch.
  const int32_t i = r * s.pitch + c;
  const linespan::TexelSource tex = linespan::TexelSourceOf<(Variant & 8) != 0>(s.texture);
  // The varyings are read as the unsigned words the shading rules work on.
  linespan::ShadePixel<Variant>(s.colourBuffer + i, (Variant & 1) ? s.depthBuffer + i : nullptr, &tex,
                                static_cast<uint32_t>(v->z), reinterpret_cast<const uint32_t*>(v->varyings));
}

void RasterizerTemplateShaderBase::PlotPoint_Plain(const TransformedVertex* v) { PlotPointVariant<0>(v); }
void RasterizerTemplateShaderBase::PlotPoint_Z(const TransformedVertex* v) { PlotPointVariant<1>(v); }
void RasterizerTemplateShaderBase::PlotPoint_L(const TransformedVertex* v) { PlotPointVariant<2>(v); }
void RasterizerTemplateShaderBase::PlotPoint_LZ(const TransformedVertex* v) { PlotPointVariant<3>(v); }
void RasterizerTemplateShaderBase::PlotPoint_C(const TransformedVertex* v) { PlotPointVariant<4>(v); }
void RasterizerTemplateShaderBase::PlotPoint_CZ(const TransformedVertex* v) { PlotPointVariant<5>(v); }
void RasterizerTemplateShaderBase::PlotPoint_CL(const TransformedVertex* v) { PlotPointVariant<6>(v); }
void RasterizerTemplateShaderBase::PlotPoint_CLZ(const TransformedVertex* v) { PlotPointVariant<7>(v); }
void RasterizerTemplateShaderBase::PlotPoint_T(const TransformedVertex* v) { PlotPointVariant<8>(v); }
void RasterizerTemplateShaderBase::PlotPoint_TZ(const TransformedVertex* v) { PlotPointVariant<9>(v); }
void RasterizerTemplateShaderBase::PlotPoint_TL(const TransformedVertex* v) { PlotPointVariant<10>(v); }
void RasterizerTemplateShaderBase::PlotPoint_TLZ(const TransformedVertex* v) { PlotPointVariant<11>(v); }
void RasterizerTemplateShaderBase::PlotPoint_TC(const TransformedVertex* v) { PlotPointVariant<12>(v); }
void RasterizerTemplateShaderBase::PlotPoint_TCZ(const TransformedVertex* v) { PlotPointVariant<13>(v); }
void RasterizerTemplateShaderBase::PlotPoint_TCL(const TransformedVertex* v) { PlotPointVariant<14>(v); }
void RasterizerTemplateShaderBase::PlotPoint_TCLZ(const TransformedVertex* v) { PlotPointVariant<15>(v); }

RasterizerTemplateShaderBase::PointFn RasterizerTemplateShaderBase::PointPlotterOf(int variant) {
  static const PointFn plotters[16] = {
      &RasterizerTemplateShaderBase::PlotPoint_Plain, &RasterizerTemplateShaderBase::PlotPoint_Z,
      &RasterizerTemplateShaderBase::PlotPoint_L,     &RasterizerTemplateShaderBase::PlotPoint_LZ,
      &RasterizerTemplateShaderBase::PlotPoint_C,     &RasterizerTemplateShaderBase::PlotPoint_CZ,
      &RasterizerTemplateShaderBase::PlotPoint_CL,    &RasterizerTemplateShaderBase::PlotPoint_CLZ,
      &RasterizerTemplateShaderBase::PlotPoint_T,     &RasterizerTemplateShaderBase::PlotPoint_TZ,
      &RasterizerTemplateShaderBase::PlotPoint_TL,    &RasterizerTemplateShaderBase::PlotPoint_TLZ,
      &RasterizerTemplateShaderBase::PlotPoint_TC,    &RasterizerTemplateShaderBase::PlotPoint_TCZ,
      &RasterizerTemplateShaderBase::PlotPoint_TCL,   &RasterizerTemplateShaderBase::PlotPoint_TCLZ,
  };
  // Masking keeps any int inside the table; for example, 13 = 8T + 4C + Z selects PlotPoint_TCZ.
  return plotters[variant & 15];
}

}  // namespace swr
