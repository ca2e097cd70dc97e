// Collision queries: the query shape is moved into the mesh's own space by
// the rigid inverse of the current level's matrix, tested against the frame's
// bounding sphere, then against every triangle of the frame.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine3d/Rainbows3D.h"
#include "engine3d/TriangleTests.h"

// The triangle tests read a draw vertex's position as three floats from x.
static_assert(offsetof(MeshVertex, y) == offsetof(MeshVertex, x) + sizeof(float) &&
                  offsetof(MeshVertex, z) == offsetof(MeshVertex, y) + sizeof(float),
              "a draw vertex's x, y and z follow one another");

namespace {

// The rigid inverse of the current level: it moves query shapes into the
// mesh's own space.
struct ObjectSpace {
  float inverse[16];
};

// A query shape that is not finite, in object space (so a level matrix that
// is not finite counts too), hits nothing: every comparison with a NaN fails,
// which the overlap tests would read as "no separation".
bool AllFinite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

inline float SquaredGap(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// The frame a query tests, or null when the mesh has no such frame, the
// frame has no triangle or its bounds are not finite (geometry that is not
// finite is hit by nothing).
const MeshFrame* QueryFrame(const MeshObjectX& mesh, int32_t f) {
  if (uint32_t(f) >= uint32_t(mesh.frames.count)) return nullptr;
  const MeshFrame* frame = &mesh.frames.data[f];
  if (frame->drawVertices.count < 3) return nullptr;
  const float bounds[4] = {frame->centre[0], frame->centre[1], frame->centre[2], frame->radius};
  return AllFinite(bounds, 4) ? frame : nullptr;
}

// Composes the current level and inverts it.
ObjectSpace CurrentObjectSpace(Rainbows3D& engine) {
  engine.ComposeLevelMatrix();
  ObjectSpace space;
  std::memcpy(space.inverse, engine.CurrentLevel().composed, sizeof space.inverse);
  InvertRigidMatrix(space.inverse);
  return space;
}

// p moved into the object's space, into out.
void ToObject(const ObjectSpace& space, const float* p, float* out) {
  float moved[3] = {p[0], p[1], p[2]};
  TransformVector(space.inverse, moved);
  std::memcpy(out, moved, sizeof moved);
}

// A direction moved as the difference of two moved points.
void DirectionToObject(const ObjectSpace& space, const float* p, const float* movedP, const float* v,
                       float* out) {
  const float end[3] = {p[0] + v[0], p[1] + v[1], p[2] + v[2]};
  ToObject(space, end, out);
  for (int i = 0; i < 3; ++i) out[i] -= movedP[i];
}

void Normalise(float* d) {
  const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (!(double(squared) > 1e-7)) return;
  const float length = std::sqrt(squared);
  if (length == 0.0f) return;
  for (int i = 0; i < 3; ++i) d[i] /= length;
}

// Triangle t of a frame as nine floats.
void TriangleAt(const MeshFrame& frame, int32_t i, float* out) {
  for (int v = 0; v < 3; ++v) {
    const MeshVertex& e = frame.drawVertices.data[i + v];
    out[3 * v] = e.x;
    out[3 * v + 1] = e.y;
    out[3 * v + 2] = e.z;
  }
}

// Keeps the nearest positive hit and the negative one closest to 0.
struct RayBest {
  bool hasPositive = false, hasNegative = false;
  float positive = 0.0f, negative = 0.0f;
  void Take(float r) {
    if (r > 0.0f && (!hasPositive || r < positive)) {
      positive = r;
      hasPositive = true;
    } else if (r < 0.0f && (!hasNegative || r > negative)) {
      negative = r;
      hasNegative = true;
    }
  }
  float Result() const { return hasPositive ? positive : hasNegative ? negative : 0.0f; }
};

}  // namespace

void InvertRigidMatrix(float* m) {
  const float g[16] = {m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0, 0, 0, 0, 1};
  const float t[3] = {m[12], m[13], m[14]};
  std::memcpy(m, g, sizeof g);
  m[12] = -(g[0] * t[0] + g[4] * t[1] + g[8] * t[2]);
  m[13] = -(g[1] * t[0] + g[5] * t[1] + g[9] * t[2]);
  m[14] = -(g[2] * t[0] + g[6] * t[1] + g[10] * t[2]);
}

void TransformVector(const float* m, float* p) {
  const float x = p[0], y = p[1], z = p[2];
  p[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
  p[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
  p[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

int32_t Rainbows3D::TestMeshBox(const MeshObjectX& mesh, int32_t f, const float* k, const float* a0,
                                const float* a1, const float* a2) {
  const MeshFrame* frame = QueryFrame(mesh, f);
  if (!frame) return 0;
  const ObjectSpace space = CurrentObjectSpace(*this);
  float centre[3];
  ToObject(space, k, centre);
  const float corner[3] = {a0[0] + a1[0] + a2[0], a0[1] + a1[1] + a2[1], a0[2] + a1[2] + a2[2]};
  const float b2 = corner[0] * corner[0] + corner[1] * corner[1] + corner[2] * corner[2];
  if (!std::isfinite(b2)) return 0;
  if (b2 + frame->radius * frame->radius < SquaredGap(centre, frame->centre)) return 0;
  float axes[3][3];
  DirectionToObject(space, k, centre, a0, axes[0]);
  DirectionToObject(space, k, centre, a1, axes[1]);
  DirectionToObject(space, k, centre, a2, axes[2]);
  if (!AllFinite(centre, 3) || !AllFinite(axes[0], 9)) return 0;
  const MeshVertex* v = frame->drawVertices.data;
  for (int32_t i = 0; i + 2 < frame->drawVertices.count; i += 3)
    if (TriangleBoxOverlap(centre, axes[0], axes[1], axes[2], &v[i].x, &v[i + 1].x, &v[i + 2].x)) return 1;
  return 0;
}

int32_t Rainbows3D::TestMeshSphere(const MeshObjectX& mesh, int32_t f, float radius, float x, float y,
                                   float z) {
  const MeshFrame* frame = QueryFrame(mesh, f);
  if (!frame) return 0;
  const ObjectSpace space = CurrentObjectSpace(*this);
  const float world[3] = {x, y, z};
  float centre[3];
  ToObject(space, world, centre);
  if (!AllFinite(centre, 3) || !std::isfinite(radius)) return 0;
  const float reach = radius + frame->radius;
  if (reach * reach < SquaredGap(centre, frame->centre)) return 0;
  const MeshVertex& first = frame->drawVertices.data[0];
  if (radius * radius >= SquaredGap(centre, &first.x)) return 1;
  float triangle[9];
  for (int32_t i = 0; i + 2 < frame->drawVertices.count; i += 3) {
    TriangleAt(*frame, i, triangle);
    if (SphereTriangleOverlap(triangle, centre, 3, radius)) return 1;
  }
  return 0;
}

float Rainbows3D::CastRayMesh(const MeshObjectX& mesh, int32_t f, float x, float y, float z, float dx,
                              float dy, float dz) {
  const MeshFrame* frame = QueryFrame(mesh, f);
  if (!frame) return 0.0f;
  float d[3] = {dx, dy, dz};
  Normalise(d);
  const float start[3] = {x, y, z};
  const float end[3] = {x + d[0], y + d[1], z + d[2]};
  const ObjectSpace space = CurrentObjectSpace(*this);
  float s[3], e[3];
  ToObject(space, start, s);
  ToObject(space, end, e);
  if (!AllFinite(s, 3) || !AllFinite(e, 3)) return 0.0f;
  RayBest best;
  float triangle[9];
  for (int32_t i = 0; i + 2 < frame->drawVertices.count; i += 3) {
    TriangleAt(*frame, i, triangle);
    best.Take(RayTriangleDistance(triangle, s, e));
  }
  return best.Result();
}

float Rainbows3D::TestMeshRay(const MeshObjectX& mesh, int32_t f, float x, float y, float z, float dx,
                              float dy, float dz, float halfAngle) {
  const MeshFrame* frame = QueryFrame(mesh, f);
  if (!frame) return 0.0f;
  const float c = std::cos(halfAngle * 0.017453292f);
  float d[3] = {dx, dy, dz};
  Normalise(d);
  const ObjectSpace space = CurrentObjectSpace(*this);
  const float start[3] = {x, y, z};
  float apex[3], axis[3];
  ToObject(space, start, apex);
  DirectionToObject(space, start, apex, d, axis);
  if (!AllFinite(apex, 3) || !AllFinite(axis, 3) || !std::isfinite(c)) return 0.0f;
  float triangle[9];
  for (int32_t i = 0; i + 2 < frame->drawVertices.count; i += 3) {
    TriangleAt(*frame, i, triangle);
    if (ConeTriangleOverlap(axis, apex, c, triangle)) return 1.0f;
  }
  return 0.0f;
}

int32_t Rainbows3D::TestObjectBox(int32_t n, int32_t f, const float* k, const float* a0, const float* a1,
                                  const float* a2) {
  ObjectSlot* slot = Slot(n);
  if (!slot) return 0;
  for (int32_t i = 0; i < slot->meshes.count; ++i)
    if (TestMeshBox(slot->meshes.data[i], f, k, a0, a1, a2)) return 1;
  return 0;
}

int32_t Rainbows3D::TestObjectSphere(int32_t n, int32_t f, float radius, float x, float y, float z) {
  ObjectSlot* slot = Slot(n);
  if (!slot) return 0;
  for (int32_t i = 0; i < slot->meshes.count; ++i)
    if (TestMeshSphere(slot->meshes.data[i], f, radius, x, y, z)) return 1;
  return 0;
}

float Rainbows3D::CastRayObject(int32_t n, int32_t f, float x, float y, float z, float dx, float dy,
                                float dz) {
  ObjectSlot* slot = Slot(n);
  if (!slot) return 0.0f;
  RayBest best;
  for (int32_t i = 0; i < slot->meshes.count; ++i)
    best.Take(CastRayMesh(slot->meshes.data[i], f, x, y, z, dx, dy, dz));
  return best.Result();
}

float Rainbows3D::TestObjectRay(int32_t n, int32_t f, float x, float y, float z, float dx, float dy, float dz,
                                float halfAngle) {
  ObjectSlot* slot = Slot(n);
  if (!slot) return 0.0f;
  for (int32_t i = 0; i < slot->meshes.count; ++i)
    if (TestMeshRay(slot->meshes.data[i], f, x, y, z, dx, dy, dz, halfAngle) != 0.0f) return 1.0f;
  return 0.0f;
}
