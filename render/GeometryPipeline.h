// The geometry pipeline: shades indexed primitives into a batch, clips the
// batch to the view volume, projects it to the screen, culls by winding and
// hands the primitives to the rasterizer.
#ifndef KORVEX_RENDER_GEOMETRYPIPELINE_H
#define KORVEX_RENDER_GEOMETRYPIPELINE_H

#include <cstdint>

#include "render/FixedMath.h"
#include "render/Rasterizer.h"

struct FixedVertex;

namespace swr {

// One vertex attribute stream: element i at data + i * stride.
struct AttribArray {
  int32_t stride = 0;
  const void* data = nullptr;
};

constexpr int kPipelineStoreSize = 480;
constexpr int kTriangleBatchIndices = 96;
constexpr int kLineBatchIndices = 64;
constexpr int kPointBatchIndices = 32;
// Room of the clipper's working polygons.
constexpr int kClipPolygonMax = 12;

enum PrimitiveMode { kPrimitiveTriangles = 0, kPrimitiveLines = 1, kPrimitivePoints = 2 };

// Signed distance of v from clip plane b (0..5): x = w, x = -w, y = w,
// y = -w, z = w, z = -w. Negative means outside.
inline int32_t PlaneDistance(const TransformedVertex& v, int b) {
  switch (b) {
    case 0:
      return wrap_sub(v.w, v.x);
    case 1:
      return wrap_add(v.w, v.x);
    case 2:
      return wrap_sub(v.w, v.y);
    case 3:
      return wrap_add(v.w, v.y);
    case 4:
      return wrap_sub(v.w, v.z);
    default:
      return wrap_add(v.w, v.z);
  }
}

// Bit b set when v lies outside plane b.
inline uint8_t Outcode(const TransformedVertex& v) {
  // Sign bits gathered without a branch per plane.
  auto outside = [&v](int b) { return static_cast<uint32_t>(PlaneDistance(v, b)) >> 31 << b; };
  return static_cast<uint8_t>(outside(0) | outside(1) | outside(2) | outside(3) | outside(4) | outside(5));
}

// Negative exactly when Outcode of the position (x, y, z, w) is not 0: the
// sign bits of the six distances, gathered by one OR instead of one bit each.
inline int32_t OutsideSign(Fixed x, Fixed y, Fixed z, Fixed w) {
  return wrap_sub(w, x) | wrap_add(w, x) | wrap_sub(w, y) | wrap_add(w, y) | wrap_sub(w, z) | wrap_add(w, z);
}

// A clip-space transform as the vertex processors use it: the matrix's first
// three columns widened once, so each product is one multiply of a 64-bit
// copy, and its fourth column times the input's w, 1.0.
struct VertexTransform {
  constexpr VertexTransform() = default;
  explicit VertexTransform(const Fixed* matrix) {
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 3; ++j) m[3 * i + j] = matrix[4 * i + j];
      w[i] = fixed_term(matrix[4 * i + 3], kFixedOne);
    }
  }
  int64_t m[12] = {};
  uint64_t w[4] = {};
};

// The winding class a draw skips (the one encoding of culling below the
// front end, whose SetCullFace maps the OpenGL faces to it): class 1 holds
// the triangles counter-clockwise on the screen, class 2 the others.
enum CullMode : int32_t {
  kDrawBothClasses = 0,
  kSkipClass1 = 1,  // the back faces of SetCullFace
  kSkipClass2 = 2,  // the front faces
};

// The eight vertex formats (T, C, L bits of the shader variant).
enum VertexFormatBits { kFormatL = 1, kFormatC = 2, kFormatT = 4 };

class GeometryPipeline {
 public:
  typedef void (GeometryPipeline::*ProcessFn)(int32_t count, const int32_t* indices);

  constexpr explicit GeometryPipeline(IRasterizer* r) : rasterizer(r) {}

  void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
  void SetDepthRange(int32_t nearValue, int32_t farValue);
  void SetAttribArray(int32_t index, int32_t stride, const void* data);
  void SetCullMode(CullMode mode) { cullMode = mode; }
  // The matrix of DrawSeparateTriangles, widened here once per change
  // rather than once per draw.
  void SetTransform(const Fixed* matrix) { separateTransform = VertexTransform(matrix); }

  void DrawTriangles(int32_t count, const int32_t* indices);
  void DrawLines(int32_t count, const int32_t* indices);
  void DrawPoints(int32_t count, const int32_t* indices);
  // DrawTriangles(3, indices + k) for k = 0, 3, ... while k + 3 <= count,
  // with the vertex processor of `format` (VertexFormatBits): every triangle
  // is its own batch. A triangle inside the view volume goes straight to the
  // rasterizer, and a vertex equal to one of the triangle before reuses its
  // shaded and projected values (the same function of the same input).
  // plan (may be null): the triangles' PlanSharedCorners, which then alone
  // decides which vertices are shaded anew. The matrix is the one last
  // given to SetTransform, not renderState.mvp.
  void DrawSeparateTriangles(int format, int32_t count, const int32_t* indices,
                             const uint16_t* plan = nullptr);
  // Per triangle of DrawSeparateTriangles(.., count, indices, ..): the slot
  // (0..5) of corner i in bits 3i + 3 to 3i + 5 and, in bit i, whether the
  // corner is shaded anew; the others reuse the slot of the corner of the
  // triangle before whose vertex has the same number in sameVertex (equal
  // numbers mean equal input, DisplayList::sameVertex). Made once for a list
  // that is drawn many times, so a draw does no comparing.
  static void PlanSharedCorners(int32_t count, const int32_t* indices, const int32_t* sameVertex,
                                uint16_t* plan);

  // Batch building, used by the vertex processors.
  void Begin() {}
  TransformedVertex* AllocVertex();
  int32_t AddIndex(int32_t slot);
  void Flush();
  void FlushTriangles();
  void FlushLines();
  void FlushPoints();
  void ProjectVertices();
  // Clip space to screen: x, y in 28.4 pixels, z the depth value.
  void ProjectVertex(TransformedVertex& v) const { Project(v.x, v.y, v.z, v.w, v); }
  // The same of the clip-space position (x, y, z, w), written to v's x, y, z.
  void Project(Fixed x, Fixed y, Fixed z, Fixed w, TransformedVertex& v) const {
    Fixed r = fixed_recip_inline(w);
    Fixed xn = fixed_mul(x, r);
    Fixed yn = fixed_mul(y, r);
    Fixed zn = fixed_mul(z, r);
    v.x = fixed_asr32(wrap_add(viewportCenterX, wrap_mul(xn, viewportHalfWidth)), 12);
    v.y = fixed_asr32(wrap_sub(viewportCenterY, wrap_mul(yn, viewportHalfHeight)), 12);
    v.z = wrap_add(depthCenter, fixed_mul(zn, depthHalfRange));
  }
  // The rasterizer call of a projected triangle, by its winding and the cull
  // mode: draw(a, b, c) with the corners counter-clockwise.
  template <class Draw>
  static void CullAndDraw(const TransformedVertex* v0, const TransformedVertex* v1,
                          const TransformedVertex* v2, CullMode mode, Draw draw) {
    int32_t p = wrap_sub(wrap_mul(wrap_sub(v0->x, v1->x), wrap_sub(v2->y, v1->y)),
                         wrap_mul(wrap_sub(v0->y, v1->y), wrap_sub(v2->x, v1->x)));
    if (p > 0) {
      if (mode != kSkipClass1) draw(v0, v1, v2);
    } else {
      if (mode != kSkipClass2) draw(v2, v1, v0);
    }
  }
  void CullAndDraw(const TransformedVertex* v0, const TransformedVertex* v1, const TransformedVertex* v2) {
    CullAndDraw(v0, v1, v2, cullMode,
                [this](const TransformedVertex* a, const TransformedVertex* b, const TransformedVertex* c) {
                  rasterizer->DrawTriangle(a, b, c);
                });
  }

  // View-volume clipping of the batch.
  void ClipTriangles();
  void ClipLines();
  void ClipPoints();
  void InterpolateVertex(int32_t t, int32_t from, int32_t to);

  // Vertex processors, one per vertex format.
  void ProcessVertices_Plain(int32_t count, const int32_t* indices);
  void ProcessVertices_L(int32_t count, const int32_t* indices);
  void ProcessVertices_C(int32_t count, const int32_t* indices);
  void ProcessVertices_CL(int32_t count, const int32_t* indices);
  void ProcessVertices_T(int32_t count, const int32_t* indices);
  void ProcessVertices_TL(int32_t count, const int32_t* indices);
  void ProcessVertices_TC(int32_t count, const int32_t* indices);
  void ProcessVertices_TCL(int32_t count, const int32_t* indices);

  // The processor of a vertex format (VertexFormatBits, 0..7).
  static ProcessFn ProcessorOf(int format);
  // processVerticesFn = the processor of the named format.
  void UseVertexFormat_TCL();
  void UseVertexFormat_TC();
  void UseVertexFormat_TL();
  void UseVertexFormat_T();
  void UseVertexFormat_CL();
  void UseVertexFormat_C();
  void UseVertexFormat_L();
  void UseVertexFormat_Plain();

  AttribArray attribArrays[8] = {};
  ProcessFn processVerticesFn = nullptr;
  int32_t primitiveMode = 0;
  TransformedVertex vertices[kPipelineStoreSize] = {};
  int32_t vertexCount = 0;
  int32_t indices[kPipelineStoreSize] = {};
  int32_t indexCount = 0;
  Fixed viewportCenterX = 0;
  Fixed viewportCenterY = 0;
  int32_t viewportHalfWidth = 0;
  int32_t viewportHalfHeight = 0;
  int32_t depthHalfRange = 0x1fffffff;
  int32_t depthCenter = 0x1fffffff;
  CullMode cullMode = kSkipClass2;
  IRasterizer* rasterizer = nullptr;
  VertexTransform separateTransform;

 private:
  template <int Format>
  void ProcessVerticesFormat(int32_t count, const int32_t* indices);
  template <int Format>
  void ProcessVerticesFormat(int32_t count, const int32_t* indices, const VertexTransform& transform);
  template <int Format, bool Planned>
  void SeparateTrianglesFormat(int32_t count, const int32_t* indices, const uint16_t* plan);
  int32_t BatchOutcodes(uint8_t* outcodes) const;
  bool ClipOneTriangle(int32_t k, int32_t mask);

  // Returned by AllocVertex when the store is full, so a misuse can never
  // write past it; nothing ever indexes it.
  TransformedVertex discardVertex = {};
};

// Vertex shaders: what the processor of the same format computes inline.
// inputs[0] is the FixedVertex; the others (arrays 1 and 2) are unused.
void ShadeVertex_Plain(const void* const* inputs, TransformedVertex* out);
void ShadeVertex_L(const void* const* inputs, TransformedVertex* out);
void ShadeVertex_C(const void* const* inputs, TransformedVertex* out);
void ShadeVertex_CL(const void* const* inputs, TransformedVertex* out);
void ShadeVertex_T(const void* const* inputs, TransformedVertex* out);
void ShadeVertex_TL(const void* const* inputs, TransformedVertex* out);
void ShadeVertex_TC(const void* const* inputs, TransformedVertex* out);
void ShadeVertex_TCL(const void* const* inputs, TransformedVertex* out);

}  // namespace swr

#endif
