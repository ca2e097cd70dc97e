// Box, sphere, ray and cone queries against objects placed by the current
// transform level.
#include <cmath>

#include "Engine3DFixture.h"

namespace {

const std::vector<float> kFloor = {-1, 0, -1, 1, 0, -1, 0, 0, 1};

std::vector<float> FloorAt(float y) { return {-1, y, -1, 1, y, -1, 0, y, 1}; }

class Collision : public Engine3D {
 protected:
  void SetUp() override {
    Engine3D::SetUp();
    PutTriangles(1, kFloor);
    SETTRANSLATION(10, 0, 0);
  }
};

TEST_F(Collision, RaysThroughTheTranslatedTriangle) {
  struct Case {
    const char* what;
    double x, y, z, dx, dy, dz;
    double want, tolerance;
  };
  const Case cases[] = {
      {"straight down, direction normalised", 10, 5, 0, 0, -2, 0, 5.0, 1e-5},
      {"beside the object", 0, 5, 0, 0, -2, 0, 0.0, 0},
      {"direction too short to normalise", 10, 5, 0, 0, -0.0001, 0, 50000.0, 100.0},
      {"pointing away", 10, 5, 0, 0, 1, 0, -5.0, 1e-5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(MEASURERAYHIT(1, 0, c.x, c.y, c.z, c.dx, c.dy, c.dz), c.want, c.tolerance) << c.what;

  SETTRANSLATION(0, 0, 0);
  APPENDROTATION(90, 0, 0, 1);  // the triangle now lies in the plane x = 0
  EXPECT_NEAR(MEASURERAYHIT(1, 0, 5, 0, 0, -1, 0, 0), 5.0, 1e-5);
}

TEST_F(Collision, NearestPositiveHitOverEveryMesh) {
  SETTRANSLATION(0, 0, 0);
  PutTriangles(2, FloorAt(-1));
  PutTriangles(2, FloorAt(-3));
  EXPECT_NEAR(MEASURERAYHIT(2, 0, 0, 0, 0, 0, 1, 0), -1.0, 1e-5);  // both behind
  PutTriangles(3, FloorAt(5));
  PutTriangles(3, FloorAt(3));
  PutTriangles(3, FloorAt(-1));
  EXPECT_NEAR(MEASURERAYHIT(3, 0, 0, 0, 0, 0, 1, 0), 3.0, 1e-5);
}

TEST_F(Collision, SpheresAndUprightBoxes) {
  struct Case {
    const char* what;
    double x, y, z;
    double sphereHit, boxHit;
  };
  const Case cases[] = {
      {"just above the triangle", 10, 0.3, 0, 1, 1},
      {"where the object is not", 0, 0.3, 0, 0, 0},
      {"box bottom 0.1 above", 10, 0.6, 0, 0, 0},
      {"first vertex inside the sphere", 9, 0.2, -1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TESTSPHEREHIT(1, 0, 0.5, c.x, c.y, c.z), c.sphereHit) << c.what;
    EXPECT_EQ(TESTBOXHIT(1, 0, c.x, c.y, c.z, 1, 1), c.boxHit) << c.what;
  }
  // An upright box: width across x and z, height along y.
  SETTRANSLATION(0, 0, 0);
  PutTriangles(4, {-5, 1.9f, -5, 5, 1.9f, -5, 0, 1.9f, 5});
  EXPECT_EQ(TESTBOXHIT(4, 0, 0, 0, 0, 2, 4), 1.0);
  EXPECT_EQ(TESTBOXHIT(4, 0, 0, 0, 0, 4, 2), 0.0);
}

TEST_F(Collision, BoundingTestsAsApproximated) {
  SETTRANSLATION(0, 0, 0);
  // A single triangle centred on the origin: radius R = 1.
  PutTriangles(5, {0, 0, 1, 0.8660254f, 0, -0.5f, -0.8660254f, 0, -0.5f});
  const float radius = engine->Slot(5)->meshes.data[0].frames.data[0].radius;
  ASSERT_NEAR(radius, 1.0f, 1e-6);
  // A sphere touching the rim vertex is not rejected by the bound.
  EXPECT_EQ(TESTSPHEREHIT(5, 0, 0.5, 0, 0, 1.45), 1.0);
  // A box whose corner reaches the vertex but b^2 + R^2 < d^2: a miss.
  // Box half-axes 0.5 (b = sqrt(0.75)), centre 1.4 along z: d^2 = 1.96.
  EXPECT_EQ(TESTBOXHIT(5, 0, 0, 0, 1.4, 1, 1), 0.0);
  EXPECT_EQ(TESTBOXHIT(5, 0, 0, 0, 1.2, 1, 1), 1.0);
}

TEST_F(Collision, FramesOutsideTheMeshAndEmptySlotsMiss) {
  for (double f : {1.0, -1.0, 1e10}) {
    EXPECT_EQ(TESTSPHEREHIT(1, f, 0.5, 10, 0.3, 0), 0.0);
    EXPECT_EQ(TESTBOXHIT(1, f, 10, 0.3, 0, 1, 1), 0.0);
    EXPECT_EQ(MEASURERAYHIT(1, f, 10, 5, 0, 0, -1, 0), 0.0);
  }
  EXPECT_EQ(TESTSPHEREHIT(7, 0, 100, 0, 0, 0), 0.0);
  // An object whose building was given up has a cleared mesh.
  BEGINOBJECT(8);
  APPENDVERTEX(0, 0, 0, 0, 0, 1);
  FINISHOBJECT();
  EXPECT_EQ(TESTSPHEREHIT(8, 0, 100, 0, 0, 0), 0.0);
}

// A query or a level that is not finite hits nothing (every comparison with
// a NaN fails, which the overlap tests would take for a hit).
TEST_F(Collision, NumbersThatAreNotFiniteHitNothing) {
  const double nan = std::nan(""), inf = INFINITY;
  // Each query as it hits the translated triangle, then with one value spoilt.
  EXPECT_EQ(TESTBOXHIT(1, 0, 10, 0.3, 0, 1, 1), 1.0);
  EXPECT_EQ(TESTSPHEREHIT(1, 0, 0.5, 10, 0.3, 0), 1.0);
  EXPECT_NEAR(MEASURERAYHIT(1, 0, 10, 5, 0, 0, -1, 0), 5.0, 1e-5);
  EXPECT_EQ(engine->TestObjectRay(1, 0, 10, 5, 0, 0, -1, 0, 20), 1.0f);
  for (double bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(TESTBOXHIT(1, 0, bad, 0.3, 0, 1, 1), 0.0);
    EXPECT_EQ(TESTBOXHIT(1, 0, 10, 0.3, 0, bad, 1), 0.0);
    EXPECT_EQ(TESTBOXHIT(1, 0, 10, 0.3, 0, 1, bad), 0.0);
    EXPECT_EQ(TESTSPHEREHIT(1, 0, bad, 10, 0.3, 0), 0.0);
    EXPECT_EQ(TESTSPHEREHIT(1, 0, 0.5, 10, bad, 0), 0.0);
    EXPECT_EQ(MEASURERAYHIT(1, 0, 10, 5, bad, 0, -1, 0), 0.0);
    EXPECT_EQ(MEASURERAYHIT(1, 0, 10, 5, 0, 0, bad, 0), 0.0);
    EXPECT_EQ(engine->TestObjectRay(1, 0, 10, 5, 0, bad, -1, 0, 20), 0.0f);
    EXPECT_EQ(engine->TestObjectRay(1, 0, 10, 5, 0, 0, -1, 0, float(bad)), 0.0f);
  }
  // Far from the object, a box at (1000, 1000, 1000) under a level that is
  // not finite.
  for (double bad : {nan, inf}) {
    SCOPED_TRACE(bad);
    SETTRANSLATION(bad, 0, 0);
    EXPECT_EQ(TESTBOXHIT(1, 0, 1000, 1000, 1000, 1, 1), 0.0);
    EXPECT_EQ(TESTSPHEREHIT(1, 0, 0.5, 1000, 1000, 1000), 0.0);
    EXPECT_EQ(MEASURERAYHIT(1, 0, 1000, 1000, 1000, 0, -1, 0), 0.0);
    SETTRANSLATION(10, 0, 0);
    APPENDROTATION(float(bad), 0, 0, 1);
    EXPECT_EQ(TESTBOXHIT(1, 0, 1000, 1000, 1000, 1, 1), 0.0);
  }
  // Geometry that is not finite (built from such vertices) is hit by nothing.
  SETTRANSLATION(0, 0, 0);
  PutTriangles(2, {0, 0, 0, 1, 0, 0, float(nan), 0, 1});
  EXPECT_EQ(TESTBOXHIT(2, 0, 1000, 1000, 1000, 1, 1), 0.0);
  EXPECT_EQ(TESTSPHEREHIT(2, 0, 0.5, 1000, 1000, 1000), 0.0);
}

TEST_F(Collision, ConeQueryFollowsTheLevel) {
  EXPECT_EQ(engine->TestObjectRay(1, 0, 10, 5, 0, 0, -1, 0, 20), 1.0f);
  EXPECT_EQ(engine->TestObjectRay(1, 0, 0, 5, 0, 0, -1, 0, 5), 0.0f);
  EXPECT_EQ(engine->TestObjectRay(1, 0, 10, 5, 0, 0, 1, 0, 20), 0.0f);
  EXPECT_EQ(engine->TestObjectRay(1, 1, 10, 5, 0, 0, -1, 0, 20), 0.0f);
}

TEST(RigidInverse, UndoesRotationAndTranslation) {
  // Rotation 90 degrees about z, then translation (1, 2, 3).
  float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  float p[3] = {0, 1, 0};
  TransformVector(m, p);  // (-1, 0, 0) + t
  EXPECT_FLOAT_EQ(p[0], 0.0f);
  EXPECT_FLOAT_EQ(p[1], 2.0f);
  InvertRigidMatrix(m);
  TransformVector(m, p);
  EXPECT_NEAR(p[0], 0.0f, 1e-6);
  EXPECT_NEAR(p[1], 1.0f, 1e-6);
  EXPECT_NEAR(p[2], 0.0f, 1e-6);
}

}  // namespace
