// The rasterizer classes: the abstract interface the geometry pipeline talks
// to, the shared clip/row state with the point plotters, and the triangle
// rasterizer whose member routines (render/raster/) fill the triangles.
#ifndef KORVEX_RENDER_RASTERIZER_H
#define KORVEX_RENDER_RASTERIZER_H

#include <cstdint>

#include "render/FixedMath.h"

// Every shader variant as X(suffix, v), v = 8T + 4C + 2L + Z.
#define KORVEX_SHADER_VARIANTS(X)                                                                    \
  X(Plain, 0)                                                                                        \
  X(Z, 1) X(L, 2) X(LZ, 3) X(C, 4) X(CZ, 5) X(CL, 6) X(CLZ, 7) X(T, 8) X(TZ, 9) X(TL, 10) X(TLZ, 11) \
      X(TC, 12) X(TCZ, 13) X(TCL, 14) X(TCLZ, 15)
#define KORVEX_DECLARE_VARIANT_SELECTOR(suffix, v) void UseVariant_##suffix();

namespace swr {

// Maximum number of interpolated values a vertex carries.
constexpr int kMaxVaryings = 8;

// One vertex of the pipeline: clip space until projection, then x, y in 28.4
// screen pixels (y down) and z the depth value (upper 16 bits stored).
// The varyings are packed u, v, r, g, b, light: only those of the format.
struct TransformedVertex {
  Fixed x = 0;
  Fixed y = 0;
  Fixed z = 0;
  Fixed w = 0;
  Fixed varyings[kMaxVaryings] = {};
};

// Interpolation slots of the two row paths of the triangle routines.
constexpr int kSpanPathSlots = 10;   // 1/w, z, varying k / w in slot 2 + k
constexpr int kInlinePathSlots = 9;  // z, varying k in slot 1 + k

// Per-triangle gradients of the slots.
template <int N>
struct SpanGradientsT {
  Fixed ddx[N];  // change per pixel step in x
  Fixed ddy[N];  // change per pixel step in y
};

// Walker of one triangle edge, from its upper to its lower vertex.
template <int N>
struct TriangleEdgeT {
  int32_t x;                 // first covered column on row y
  int32_t xStep;             // floor(dx / dy)
  int32_t errorStep;         // (16 dx) mod (16 dy)
  int32_t errorDenominator;  // 16 dy
  int32_t error;             // running remainder, 0 <= error < 16 dy
  int32_t y;                 // first row; the walk keeps the left edge's current
  int32_t rowsLeft;          // rows covered from y (read before the walk)
  Fixed value[N];            // slots at the sample point of (x, y)
  Fixed valueStep[N];        // ddy + xStep * ddx
  Fixed valueCarryStep[N];   // valueStep + ddx, for rows where x steps one further
  SpanGradientsT<N>* gradients;
};

// The span-path records are the layout the span fillers read.
typedef SpanGradientsT<kSpanPathSlots> SpanGradients;
typedef TriangleEdgeT<kSpanPathSlots> TriangleEdge;
typedef SpanGradientsT<kInlinePathSlots> InlineSpanGradients;
typedef TriangleEdgeT<kInlinePathSlots> InlineTriangleEdge;

class IRasterizer;

// Triangles drawn one after another while nothing the rasterizer reads
// changes (IRasterizer::PrepareTriangles): draw(sink, v0, v1, v2) does what
// DrawTriangle(v0, v1, v2) does, without looking up the routine and its
// target again for every triangle.
struct TriangleSink {
  typedef void (*DrawFn)(const TriangleSink& sink, const TransformedVertex* v0, const TransformedVertex* v1,
                         const TransformedVertex* v2);
  DrawFn draw = nullptr;
  IRasterizer* rasterizer = nullptr;
  // What the routine reads, in the form it reads it; set by the rasterizer.
  alignas(16) unsigned char target[128];
};

class IRasterizer {
 public:
  constexpr IRasterizer() {}
  virtual ~IRasterizer() = default;
  virtual int32_t GetVaryingCount() const = 0;
  virtual void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void DrawTriangle(const TransformedVertex* v0, const TransformedVertex* v1,
                            const TransformedVertex* v2) = 0;
  // Fills sink for the triangles drawn next; valid until the rasterizer or
  // the render state changes. By default each goes through DrawTriangle.
  virtual void PrepareTriangles(TriangleSink* sink);
  virtual void DrawLine(const TransformedVertex* v0, const TransformedVertex* v1) = 0;
  virtual void DrawPoint(const TransformedVertex* v) = 0;
};

class RasterizerTemplateShaderBase : public IRasterizer {
 public:
  typedef void (RasterizerTemplateShaderBase::*LineFn)(const TransformedVertex*, const TransformedVertex*);
  typedef void (RasterizerTemplateShaderBase::*PointFn)(const TransformedVertex*);

  constexpr RasterizerTemplateShaderBase() {}

  int32_t GetVaryingCount() const override { return varyingCount; }
  // clip = [max(x,0), max(x+w,0)) x [max(y,0), max(y+h,0)), additionally
  // kept inside the render target so no routine writes past the buffers.
  void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void DrawLine(const TransformedVertex* v0, const TransformedVertex* v1) override {
    if (drawLineFn) (this->*drawLineFn)(v0, v1);
  }
  void DrawPoint(const TransformedVertex* v) override {
    if (drawPointFn) (this->*drawPointFn)(v);
  }

  // Size of the buffers drawn into; the clip rectangle is the requested one
  // kept inside it, whichever of the two is set first.
  void SetTargetSize(int32_t width, int32_t height);

  // Point plotters, one per shader variant (suffix letters T, C, L, Z).
  void PlotPoint_Plain(const TransformedVertex* v);
  void PlotPoint_Z(const TransformedVertex* v);
  void PlotPoint_L(const TransformedVertex* v);
  void PlotPoint_LZ(const TransformedVertex* v);
  void PlotPoint_C(const TransformedVertex* v);
  void PlotPoint_CZ(const TransformedVertex* v);
  void PlotPoint_CL(const TransformedVertex* v);
  void PlotPoint_CLZ(const TransformedVertex* v);
  void PlotPoint_T(const TransformedVertex* v);
  void PlotPoint_TZ(const TransformedVertex* v);
  void PlotPoint_TL(const TransformedVertex* v);
  void PlotPoint_TLZ(const TransformedVertex* v);
  void PlotPoint_TC(const TransformedVertex* v);
  void PlotPoint_TCZ(const TransformedVertex* v);
  void PlotPoint_TCL(const TransformedVertex* v);
  void PlotPoint_TCLZ(const TransformedVertex* v);

  // Line routines, one per shader variant (defined with the raster routines).
  void RasterizeLine_Plain(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_Z(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_L(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_LZ(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_C(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_CZ(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_CL(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_CLZ(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_T(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_TZ(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_TL(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_TLZ(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_TC(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_TCZ(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_TCL(const TransformedVertex* v0, const TransformedVertex* v1);
  void RasterizeLine_TCLZ(const TransformedVertex* v0, const TransformedVertex* v1);

  // The point plotter of shader variant v (0..15).
  static PointFn PointPlotterOf(int variant);

  // Variant selection: varyingCount, drawLineFn and drawPointFn of shader
  // variant v (0..15), or of the variant a selector names.
  void UseVariant(int variant);
  KORVEX_SHADER_VARIANTS(KORVEX_DECLARE_VARIANT_SELECTOR)

  int32_t clipX0 = 0;
  int32_t clipY0 = 0;
  int32_t clipX1 = 0;  // exclusive
  int32_t clipY1 = 0;  // exclusive
  int32_t rowOffset = 0;
  int32_t rowMask = 0;
  int32_t varyingCount = 0;
  LineFn drawLineFn = nullptr;
  PointFn drawPointFn = nullptr;
  // Render target size; 0 until a target is set, so nothing is drawn before.
  int32_t targetWidth = 0;
  int32_t targetHeight = 0;

 private:
  template <int Variant>
  void PlotPointVariant(const TransformedVertex* v);
  // clip = the requested rectangle clamped to the target.
  void ClampClipRect();

  // The rectangle as last requested (ends exclusive), before clamping.
  int32_t requestX0 = 0;
  int32_t requestY0 = 0;
  int32_t requestX1 = 0;
  int32_t requestY1 = 0;
};

class RasterizerSubdivAffine : public RasterizerTemplateShaderBase {
 public:
  typedef void (RasterizerSubdivAffine::*TriangleFn)(const TransformedVertex*, const TransformedVertex*,
                                                     const TransformedVertex*);

  constexpr RasterizerSubdivAffine() {}

  void DrawTriangle(const TransformedVertex* v0, const TransformedVertex* v1,
                    const TransformedVertex* v2) override {
    if (drawTriangleFn) (this->*drawTriangleFn)(v0, v1, v2);
  }
  // The routine of drawTriangleFn called straight, with its target built once.
  void PrepareTriangles(TriangleSink* sink) override;

  // Triangle routines, one per shader variant (defined with the raster
  // routines); v0, v1, v2 counter-clockwise on screen.
  void RasterizeTriangle_Plain(const TransformedVertex* v0, const TransformedVertex* v1,
                               const TransformedVertex* v2);
  void RasterizeTriangle_Z(const TransformedVertex* v0, const TransformedVertex* v1,
                           const TransformedVertex* v2);
  void RasterizeTriangle_L(const TransformedVertex* v0, const TransformedVertex* v1,
                           const TransformedVertex* v2);
  void RasterizeTriangle_LZ(const TransformedVertex* v0, const TransformedVertex* v1,
                            const TransformedVertex* v2);
  void RasterizeTriangle_C(const TransformedVertex* v0, const TransformedVertex* v1,
                           const TransformedVertex* v2);
  void RasterizeTriangle_CZ(const TransformedVertex* v0, const TransformedVertex* v1,
                            const TransformedVertex* v2);
  void RasterizeTriangle_CL(const TransformedVertex* v0, const TransformedVertex* v1,
                            const TransformedVertex* v2);
  void RasterizeTriangle_CLZ(const TransformedVertex* v0, const TransformedVertex* v1,
                             const TransformedVertex* v2);
  void RasterizeTriangle_T(const TransformedVertex* v0, const TransformedVertex* v1,
                           const TransformedVertex* v2);
  void RasterizeTriangle_TZ(const TransformedVertex* v0, const TransformedVertex* v1,
                            const TransformedVertex* v2);
  void RasterizeTriangle_TL(const TransformedVertex* v0, const TransformedVertex* v1,
                            const TransformedVertex* v2);
  void RasterizeTriangle_TLZ(const TransformedVertex* v0, const TransformedVertex* v1,
                             const TransformedVertex* v2);
  void RasterizeTriangle_TC(const TransformedVertex* v0, const TransformedVertex* v1,
                            const TransformedVertex* v2);
  void RasterizeTriangle_TCZ(const TransformedVertex* v0, const TransformedVertex* v1,
                             const TransformedVertex* v2);
  void RasterizeTriangle_TCL(const TransformedVertex* v0, const TransformedVertex* v1,
                             const TransformedVertex* v2);
  void RasterizeTriangle_TCLZ(const TransformedVertex* v0, const TransformedVertex* v1,
                              const TransformedVertex* v2);

  // Variant selection as in the base class, and drawTriangleFn as well.
  void UseVariant(int variant);
  KORVEX_SHADER_VARIANTS(KORVEX_DECLARE_VARIANT_SELECTOR)

  TriangleFn drawTriangleFn = nullptr;
  uint8_t useSpanFillers = 1;
  int32_t spanAreaThreshold = 0;
};

}  // namespace swr

#endif
