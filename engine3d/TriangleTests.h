// Geometry kernel of the collision queries: one triangle (or planar polygon)
// against an oriented box, a ray, a sphere or a cone, and the point, plane
// and segment steps they share. Single precision throughout; nothing
// allocates. The sphere, closest-point and edge tests share module scratch
// storage and are not reentrant.
#pragma once
#include <cstdint>

// 1 when the box K + s*A0 + t*A1 + u*A2 (s, t, u in [-1, 1]) and the triangle
// overlap or touch; v0..v2 point at records whose first three floats are the
// position.
int32_t TriangleBoxOverlap(const float* k, const float* a0, const float* a1, const float* a2, const float* v0,
                           const float* v1, const float* v2);
// Signed ray parameter of the hit of the ray p0 + r (p1 - p0) on the triangle
// (nine floats); 0 for no hit.
float RayTriangleDistance(const float* triangle, const float* p0, const float* p1);
int32_t SphereTriangleOverlap(const float* polygon, const float* centre, int32_t n, float radius);
// Single-sided cone with unit axis d, apex v and half-angle cosine c.
int32_t ConeTriangleOverlap(const float* d, const float* v, float c, const float* triangle);
int32_t PointInPolygonAngleSum(const float* q, const float* polygon, int32_t n);
void ClosestPointOnSegment(float* out, const float* a, const float* b, const float* p);
int32_t EdgeSphereOverlap(const float* centre, const float* polygon, int32_t n, float radius);
// Class 1 on the plane within epsilon, 2 in front, 0 behind; *distance gets
// the signed distance.
int32_t ClassifyPointToPlane(const float* p, const float* normal, const float* q, float epsilon,
                             float* distance);
int32_t SegmentPolygonIntersect(const float* polygon, const float* p0, const float* p1, int32_t n);
void LinePlaneIntersection(float* out, const float* normal, const float* p0, const float* p1, float d);
