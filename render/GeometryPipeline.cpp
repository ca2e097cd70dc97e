/*
 * Batches the vertices and indices of one primitive kind in fixed-size stores, then flushes the
 * batch by clipping, projecting, drawing and resetting. The Draw methods set primitiveMode and
 * call processVerticesFn when one is set. AllocVertex and AddIndex fill the stores, and AddIndex
 * flushes once the batch for the mode is full. Clipping runs before projection because it works in
 * clip space and appends new vertices, which projection must then see. Each flush empties both
 * stores, so slot numbers hold only within one batch.
 */
#include "render/GeometryPipeline.h"

#include <cstring>

namespace swr {

void GeometryPipeline::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Centres are 16.16 pixel positions and half sizes are plain integers. For example, x = 0 with
  // width 641 gives centre 320 << 16 and half width 320, because the halving truncates.
  viewportCenterX = fixed_shl32(wrap_add(x, width / 2), 16);
  viewportCenterY = fixed_shl32(wrap_add(y, height / 2), 16);
  viewportHalfWidth = width / 2;
  viewportHalfHeight = height / 2;
}

void GeometryPipeline::SetDepthRange(int32_t nearValue, int32_t farValue) {
  // Near 0 and far 0x10000 give centre 0x8000 and half range 0x8000.
  depthCenter = wrap_add(nearValue, farValue) / 2;
  depthHalfRange = wrap_sub(farValue, nearValue) / 2;
}

void GeometryPipeline::SetAttribArray(int32_t index, int32_t stride, const void* data) {
  // Only eight attribute arrays exist, so other indices are ignored.
  if (index < 0 || index >= 8) return;
  attribArrays[index].stride = stride;
  attribArrays[index].data = data;
}

void GeometryPipeline::DrawTriangles(int32_t count, const int32_t* list) {
  primitiveMode = kPrimitiveTriangles;
  if (processVerticesFn) (this->*processVerticesFn)(count, list);
}

void GeometryPipeline::DrawLines(int32_t count, const int32_t* list) {
  primitiveMode = kPrimitiveLines;
  if (processVerticesFn) (this->*processVerticesFn)(count, list);
}

void GeometryPipeline::DrawPoints(int32_t count, const int32_t* list) {
  primitiveMode = kPrimitivePoints;
  if (processVerticesFn) (this->*processVerticesFn)(count, list);
}

TransformedVertex* GeometryPipeline::AllocVertex() {
  // When the store is full, the caller writes into discardVertex and the count stays put, so
  // AddIndex turns the slot it is then given into -1.
  if (vertexCount >= kPipelineStoreSize) return &discardVertex;
  return &vertices[vertexCount++];
}

int32_t GeometryPipeline::AddIndex(int32_t slot) {
  if (indexCount >= kPipelineStoreSize) return 0;  // only reachable by misuse
  // A slot that AllocVertex could not provide is dropped with its primitive.
  indices[indexCount++] = slot < vertexCount ? slot : -1;
  // Returns 1 when this index filled the batch and flushed it; the stores are then empty, so
  // earlier slot numbers no longer name the same vertices.
  switch (primitiveMode) {
    case kPrimitiveTriangles:
      if (indexCount > kTriangleBatchIndices - 1) {
        FlushTriangles();
        return 1;
      }
      return 0;
    case kPrimitiveLines:
      if (indexCount > kLineBatchIndices - 1) {
        FlushLines();
        return 1;
      }
      return 0;
    case kPrimitivePoints:
      if (indexCount > kPointBatchIndices - 1) {
        FlushPoints();
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

void GeometryPipeline::Flush() {
  switch (primitiveMode) {
    case kPrimitiveTriangles:
      FlushTriangles();
      break;
    case kPrimitiveLines:
      FlushLines();
      break;
    case kPrimitivePoints:
      FlushPoints();
      break;
    default:
      break;
  }
}

void GeometryPipeline::ProjectVertices() {
  bool done[kPipelineStoreSize];
  // Only the first vertexCount flags are cleared, which is all that the slot check below lets
  // through.
  std::memset(done, 0, sizeof(bool) * static_cast<size_t>(vertexCount));
  for (int32_t k = 0; k < indexCount; ++k) {
    int32_t slot = indices[k];
    // A slot shared by several primitives is projected once, and a slot that no primitive refers
    // to is not projected at all.
    if (slot < 0 || slot >= vertexCount || done[slot]) continue;
    ProjectVertex(vertices[slot]);
    done[slot] = true;
  }
}

void GeometryPipeline::FlushTriangles() {
  // A trailing partial triangle would misalign the triangles the clipper
  // appends: it is dropped.
  indexCount -= indexCount % 3;
  ClipTriangles();
  ProjectVertices();
  for (int32_t k = 0; k + 3 <= indexCount; k += 3) {
    if (indices[k] < 0 || indices[k + 1] < 0 || indices[k + 2] < 0) continue;
    CullAndDraw(&vertices[indices[k]], &vertices[indices[k + 1]], &vertices[indices[k + 2]]);
  }
  vertexCount = 0;
  indexCount = 0;
}

void GeometryPipeline::FlushLines() {
  ClipLines();
  ProjectVertices();
  for (int32_t k = 0; k + 2 <= indexCount; k += 2) {
    if (indices[k] < 0 || indices[k + 1] < 0) continue;
    rasterizer->DrawLine(&vertices[indices[k]], &vertices[indices[k + 1]]);
  }
  vertexCount = 0;
  indexCount = 0;
}

void GeometryPipeline::FlushPoints() {
  ClipPoints();
  ProjectVertices();
  for (int32_t k = 0; k < indexCount; ++k) {
    if (indices[k] < 0) continue;
    rasterizer->DrawPoint(&vertices[indices[k]]);
  }
  vertexCount = 0;
  indexCount = 0;
}

}  // namespace swr
