// Triangle against box, ray, sphere and cone, and the point and segment
// steps they share.
#include "engine3d/TriangleTests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct V3 {
  float x, y, z;
};

// The triangle (-1, 0, -1), (1, 0, -1), (0, 0, 1) in the plane y = 0.
const float kFloor[9] = {-1, 0, -1, 1, 0, -1, 0, 0, 1};
const float kOrigin[3] = {0, 0, 0};
const float kUnitX[3] = {1, 0, 0}, kUnitY[3] = {0, 1, 0}, kUnitZ[3] = {0, 0, 1};

TEST(TriangleBox, SeparatingAxesAndTouchingFaces) {
  struct Case {
    const char* what;
    V3 v0, v1, v2;
    int want;
  };
  // Unit box (half-axes 1) at the origin.
  const Case cases[] = {
      // Large triangle in x + y + z = 3.2: beyond the corner (1, 1, 1); only
      // the triangle's normal separates it.
      {"beyond corner", {3.2f, 0, 0}, {0, 3.2f, 0}, {0, 0, 3.2f}, 0},
      {"closer than corner", {2.9f, 0, 0}, {0, 2.9f, 0}, {0, 0, 2.9f}, 1},
      {"on face x = 1", {1, -5, -5}, {1, 5, -5}, {1, 0, 5}, 1},
      {"beside face x = 1.0001", {1.0001f, -5, -5}, {1.0001f, 5, -5}, {1.0001f, 0, 5}, 0},
      {"through the middle", {-5, 0, -5}, {5, 0, -5}, {0, 0, 5}, 1},
      {"far along an edge axis", {3, 3, -1}, {4, 3, -1}, {3, 4, 1}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TriangleBoxOverlap(kOrigin, kUnitX, kUnitY, kUnitZ, &c.v0.x, &c.v1.x, &c.v2.x), c.want)
        << c.what;
}

TEST(RayTriangle, SignedParameterOfTheHit) {
  struct Case {
    const char* what;
    V3 p0, p1;
    float want;
  };
  const Case cases[] = {
      {"down onto it", {0, 5, 0}, {0, 4, 0}, 5.0f},
      {"away from it", {0, 5, 0}, {0, 6, 0}, -5.0f},
      {"longer step", {0, 5, 0}, {0, 3, 0}, 2.5f},
      {"parallel", {0, 5, 0}, {1, 5, 0}, 0.0f},
      {"through a vertex", {1, 5, -1}, {1, 4, -1}, 5.0f},
      {"beside it", {3, 5, 0}, {3, 4, 0}, 0.0f},
      {"start on the triangle", {0, 0, 0}, {0, -1, 0}, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(RayTriangleDistance(kFloor, &c.p0.x, &c.p1.x), c.want) << c.what;
  const float degenerate[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  const float p0[3] = {0, 5, 0}, p1[3] = {0, 4, 0};
  EXPECT_EQ(RayTriangleDistance(degenerate, p0, p1), 0.0f);
}

TEST(SphereTriangle, PlaneSlabInsideAndEdges) {
  const float big[9] = {-10, 0, -10, 10, 0, -10, 0, 0, 10};
  struct Case {
    const char* what;
    V3 centre;
    float radius;
    int want;
  };
  const Case cases[] = {
      {"0.5 above the middle", {0, 0.5f, 0}, 1, 1},
      {"exactly one radius above", {0, 1, 0}, 1, 0},
      {"1.5 above", {0, 1.5f, 0}, 1, 0},
      {"just outside an edge, within reach", {0, 0.2f, -10.5f}, 1, 1},
      {"outside an edge, out of reach", {0, 0.2f, -11.5f}, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SphereTriangleOverlap(big, &c.centre.x, 3, c.radius), c.want) << c.what;
}

TEST(ConeTriangle, VerticesEdgesFaceAndBehindTheApex) {
  const float down[3] = {0, -1, 0}, apex[3] = {0, 5, 0};
  const float c30 = std::cos(30.0f * 0.017453292f), c5 = std::cos(5.0f * 0.017453292f);
  const float far[9] = {-100, 0, -100, 100, 0, -100, 0, 0, 100};
  const float above[9] = {-1, 6, -1, 1, 6, -1, 0, 6, 1};
  EXPECT_EQ(ConeTriangleOverlap(down, apex, c30, kFloor), 1);  // vertices inside
  EXPECT_EQ(ConeTriangleOverlap(down, apex, c5, far), 1);      // axis through the face
  EXPECT_EQ(ConeTriangleOverlap(down, apex, c30, above), 0);   // wholly behind the apex
  const float aside[9] = {20, 0, -1, 22, 0, -1, 21, 0, 1};
  EXPECT_EQ(ConeTriangleOverlap(down, apex, c30, aside), 0);
  // An edge crossing the cone with both ends outside it.
  const float crossing[9] = {-20, 0, 0.5f, 20, 0, 0.5f, 0, 0, 30};
  EXPECT_EQ(ConeTriangleOverlap(down, apex, c30, crossing), 1);
}

// The face step counts the axis crossing the triangle only in front of the
// apex; a triangle without area is its points or its segment.
TEST(ConeTriangle, CrossingsBehindTheApexAndTrianglesWithoutArea) {
  const float c = 0.9f;
  struct Case {
    const char* what;
    float triangle[9];
    int want;
  } cases[] = {
      // One vertex in front of the apex, the axis meeting the plane 2 behind.
      {"axis crosses the plane behind the apex", {10, 0, 1, -10, 10, -5, -10, -10, -5}, 0},
      // The same plane tilted the other way: the crossing lies 2 in front.
      {"axis crosses the plane in front", {10, 0, 5, -10, 10, -1, -10, -10, -1}, 1},
      {"all three vertices at one point off the cone", {5, 0, 1, 5, 0, 1, 5, 0, 1}, 0},
      {"all three vertices at one point in the cone", {0, 0, 3, 0, 0, 3, 0, 0, 3}, 1},
      {"a segment beside the cone", {5, -1, 1, 5, 1, 1, 5, 0, 1}, 0},
      {"a segment across the cone", {-5, 0, 2, 5, 0, 2, -4, 0, 2}, 1},
  };
  const float apex[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
  for (const Case& k : cases) EXPECT_EQ(ConeTriangleOverlap(axis, apex, c, k.triangle), k.want) << k.what;
}

TEST(SharedSteps, ClosestPointAngleSumPlaneAndSegment) {
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  struct Case {
    V3 p, want;
  };
  const Case cases[] = {{{5, 1, 0}, {5, 0, 0}}, {{-2, 1, 0}, {0, 0, 0}}, {{12, 1, 0}, {10, 0, 0}}};
  for (const Case& c : cases) {
    float out[3];
    ClosestPointOnSegment(out, a, b, &c.p.x);
    EXPECT_FLOAT_EQ(out[0], c.want.x);
    EXPECT_FLOAT_EQ(out[1], c.want.y);
    EXPECT_FLOAT_EQ(out[2], c.want.z);
  }
  float out[3];
  ClosestPointOnSegment(out, a, a, b);  // a segment too short: its start
  EXPECT_EQ(out[0], 0.0f);

  const float inside[3] = {0, 0, 0}, onVertex[3] = {1, 0, -1}, outside[3] = {5, 0, 0};
  EXPECT_EQ(PointInPolygonAngleSum(inside, kFloor, 3), 1);
  EXPECT_EQ(PointInPolygonAngleSum(onVertex, kFloor, 3), 0);
  EXPECT_EQ(PointInPolygonAngleSum(outside, kFloor, 3), 0);
  EXPECT_EQ(PointInPolygonAngleSum(inside, kFloor, 0), 0);

  float distance = 0;
  const float p[3] = {0, 2, 0};
  EXPECT_EQ(ClassifyPointToPlane(p, kUnitY, kOrigin, 0.01f, &distance), 2);
  EXPECT_FLOAT_EQ(distance, 2.0f);
  const float q[3] = {0, -2, 0}, r[3] = {0, 0.001f, 0};
  EXPECT_EQ(ClassifyPointToPlane(q, kUnitY, kOrigin, 0.01f, &distance), 0);
  EXPECT_EQ(ClassifyPointToPlane(r, kUnitY, kOrigin, 0.01f, &distance), 1);

  const float top[3] = {0, 1, 0}, bottom[3] = {0, -1, 0}, onPlane[3] = {0, 0, 0}, wide[3] = {5, -1, 0},
              wideTop[3] = {5, 1, 0};
  EXPECT_EQ(SegmentPolygonIntersect(kFloor, top, bottom, 3), 1);
  EXPECT_EQ(SegmentPolygonIntersect(kFloor, top, onPlane, 3), 0);  // an end on the plane
  EXPECT_EQ(SegmentPolygonIntersect(kFloor, wideTop, wide, 3), 0);

  const float planeNormal[3] = {0, 1, 0}, from[3] = {3, 4, 0}, to[3] = {3, 2, 0};
  LinePlaneIntersection(out, planeNormal, from, to, -1.0f);  // the plane y = 1
  EXPECT_FLOAT_EQ(out[0], 3.0f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  const float side[3] = {5, 4, 0};
  LinePlaneIntersection(out, planeNormal, from, side, -1.0f);  // parallel: the start
  EXPECT_FLOAT_EQ(out[1], 4.0f);

  const float centre[3] = {0, 0.2f, -1.5f};
  EXPECT_EQ(EdgeSphereOverlap(centre, kFloor, 3, 1.0f), 1);
  EXPECT_EQ(EdgeSphereOverlap(centre, kFloor, 3, 0.4f), 0);
}

}  // namespace
