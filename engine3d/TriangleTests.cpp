/*
 * Implements the triangle and polygon tests on a small three-float vector type loaded from, and
 * stored back to, raw float arrays. The box test checks separating axes; the sphere test projects
 * the centre onto the polygon's plane, checks containment by angle sum and falls back to edge
 * distances; the segment test reuses the same normal, plane crossing and angle sum. The sphere,
 * closest-point and edge queries write the file-scope scratch record, so concurrent calls
 * interfere.
 */
#include "engine3d/TriangleTests.h"

#include <cmath>

namespace {

struct Vec {
  float x, y, z;
};

inline Vec Load(const float* p) { return {p[0], p[1], p[2]}; }
inline Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec Mul(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline void Store(float* out, Vec v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// A squared length worth a square root.
inline bool Usable(float squared) { return double(squared) > 1e-7; }

// A vector whose squared length is 1e-7 or less comes back undivided, so a degenerate edge yields
// a near-zero vector rather than NaN.
Vec Normalised(Vec v) {
  const float sq = Dot(v, v);
  if (!Usable(sq)) return v;
  const float length = std::sqrt(sq);
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

inline float Length(Vec v) {
  const float sq = Dot(v, v);
  return Usable(sq) ? std::sqrt(sq) : 0.0f;
}

// Scratch of the sphere family (kept at module level as the tests share it).
struct SphereScratch {
  // Each field is written by a query before that query reads it, so no result depends on an
  // earlier call's leftovers.
  Vec normal;
  float planeDistance;
  int32_t planeClass;
  Vec projected;
  Vec edge;
  float edgeLength;
  float along;
  Vec nearest;
} scratch;

// Clamps the projection of p onto ab to the segment; e.g. a=(0,0,0), b=(2,0,0), p=(3,1,0) gives
// along=3 ≥ edgeLength 2, so b is returned. Edges shorter than 1e-8 return a.
Vec ClosestOnSegment(Vec a, Vec b, Vec p) {
  const Vec diff = Sub(b, a);
  scratch.edge = Normalised(diff);
  scratch.edgeLength = std::sqrt(Dot(diff, diff));
  if (double(scratch.edgeLength) < 1e-8) return a;
  scratch.along = Dot(scratch.edge, Sub(p, a));
  if (scratch.along <= 0.0f) return a;
  if (scratch.along >= scratch.edgeLength) return b;
  return Add(a, Mul(scratch.edge, scratch.along));
}

// Edge i runs to vertex (i+1)%n, so the last edge closes back to the first vertex; the first edge
// whose closest point is strictly within radius returns 1, and n ≤ 0 returns 0.
int32_t EdgesReach(Vec p, const float* polygon, int32_t n, float radius) {
  for (int32_t i = 0; i < n; ++i) {
    const Vec a = Load(polygon + 3 * i);
    const Vec b = Load(polygon + 3 * ((i + 1) % n));
    scratch.nearest = ClosestOnSegment(a, b, p);
    const Vec gap = Sub(p, scratch.nearest);
    if (std::sqrt(Dot(gap, gap)) < radius) return 1;
  }
  return 0;
}

// Plane of a polygon's first three vertices, as the sphere and segment tests
// orient it.
Vec PolygonNormal(const float* polygon) {
  // The operand order makes this the negation of (v1-v0)×(v2-v0); collinear vertices leave a
  // near-zero vector unnormalised.
  const Vec v0 = Load(polygon), v1 = Load(polygon + 3), v2 = Load(polygon + 6);
  return Normalised(Cross(Sub(v2, v0), Sub(v1, v0)));
}

}  // namespace

int32_t TriangleBoxOverlap(const float* k, const float* a0, const float* a1, const float* a2,
                           const float* v0p, const float* v1p, const float* v2p) {
  const Vec centre = Load(k);
  const Vec axes[3] = {Load(a0), Load(a1), Load(a2)};
  const Vec v0 = Load(v0p), v1 = Load(v1p), v2 = Load(v2p);
  const Vec edges[3] = {Sub(v1, v0), Sub(v2, v1), Sub(v0, v2)};

  // r is the box's half-extent projected on l and c its centre's projection; the triangle's
  // interval [lo, hi] lying wholly outside [c-r, c+r] separates them. A zero axis (an edge
  // parallel to a box axis) projects everything to 0 and never separates.
  auto separates = [&](Vec l) {
    const float r = std::fabs(Dot(axes[0], l)) + std::fabs(Dot(axes[1], l)) + std::fabs(Dot(axes[2], l));
    const float c = Dot(centre, l);
    const float p0 = Dot(v0, l), p1 = Dot(v1, l), p2 = Dot(v2, l);
    const float hi = std::fmax(p0, std::fmax(p1, p2));
    const float lo = std::fmin(p0, std::fmin(p1, p2));
    return hi < c - r || lo > c + r;
  };

  for (const Vec& a : axes)
    if (separates(a)) return 0;
  if (separates(Cross(Sub(v1, v0), Sub(v2, v0)))) return 0;
  for (const Vec& a : axes)
    for (const Vec& e : edges)
      if (separates(Cross(a, e))) return 0;
  return 1;
}

// Solves the plane parameter r = -n·(p0-v0) / n·dir, then the hit's barycentric s and t. Example:
// triangle (0,0,0),(1,0,0),(0,1,0), p0=(0.2,0.2,1), p1=(0.2,0.2,0): n=(0,0,1), b=-1, r=1, s=t=0.2,
// so 1 is returned.
float RayTriangleDistance(const float* triangle, const float* p0p, const float* p1p) {
  const Vec v0 = Load(triangle), v1 = Load(triangle + 3), v2 = Load(triangle + 6);
  const Vec u = Sub(v1, v0), v = Sub(v2, v0), n = Cross(u, v);
  if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return 0.0f;
  const Vec p0 = Load(p0p);
  const Vec dir = Sub(Load(p1p), p0);
  const Vec w0 = Sub(p0, v0);
  const float b = Dot(n, dir);
  if (b == 0.0f) return 0.0f;
  const float r = -Dot(n, w0) / b;
  const Vec w = Sub(Add(p0, Mul(dir, r)), v0);
  const float uu = Dot(u, u), uv = Dot(u, v), vv = Dot(v, v);
  const float wu = Dot(w, u), wv = Dot(w, v);
  const float delta = uv * uv - uu * vv;
  const float s = (uv * wv - vv * wu) / delta;
  if (s < 0.0f || s > 1.0f) return 0.0f;
  const float t = (uv * wu - uu * wv) / delta;
  if (t < 0.0f || s + t > 1.0f) return 0.0f;
  return r;
}

int32_t SphereTriangleOverlap(const float* polygon, const float* centre, int32_t n, float radius) {
  const Vec p = Load(centre);
  scratch.normal = PolygonNormal(polygon);
  scratch.planeDistance = Dot(scratch.normal, p) - Dot(scratch.normal, Load(polygon));
  // The signed plane distance must be strictly below radius in magnitude; the foot of the
  // perpendicular is then tested for containment, and the edges are measured from the unprojected
  // centre.
  if (!(std::fabs(scratch.planeDistance) < radius)) return 0;
  scratch.projected = Sub(p, Mul(scratch.normal, scratch.planeDistance));
  float q[3];
  Store(q, scratch.projected);
  if (PointInPolygonAngleSum(q, polygon, n)) return 1;
  return EdgesReach(p, polygon, n, radius);
}

// Sums the angles each edge subtends at q: 2π for a point inside a convex polygon, less outside.
// The threshold sits about 0.063 below 2π to absorb rounding; edges with an endpoint at q add
// nothing.
int32_t PointInPolygonAngleSum(const float* qp, const float* polygon, int32_t n) {
  if (n <= 0) return 0;
  const Vec q = Load(qp);
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const Vec a = Sub(Load(polygon + 3 * i), q);
    const Vec b = Sub(Load(polygon + 3 * ((i + 1) % n)), q);
    const float m = Length(a) * Length(b);
    if (double(m) > 1e-8) {
      // Rounding can carry the cosine just past 1; acos would give NaN.
      const float cosine = std::fmin(1.0f, std::fmax(-1.0f, Dot(a, b) / m));
      sum += std::acos(cosine);
    }
  }
  return sum >= 6.2203536f ? 1 : 0;
}

void ClosestPointOnSegment(float* out, const float* a, const float* b, const float* p) {
  Store(out, ClosestOnSegment(Load(a), Load(b), Load(p)));
}

int32_t EdgeSphereOverlap(const float* centre, const float* polygon, int32_t n, float radius) {
  return EdgesReach(Load(centre), polygon, n, radius);
}

// d = n·(p−q), signed along normal; a unit normal makes it a true distance.
int32_t ClassifyPointToPlane(const float* p, const float* normal, const float* q, float epsilon,
                             float* distance) {
  const Vec nv = Load(normal);
  const float d = Dot(nv, Load(p)) - Dot(nv, Load(q));
  *distance = d;
  if (std::fabs(d) < epsilon) return 1;
  return d > epsilon ? 2 : 0;
}

int32_t SegmentPolygonIntersect(const float* polygon, const float* p0, const float* p1, int32_t n) {
  const Vec normal = PolygonNormal(polygon);
  // d is the plane constant, so n·x + d is zero on the plane; s0·s1 < 0 requires the endpoints
  // strictly on opposite sides, so a segment touching the plane at an endpoint returns 0.
  const float d = -Dot(normal, Load(polygon));
  const float s0 = Dot(normal, Load(p0)) + d;
  const float s1 = Dot(normal, Load(p1)) + d;
  if (!(s0 * s1 < 0.0f)) return 0;
  float nv[3], x[3];
  Store(nv, normal);
  LinePlaneIntersection(x, nv, p0, p1, d);
  return PointInPolygonAngleSum(x, polygon, n);
}

void LinePlaneIntersection(float* out, const float* normal, const float* p0p, const float* p1p, float d) {
  const Vec p0 = Load(p0p), n = Load(normal);
  // dir is normalised, so t is a distance from p0; a line parallel to the plane returns p0.
  const Vec dir = Normalised(Sub(Load(p1p), p0));
  const float den = Dot(n, dir);
  if (den == 0.0f) {
    Store(out, p0);
    return;
  }
  const float t = -(Dot(n, p0) + d) / den;
  Store(out, Add(p0, Mul(dir, t)));
}

int32_t ConeTriangleOverlap(const float* dp, const float* vp, float c, const float* triangle) {
  const Vec d = Load(dp), apex = Load(vp);
  const float c2 = c * c;
  Vec p[3], delta[3];
  float a[3], phi[3];
  bool flagged[3] = {false, false, false};
  bool anyFlagged = false;
  // a[k] is the vertex's distance along the axis; with a ≥ 0, phi ≥ 0 means its angle from the
  // axis has cosine at least c, so the vertex is inside. Flagged vertices lie ahead of the apex
  // but outside the cone.
  for (int k = 0; k < 3; ++k) {
    p[k] = Load(triangle + 3 * k);
    delta[k] = Sub(p[k], apex);
    a[k] = Dot(d, delta[k]);
    phi[k] = 0.0f;
    if (a[k] >= 0.0f) {
      phi[k] = a[k] * a[k] - c2 * Dot(delta[k], delta[k]);
      if (phi[k] >= 0.0f) return 1;
      flagged[k] = anyFlagged = true;
    }
  }
  static const int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& edge : kEdges) {
    const int s = edge[0], t = edge[1];
    if (!flagged[s] && !flagged[t]) continue;
    const Vec e = Sub(p[t], p[s]);
    const float adE = a[t] - a[s];
    const float q2 = adE * adE - c2 * Dot(e, e);
    // Along the edge phi is a quadratic with leading term q2; when q2 ≥ 0 it is convex, its
    // maximum lies at an endpoint already tested, so the edge is skipped.
    if (!(q2 < 0.0f)) continue;
    const float q1 = adE * a[s] - c2 * Dot(delta[s], e);
    // The three branches differ in which endpoint lies behind the apex, limiting the edge part
    // where the quadratic's peak (at -q1/q2) may count.
    if (!flagged[s]) {
      if (q1 <= -q2 && a[s] * q2 <= adE * q1) {
        const float q0 = a[s] * a[s] - c2 * Dot(delta[s], delta[s]);
        if (q1 * q1 >= q0 * q2) return 1;
      }
    } else if (!flagged[t]) {
      if (q1 >= 0.0f && a[s] * q2 <= adE * q1 && q1 * q1 >= phi[s] * q2) return 1;
    } else {
      if (q1 >= 0.0f && q1 <= -q2 && q1 * q1 >= phi[s] * q2) return 1;
    }
  }
  if (anyFlagged) {
    const Vec e0 = Sub(p[1], p[0]), e1 = Sub(p[2], p[0]);
    const Vec n = Cross(e0, e1);
    const float nn = Dot(n, n);
    // A triangle without area is its points and edges, tested above; its
    // zero normal would pass the crossing test below for any axis.
    if (!(double(nn) > 1e-12 * double(Dot(e0, e0)) * double(Dot(e1, e1)))) return 0;
    const float ndD = Dot(n, d);
    const float ndDelta = Dot(n, delta[0]);
    // The axis meets the plane at apex + (ndDelta / ndD) d: behind the apex
    // (a negative parameter) the cone does not reach the crossing.
    if ((ndD < 0.0f && ndDelta > 0.0f) || (ndD > 0.0f && ndDelta < 0.0f)) return 0;
    // u is the axis crossing point measured from vertex 0, scaled by ndD; w's dots with e0 and e1,
    // checked against ndD·nn, place that point within the triangle.
    const Vec u = Sub(Mul(d, ndDelta), Mul(delta[0], ndD));
    const Vec w = Cross(n, u);
    const float w0 = Dot(w, e0);
    if (ndD < 0.0f) {
      if (w0 >= 0.0f) {
        const float w1 = Dot(w, e1);
        if (w1 <= 0.0f && !(w1 - w0 < ndD * nn)) return 1;
      }
    } else if (w0 <= 0.0f) {
      const float w1 = Dot(w, e1);
      if (w1 >= 0.0f && !(w1 - w0 > ndD * nn)) return 1;
    }
  }
  return 0;
}
