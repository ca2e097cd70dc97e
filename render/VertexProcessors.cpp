// Vertex processors: shade the referenced vertices of a draw into the
// pipeline's store (once per batch while the small cache holds them) and
// append their store positions to the batch.
#include <cassert>
#include <cstring>
#include <type_traits>

#include "render/DisplayList.h"
#include "render/GeometryPipeline.h"
#include "render/RenderState.h"

namespace swr {

namespace {

// The clip-space position of F.
inline void TransformPosition(const FixedVertex& f, const VertexTransform& mvp, Fixed* c) {
  const int64_t* m = mvp.m;
  const int64_t x = f.x, y = f.y, z = f.z;
  // Unrolled, as the slot loops of the triangle raster (worth measured there).
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    // fixed_term of each, as the product of the same two values
    uint64_t sum = static_cast<uint64_t>(m[3 * i] * x) + static_cast<uint64_t>(m[3 * i + 1] * y) +
                   static_cast<uint64_t>(m[3 * i + 2] * z) + mvp.w[i];
    c[i] = fixed_sum_shift(sum, 16);
  }
}

// The varyings of the format, packed u, v, r, g, b, light.
template <int Format>
inline void ShadeVaryings(const FixedVertex& f, const Fixed* light, TransformedVertex* out) {
  int k = 0;
  // Copied as blocks (u, v and r, g, b lie in this order in both).
  if (Format & kFormatT) {
    std::memcpy(&out->varyings[k], &f.u, 2 * sizeof(Fixed));
    k += 2;
  }
  if (Format & kFormatC) {
    std::memcpy(&out->varyings[k], &f.r, 3 * sizeof(Fixed));
    k += 3;
  }
  if (Format & kFormatL) {
    uint64_t sum = fixed_term(f.nx, light[0]) + fixed_term(f.ny, light[1]) + fixed_term(f.nz, light[2]);
    int32_t dot = fixed_sum_shift(sum, 16);
    // (0.5 + 0.5 * dot) times the integer 31: 0 to 31.0.
    out->varyings[k++] = wrap_mul(wrap_add(0x8000, fixed_mul_shift(0x8000, dot, 16)), 31);
  }
}

// Transforms F by mvp into clip space and writes the varyings of the format.
template <int Format>
inline void ShadeFixedVertex(const FixedVertex& f, const VertexTransform& mvp, const Fixed* light,
                             TransformedVertex* out) {
  Fixed c[4];
  TransformPosition(f, mvp, c);
  out->x = c[0];
  out->y = c[1];
  out->z = c[2];
  out->w = c[3];
  ShadeVaryings<Format>(f, light, out);
}

template <int Format>
inline void ShadeFromInputs(const void* const* inputs, TransformedVertex* out) {
  ShadeFixedVertex<Format>(*static_cast<const FixedVertex*>(inputs[0]), VertexTransform(renderState.mvp),
                           renderState.lightDirection, out);
}

// A shaded vertex of the separate-triangle path: its input (read only when
// there is no plan), whether it lies outside the view volume (OutsideSign)
// and, when not, its projected values, first so the vertex handed on is at
// the entry's own address.
struct SharedVertex {
  TransformedVertex v;
  int32_t outside;
  const FixedVertex* input;
};

// Equal in every input the processor of the format reads.
template <int Format>
inline bool SameInput(const FixedVertex* a, const FixedVertex* b) {
  if (a == b) return true;
  if (a->x != b->x || a->y != b->y || a->z != b->z) return false;
  if ((Format & kFormatT) && (a->u != b->u || a->v != b->v)) return false;
  if ((Format & kFormatC) && (a->r != b->r || a->g != b->g || a->b != b->b)) return false;
  if ((Format & kFormatL) && (a->nx != b->nx || a->ny != b->ny || a->nz != b->nz)) return false;
  return true;
}

}  // namespace

// Bits of a plan word (PlanSharedCorners): corner i's slot at bit
// kPlanSlotAt[i] and whether it is shaded anew at bit i. One slot sits where
// the word masked is its pool offset (sizeof(SharedVertex) is 2^6), the
// others one shift of 3 away from it.
static_assert(sizeof(SharedVertex) == 64, "plan offsets are slots times 64");
constexpr unsigned kPlanSlotAt[3] = {3, 6, 9};
constexpr unsigned kPlanOffsetMask = 7u << 6;

void GeometryPipeline::PlanSharedCorners(int32_t count, const int32_t* list, const int32_t* same,
                                         uint16_t* plan) {
  int before[3] = {-1, -1, -1};
  int32_t beforeNumber[3] = {-1, -1, -1};  // numbers are never negative
  for (int32_t k = 0; k + 3 <= count; k += 3) {
    int slot[3];
    int32_t number[3];
    unsigned used = 0;
    for (int i = 0; i < 3; ++i) {
      number[i] = same[list[k + i]];
      slot[i] = -1;
      for (int j = 0; j < 3; ++j) {
        if (number[i] == beforeNumber[j]) {
          slot[i] = before[j];
          used |= 1u << slot[i];
          break;
        }
      }
    }
    unsigned word = 0;
    for (int i = 0; i < 3; ++i) {
      if (slot[i] < 0) {
        slot[i] = __builtin_ctz(~used);
        used |= 1u << slot[i];
        word |= 1u << i;
      }
      word |= static_cast<unsigned>(slot[i]) << kPlanSlotAt[i];
      before[i] = slot[i];
      beforeNumber[i] = number[i];
    }
    plan[k / 3] = static_cast<uint16_t>(word);
  }
}

template <int Format, bool Planned>
void GeometryPipeline::SeparateTrianglesFormat(int32_t count, const int32_t* list, const uint16_t* plan) {
  primitiveMode = kPrimitiveTriangles;
  const VertexTransform& m = separateTransform;
  const Fixed* light = renderState.lightDirection;
  const char* data = static_cast<const char*>(attribArrays[0].data);
  const int64_t stride = attribArrays[0].stride;
  // The triangle's three vertices and the three of the triangle before; a
  // plan's slots are masked to three bits, so any word stays inside.
  SharedVertex pool[8];
  // Projected from the position in registers; outside the view volume x, y
  // and z stay unset, since such a triangle is shaded again for clipping.
  auto shade = [&](SharedVertex& e, const FixedVertex* f) {
    if constexpr (!Planned) e.input = f;
    Fixed c[4];
    TransformPosition(*f, m, c);
    e.outside = OutsideSign(c[0], c[1], c[2], c[3]);
    e.v.w = c[3];
    ShadeVaryings<Format>(*f, light, &e.v);
    if (e.outside >= 0) Project(c[0], c[1], c[2], c[3], e.v);
  };
  // Nothing the rasterizer reads changes during the draw.
  TriangleSink sink;
  rasterizer->PrepareTriangles(&sink);
  auto draw = [&sink](const TransformedVertex* a, const TransformedVertex* b, const TransformedVertex* c) {
    sink.draw(sink, a, b, c);
  };
  const CullMode mode = cullMode;  // not changed by drawing
  int before[3] = {-1, -1, -1};
  // Pool slots shaded so far in this draw: a plan reads no other.
  [[maybe_unused]] unsigned shadedSlots = 0;
  const int32_t* t = list;
  for (int32_t n = count / 3; n > 0; --n, t += 3) {
    SharedVertex* p[3];
    if constexpr (Planned) {
      const unsigned word = *plan++;
      char* const base = reinterpret_cast<char*>(pool);
      p[0] = reinterpret_cast<SharedVertex*>(base + ((word << (6 - kPlanSlotAt[0])) & kPlanOffsetMask));
      p[1] = reinterpret_cast<SharedVertex*>(base + (word & kPlanOffsetMask));
      p[2] = reinterpret_cast<SharedVertex*>(base + ((word >> (kPlanSlotAt[2] - 6)) & kPlanOffsetMask));
#pragma GCC unroll 3
      for (int i = 0; i < 3; ++i) {
        if (word & (1u << i)) {
          shade(*p[i], reinterpret_cast<const FixedVertex*>(data + t[i] * stride));
          shadedSlots |= 1u << (p[i] - pool);
        }
        assert(shadedSlots & (1u << (p[i] - pool)));
      }
    } else {
      int slot[3];
      const FixedVertex* f[3];
      unsigned used = 0;
      for (int i = 0; i < 3; ++i) {
        f[i] = reinterpret_cast<const FixedVertex*>(data + t[i] * stride);
        slot[i] = -1;
        for (int j : before) {
          if (j >= 0 && SameInput<Format>(pool[j].input, f[i])) {
            slot[i] = j;
            used |= 1u << j;
            break;
          }
        }
      }
      for (int i = 0; i < 3; ++i) {
        if (slot[i] >= 0) continue;
        const int s = __builtin_ctz(~used);
        used |= 1u << s;
        shade(pool[s], f[i]);
        slot[i] = s;
      }
      before[0] = slot[0], before[1] = slot[1], before[2] = slot[2];
      p[0] = &pool[slot[0]], p[1] = &pool[slot[1]], p[2] = &pool[slot[2]];
    }
    if ((p[0]->outside | p[1]->outside | p[2]->outside) < 0) {
      ProcessVerticesFormat<Format>(3, t, m);  // the clipping batch
      continue;
    }
    CullAndDraw(&p[0]->v, &p[1]->v, &p[2]->v, mode, draw);
  }
}

void GeometryPipeline::DrawSeparateTriangles(int format, int32_t count, const int32_t* list,
                                             const uint16_t* plan) {
  typedef void (GeometryPipeline::*Fn)(int32_t, const int32_t*, const uint16_t*);
  // Vertices told equal by their input (Planned false), or by the plan.
  auto table = [](auto planned) -> const Fn* {
    constexpr bool P = decltype(planned)::value;
    static const Fn fns[8] = {&GeometryPipeline::SeparateTrianglesFormat<0, P>,
                              &GeometryPipeline::SeparateTrianglesFormat<kFormatL, P>,
                              &GeometryPipeline::SeparateTrianglesFormat<kFormatC, P>,
                              &GeometryPipeline::SeparateTrianglesFormat<kFormatC | kFormatL, P>,
                              &GeometryPipeline::SeparateTrianglesFormat<kFormatT, P>,
                              &GeometryPipeline::SeparateTrianglesFormat<kFormatT | kFormatL, P>,
                              &GeometryPipeline::SeparateTrianglesFormat<kFormatT | kFormatC, P>,
                              &GeometryPipeline::SeparateTrianglesFormat<kFormatT | kFormatC | kFormatL, P>};
    return fns;
  };
  const Fn* fns = plan ? table(std::true_type{}) : table(std::false_type{});
  (this->*fns[format & 7])(count, list, plan);
}

template <int Format>
void GeometryPipeline::ProcessVerticesFormat(int32_t count, const int32_t* list) {
  ProcessVerticesFormat<Format>(count, list, VertexTransform(renderState.mvp));
}

template <int Format>
void GeometryPipeline::ProcessVerticesFormat(int32_t count, const int32_t* list, const VertexTransform& m) {
  struct CacheEntry {
    int32_t index;
    int32_t slot;
  } cache[16];
  for (CacheEntry& e : cache) e.index = -1;
  Begin();
  const Fixed* light = renderState.lightDirection;
  const char* data = static_cast<const char*>(attribArrays[0].data);
  const int64_t stride = attribArrays[0].stride;
  int32_t counter = 0;
  for (int32_t i = 0; i != count; ++i) {
    int32_t n = list[i];
    CacheEntry& e = cache[n & 15];
    if (e.index != n) {
      TransformedVertex* v = AllocVertex();
      const FixedVertex* f = reinterpret_cast<const FixedVertex*>(data + n * stride);
      ShadeFixedVertex<Format>(*f, m, light, v);
      e.index = n;
      e.slot = counter++;
    }
    if (AddIndex(e.slot)) {
      counter = 0;
      for (CacheEntry& c : cache) c.index = -1;
    }
  }
  Flush();
}

void GeometryPipeline::ProcessVertices_Plain(int32_t c, const int32_t* l) { ProcessVerticesFormat<0>(c, l); }
void GeometryPipeline::ProcessVertices_L(int32_t c, const int32_t* l) {
  ProcessVerticesFormat<kFormatL>(c, l);
}
void GeometryPipeline::ProcessVertices_C(int32_t c, const int32_t* l) {
  ProcessVerticesFormat<kFormatC>(c, l);
}
void GeometryPipeline::ProcessVertices_CL(int32_t c, const int32_t* l) {
  ProcessVerticesFormat<kFormatC | kFormatL>(c, l);
}
void GeometryPipeline::ProcessVertices_T(int32_t c, const int32_t* l) {
  ProcessVerticesFormat<kFormatT>(c, l);
}
void GeometryPipeline::ProcessVertices_TL(int32_t c, const int32_t* l) {
  ProcessVerticesFormat<kFormatT | kFormatL>(c, l);
}
void GeometryPipeline::ProcessVertices_TC(int32_t c, const int32_t* l) {
  ProcessVerticesFormat<kFormatT | kFormatC>(c, l);
}
void GeometryPipeline::ProcessVertices_TCL(int32_t c, const int32_t* l) {
  ProcessVerticesFormat<kFormatT | kFormatC | kFormatL>(c, l);
}

GeometryPipeline::ProcessFn GeometryPipeline::ProcessorOf(int format) {
  static const ProcessFn processors[8] = {
      &GeometryPipeline::ProcessVertices_Plain, &GeometryPipeline::ProcessVertices_L,
      &GeometryPipeline::ProcessVertices_C,     &GeometryPipeline::ProcessVertices_CL,
      &GeometryPipeline::ProcessVertices_T,     &GeometryPipeline::ProcessVertices_TL,
      &GeometryPipeline::ProcessVertices_TC,    &GeometryPipeline::ProcessVertices_TCL,
  };
  return processors[format & 7];
}

void ShadeVertex_Plain(const void* const* in, TransformedVertex* out) { ShadeFromInputs<0>(in, out); }
void ShadeVertex_L(const void* const* in, TransformedVertex* out) { ShadeFromInputs<kFormatL>(in, out); }
void ShadeVertex_C(const void* const* in, TransformedVertex* out) { ShadeFromInputs<kFormatC>(in, out); }
void ShadeVertex_CL(const void* const* in, TransformedVertex* out) {
  ShadeFromInputs<kFormatC | kFormatL>(in, out);
}
void ShadeVertex_T(const void* const* in, TransformedVertex* out) { ShadeFromInputs<kFormatT>(in, out); }
void ShadeVertex_TL(const void* const* in, TransformedVertex* out) {
  ShadeFromInputs<kFormatT | kFormatL>(in, out);
}
void ShadeVertex_TC(const void* const* in, TransformedVertex* out) {
  ShadeFromInputs<kFormatT | kFormatC>(in, out);
}
void ShadeVertex_TCL(const void* const* in, TransformedVertex* out) {
  ShadeFromInputs<kFormatT | kFormatC | kFormatL>(in, out);
}

}  // namespace swr
