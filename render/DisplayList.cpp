#include "render/DisplayList.h"

#include <cstdlib>
#include <new>

#include "render/RenderState.h"

namespace {

// Every submission is converted into this list first, then drawn or copied.
DisplayList submitScratch;
bool submitScratchBuilt = false;

// Lists handed back, given out again before the array grows; a flag per list
// keeps one from being handed back twice (and so given out twice). Never
// destroyed: the lists are destroyed at exit, after static objects may be.
struct FreeLists {
  GrowArray<int32_t> indices;
  GrowArray<uint8_t> isFree;
};
FreeLists& Free() {
  static FreeLists* const lists = new FreeLists;
  return *lists;
}

// Float stream to FixedVertex, by the flags of the submission; `in` moves on
// over the vertex's floats.
void ConvertVertex(const float* in, FixedVertex* out, const VertexLayout& f) {
  out->x = fixed_from_float(in[0]);
  out->y = fixed_from_float(in[1]);
  out->z = f.z ? fixed_from_float(in[2]) : 0;
  out->nx = out->ny = out->nz = 0;  // no stream slot for nz without z
  if (f.normals) {
    const float* n = in + f.NormalAt();
    out->nx = fixed_from_float(n[0]);
    out->ny = fixed_from_float(n[1]);
    if (f.z) out->nz = fixed_from_float(n[2]);
  }
  const float* t = in + f.TexCoordAt();
  out->u = f.texCoords ? fixed_from_float(t[0]) : 0;
  out->v = f.texCoords ? fixed_from_float(t[1]) : 0;
  const float* c = in + f.ColourAt();  // the fourth value is never used
  out->r = f.colours ? fixed_from_float(c[0]) : kFixedOne;
  out->g = f.colours ? fixed_from_float(c[1]) : kFixedOne;
  out->b = f.colours ? fixed_from_float(c[2]) : kFixedOne;
}

// The triangle that vertex i completes, by primitive type; room for it is
// reserved beforehand.
inline void AppendTriangle(GrowArray<int32_t>& indices, int32_t type, int32_t i) {
  int32_t* out = indices.data + indices.count;
  if (type == kPrimitiveTriangles) {
    if (i % 3 != 2) return;
    out[0] = i - 2, out[1] = i - 1, out[2] = i;
  } else if (type == kPrimitiveTriangleStrip) {
    if (i < 2) return;
    // Every second triangle swaps its first two vertices to keep the winding.
    out[0] = (i & 1) ? i - 1 : i - 2, out[1] = (i & 1) ? i - 2 : i - 1, out[2] = i;
  } else if (type == kPrimitiveTriangleFan) {
    if (i < 2) return;
    out[0] = 0, out[1] = i - 1, out[2] = i;
  } else {
    return;
  }
  indices.count += 3;
}

// How far back a vertex looks for an equal one: the two triangles before it
// when the triangles come three vertices each.
constexpr int32_t kSameVertexWindow = 5;

inline bool SameVertex(const FixedVertex& a, const FixedVertex& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz &&
         a.r == b.r && a.g == b.g && a.b == b.b && a.u == b.u && a.v == b.v;
}

// Fills list.sameVertex for its vertices (room reserved beforehand).
void FindSameVertices(DisplayList& list) {
  const FixedVertex* v = list.vertices.data;
  int32_t* same = list.sameVertex.data;
  for (int32_t i = 0; i < list.vertices.count; ++i) {
    same[i] = i;
    for (int32_t j = i - 1; j >= 0 && j >= i - kSameVertexWindow; --j) {
      if (SameVertex(v[i], v[j])) {
        same[i] = same[j];
        break;
      }
    }
  }
  list.sameVertex.count = list.vertices.count;
}

// Callers must name existing lists; a wrong index is ignored rather than
// reaching outside the array.
bool ValidList(int32_t index) { return index >= 0 && index < renderState.displayLists.count; }

}  // namespace

VertexFormat VertexFormatOf(ShaderVariant variant) { return (variant >> 1) & 7; }

void DisplayList::Draw() const {
  if (indices.count <= 0) return;
  RenderState& s = renderState;
  // Buffers that are not there (a target set with null pointers, or a
  // depth buffer that could not be allocated) are not drawn into.
  if (!s.colourBuffer || (s.depthTestEnabled && !s.depthBuffer)) return;
  const BoundTexture& tex = s.texture;
  // A texture with no texel to sample counts as none.
  const bool textured = hasTexCoords && tex.texels && tex.width >= 1 && tex.height >= 1;
  const ShaderVariant variant = (textured ? kShaderT : 0) | (hasColours ? kShaderC : 0) |
                                (hasNormals && s.lightingEnabled ? kShaderL : 0) |
                                (s.depthTestEnabled ? kShaderZ : 0);
  s.rasterizer.UseVariant(variant);
  s.pipeline.processVerticesFn = swr::GeometryPipeline::ProcessorOf(VertexFormatOf(variant));
  s.pipeline.SetAttribArray(0, sizeof(FixedVertex), vertices.data);
  if (s.mvpStale) {
    MultiplyMatrices(s.mvp, s.projection, s.modelviewStack[s.stackDepth]);
    s.pipeline.SetTransform(s.mvp);
    s.mvpStale = false;
  }
  // Each triangle by itself, as DrawTriangles(3, ...) would take it.
  const uint16_t* plan = cornerPlan.count == indices.count / 3 ? cornerPlan.data : nullptr;
  s.pipeline.DrawSeparateTriangles(VertexFormatOf(variant), indices.count, indices.data, plan);
}

int32_t GenDisplayLists(int32_t n) {
  DisplayListArray& lists = renderState.displayLists;
  const int32_t oldCount = lists.count;
  const int32_t newCount = wrap_add(oldCount, n);
  if (n < 0 || newCount < oldCount) return oldCount;  // the count never shrinks or wraps
  // At the capacity too the array is made anew; every list keeps its content
  // (moved, not copied). Only this file reads the capacity, so the array
  // grows by half at a time: many lists made one by one cost linear time.
  if (newCount >= lists.capacity) lists.ReserveGeometric(newCount);
  lists.count = newCount;
  return oldCount;
}

int32_t GenDisplayList() {
  GrowArray<int32_t>& freeLists = Free().indices;
  GrowArray<uint8_t>& listIsFree = Free().isFree;
  while (freeLists.count > 0) {
    const int32_t index = freeLists.data[--freeLists.count];
    if (!ValidList(index) || index >= listIsFree.count || !listIsFree.data[index]) continue;
    listIsFree.data[index] = 0;
    return index;
  }
  return GenDisplayLists(1);
}

void DeleteDisplayList(int32_t index) {
  if (!ValidList(index)) return;
  GrowArray<int32_t>& freeLists = Free().indices;
  GrowArray<uint8_t>& listIsFree = Free().isFree;
  const int32_t lists = renderState.displayLists.count;
  if (index >= listIsFree.count) {
    // Room for a flag and a free-list entry per list, taken before anything
    // changes: out of memory, the list just stays given out.
    try {
      listIsFree.Reserve(lists + 1);
      freeLists.Reserve(lists + 1);
    } catch (const std::bad_alloc&) {
      return;
    }
    while (listIsFree.count < lists) listIsFree.data[listIsFree.count++] = 0;
  }
  if (listIsFree.data[index]) return;
  freeLists.data[freeLists.count++] = index;
  listIsFree.data[index] = 1;
  DisplayList& list = renderState.displayLists.data[index];
  list.vertices.Clear();
  list.indices.Clear();
  list.sameVertex.Clear();
  list.cornerPlan.Clear();
  if (renderState.recordingList == index) renderState.recordingList = -1;
}

void BeginDisplayList(int32_t index) {
  if (!ValidList(index)) return;
  DisplayList& list = renderState.displayLists.data[index];
  list.vertices.count = 0;
  list.indices.count = 0;
  list.sameVertex.count = 0;
  list.cornerPlan.count = 0;
  renderState.recordingList = index;
}

void EndDisplayList() { renderState.recordingList = -1; }

void ReleaseSubmitScratch() {
  submitScratch.vertices.Clear();
  submitScratch.indices.Clear();
}

uint64_t SubmitScratchBytes() {
  return uint64_t(submitScratch.vertices.capacity) * sizeof(FixedVertex) +
         uint64_t(submitScratch.indices.capacity) * sizeof(int32_t);
}

uint64_t SubmitScratchGrowthBytes(int32_t count) {
  if (count < 0 || count > 0x7fffffff / 3) return 0;
  const GrowArray<FixedVertex>& vertices = submitScratch.vertices;
  const GrowArray<int32_t>& indices = submitScratch.indices;
  uint64_t bytes = 0;
  if (3 * count >= indices.capacity) bytes += uint64_t(indices.ReservedCapacity(3 * count)) * sizeof(int32_t);
  if (count >= vertices.capacity) bytes += uint64_t(vertices.ReservedCapacity(count)) * sizeof(FixedVertex);
  return bytes;
}

void SubmitVertexArray(int32_t type, int32_t count, const float* data, VertexLayout format) {
  if (!submitScratchBuilt) {
    submitScratchBuilt = true;
    std::atexit(ReleaseSubmitScratch);
  }
  // No vertices to read converts nothing; a count whose indices would not
  // fit 32 bits is refused.
  if (count < 0 || !data) count = 0;
  if (count > 0x7fffffff / 3) return;
  DisplayList& scratch = submitScratch;
  scratch.indices.Reserve(3 * count);
  scratch.indices.count = 0;
  scratch.vertices.Reserve(count);
  scratch.vertices.count = count;
  scratch.hasTexCoords = format.texCoords;
  scratch.hasColours = format.colours;
  scratch.hasNormals = format.normals;
  const int32_t stride = format.Floats();
  const float* in = data;
  for (int32_t i = 0; i < count; ++i, in += stride) {
    AppendTriangle(scratch.indices, type, i);
    ConvertVertex(in, &scratch.vertices.data[i], format);
  }

  RenderState& s = renderState;
  if (s.recordingList < 0) {
    scratch.Draw();
  } else if (ValidList(s.recordingList)) {
    // The list being recorded takes a copy; what it held before is gone.
    // It is drawn many times: its equal vertices are found once, here.
    DisplayList& list = s.displayLists.data[s.recordingList];
    list = scratch;
    list.sameVertex.count = 0;
    list.cornerPlan.count = 0;
    if (count > 0) {
      list.sameVertex.ReserveExact(count);
      FindSameVertices(list);
      const int32_t triangles = list.indices.count / 3;
      if (triangles > 0) {
        list.cornerPlan.ReserveExact(triangles);
        swr::GeometryPipeline::PlanSharedCorners(list.indices.count, list.indices.data, list.sameVertex.data,
                                                 list.cornerPlan.data);
        list.cornerPlan.count = triangles;
      }
    }
  }
}

void CallDisplayLists(int32_t first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = wrap_add(first, i);
    if (ValidList(index)) renderState.displayLists.data[index].Draw();
  }
}

void DestroyDisplayLists(DisplayListArray* lists) {
  lists->Clear();
  if (lists == &renderState.displayLists) {
    Free().indices.Clear();
    Free().isFree.Clear();
  }
}
