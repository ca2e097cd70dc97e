// View-volume clipping of a pipeline batch in clip space.
#include "render/GeometryPipeline.h"

namespace swr {

namespace {

// 8.24 parameter where the edge from a distance da to db meets the plane.
inline int32_t ClipParameter(int32_t da, int32_t db) {
  // Computes da / (da - db) in 8.24 as da times the reciprocal (about 2^32 / (da - db)), shifted
  // right by 8. For example, da = -0x10000 and db = 0x30000 give -0x10000 * -0x4000 >> 8 =
  // 0x400000, a quarter of the way from the da end.
  return fixed_mul_shift(da, fixed_recip(wrap_sub(da, db)), 8);
}

// Moves from `from` towards `to` by t in 8.24, so t = 0x800000 gives the midpoint.
inline Fixed Lerp24(Fixed from, Fixed to, int32_t t) {
  return wrap_add(from, fixed_mul_shift(t, wrap_sub(to, from), 24));
}

}  // namespace

// Fills outcodes for each vertex and returns their OR; zero means no vertex lies outside any
// plane.
int32_t GeometryPipeline::BatchOutcodes(uint8_t* outcodes) const {
  int32_t mask = 0;
  for (int32_t i = 0; i < vertexCount; ++i) {
    outcodes[i] = Outcode(vertices[i]);
    mask |= outcodes[i];
  }
  return mask;
}

void GeometryPipeline::InterpolateVertex(int32_t t, int32_t from, int32_t to) {
  if (vertexCount >= kPipelineStoreSize) return;  // callers check for room
  const TransformedVertex& a = vertices[from];
  const TransformedVertex& b = vertices[to];
  TransformedVertex& v = vertices[vertexCount];
  v.x = Lerp24(a.x, b.x, t);
  v.y = Lerp24(a.y, b.y, t);
  v.z = Lerp24(a.z, b.z, t);
  v.w = Lerp24(a.w, b.w, t);
  int32_t n = rasterizer->GetVaryingCount();
  // Only the first kMaxVaryings varyings are interpolated, whatever count the rasterizer reports.
  if (n > kMaxVaryings) n = kMaxVaryings;
  for (int32_t k = 0; k < n; ++k) v.varyings[k] = Lerp24(a.varyings[k], b.varyings[k], t);
  vertexCount += 1;
}

// Clips the triangle at entries k..k+2 by the planes of the mask. Returns
// false when it is dropped (outside, or its polygon would outgrow the working
// lists or the batch stores); its entries then stay -1.
bool GeometryPipeline::ClipOneTriangle(int32_t k, int32_t mask) {
  int32_t polyA[kClipPolygonMax + 1];
  int32_t polyB[kClipPolygonMax + 1];
  int32_t* in = polyA;
  int32_t* out = polyB;
  in[0] = indices[k];
  in[1] = indices[k + 1];
  in[2] = indices[k + 2];
  // Cleared first, so every early return below leaves the triangle dropped.
  indices[k] = indices[k + 1] = indices[k + 2] = -1;
  if (in[0] < 0 || in[1] < 0 || in[2] < 0) return false;
  int32_t n = 3;
  for (int b = 0; b < 6; ++b) {
    if (!(mask & (1 << b))) continue;
    // Repeating the first corner at in[n] lets the loop walk the closing edge, which is why the
    // arrays hold kClipPolygonMax + 1 entries.
    in[n] = in[0];
    int32_t m = 0;
    int32_t dp = PlaneDistance(vertices[in[0]], b);
    for (int32_t j = 1; j <= n; ++j) {
      int32_t prev = in[j - 1], cur = in[j];
      int32_t dc = PlaneDistance(vertices[cur], b);
      if (dp >= 0) {
        if (m >= kClipPolygonMax) return false;
        out[m++] = prev;
      }
      if ((dp > 0 && dc <= 0) || (dp <= 0 && dc > 0)) {
        if (m >= kClipPolygonMax || vertexCount >= kPipelineStoreSize) return false;
        // For an edge that strictly crosses, interpolation starts at the outside end whichever way
        // the edge is walked, so two triangles sharing that edge compute the same point.
        if (dc < 0)
          InterpolateVertex(ClipParameter(dc, dp), cur, prev);
        else
          InterpolateVertex(ClipParameter(dp, dc), prev, cur);
        out[m++] = vertexCount - 1;
      }
      dp = dc;
    }
    if (m < 3) return false;
    int32_t* swap = in;
    in = out;
    out = swap;
    n = m;
  }
  // A polygon of n corners becomes a fan of n - 2 triangles from in[0]. The first reuses entries
  // k..k+2 and the rest are appended, so n = 5 appends 6 indices.
  if (indexCount + 3 * (n - 3) > kPipelineStoreSize) return false;
  indices[k] = in[0];
  indices[k + 1] = in[1];
  indices[k + 2] = in[2];
  for (int32_t i = 3; i < n; ++i) {
    indices[indexCount++] = in[0];
    indices[indexCount++] = in[i - 1];
    indices[indexCount++] = in[i];
  }
  return true;
}

void GeometryPipeline::ClipTriangles() {
  uint8_t outcodes[kPipelineStoreSize];
  if (vertexCount == 0) return;
  int32_t mask = BatchOutcodes(outcodes);
  if (mask == 0) return;
  // The count is taken before clipping, so the triangles appended by ClipOneTriangle are not
  // clipped again.
  int32_t s = indexCount;
  for (int32_t k = 0; k + 3 <= s; k += 3) ClipOneTriangle(k, mask);
}

void GeometryPipeline::ClipLines() {
  uint8_t outcodes[kPipelineStoreSize];
  if (vertexCount == 0 || indexCount == 0) return;
  int32_t mask = BatchOutcodes(outcodes);
  if (mask == 0) return;
  for (int32_t k = 0; k + 2 <= indexCount; k += 2) {
    int32_t a = indices[k], b = indices[k + 1];
    if (a < 0 || b < 0) continue;
    indices[k] = indices[k + 1] = -1;
    // t0 and t1 are the 8.24 cuts from the a and b ends; each plane keeps the larger cut.
    int32_t t0 = 0, t1 = 0;
    bool dropped = false;
    for (int p = 0; p < 6 && !dropped; ++p) {
      if (!(mask & (1 << p))) continue;
      int32_t da = PlaneDistance(vertices[a], p);
      int32_t db = PlaneDistance(vertices[b], p);
      if (da < 0 && db < 0) {
        dropped = true;
        break;
      }
      if (da < 0) {
        int32_t t = ClipParameter(da, db);
        if (t > t0) t0 = t;
      } else if (db < 0) {
        int32_t t = ClipParameter(db, da);
        if (t > t1) t1 = t;
      }
      // Once the two cuts together reach 1.0, nothing of the line is left; for example, 0.6 plus
      // 0.5 passes 0x1000000. The sum is taken in 64 bits so it cannot wrap.
      if (int64_t(t0) + t1 >= 0x1000000) dropped = true;
    }
    if (dropped) continue;
    // Each clipped end needs one new vertex; without room the line goes.
    int32_t needed = (outcodes[a] != 0) + (outcodes[b] != 0);
    if (vertexCount + needed > kPipelineStoreSize) continue;
    indices[k] = a;
    indices[k + 1] = b;
    // Only an end outside some plane gets a new vertex, moved by its cut towards the other end.
    if (outcodes[a] != 0) {
      InterpolateVertex(t0, a, b);
      indices[k] = vertexCount - 1;
    }
    if (outcodes[b] != 0) {
      InterpolateVertex(t1, b, a);
      indices[k + 1] = vertexCount - 1;
    }
  }
}

void GeometryPipeline::ClipPoints() {
  uint8_t outcodes[kPipelineStoreSize];
  if (vertexCount == 0) return;
  int32_t mask = BatchOutcodes(outcodes);
  if (mask == 0) return;
  // Points are not cut: a point outside any plane is dropped.
  for (int32_t k = 0; k < indexCount; ++k)
    if (indices[k] >= 0 && outcodes[indices[k]] != 0) indices[k] = -1;
}

}  // namespace swr
