#include <gtest/gtest.h>

#include <vector>

#include "render/PipelineFixture.h"

namespace {

using swr::TransformedVertex;

TransformedVertex Clip(float x, float y, float z, float w, float s = 0, float t = 0) {
  TransformedVertex v;
  v.x = F(x);
  v.y = F(y);
  v.z = F(z);
  v.w = F(w);
  v.varyings[0] = F(s);
  v.varyings[1] = F(t);
  return v;
}

class ClipperTest : public PipelineTest {
 protected:
  void Load(const std::vector<TransformedVertex>& vs, const std::vector<int32_t>& idx) {
    pipe->vertexCount = 0;
    for (const TransformedVertex& v : vs) *pipe->AllocVertex() = v;
    pipe->indexCount = 0;
    for (int32_t i : idx) pipe->indices[pipe->indexCount++] = i;
  }
  std::vector<int32_t> Indices() const {
    return std::vector<int32_t>(pipe->indices, pipe->indices + pipe->indexCount);
  }
  const TransformedVertex& V(int32_t i) const { return pipe->vertices[i]; }
};

// One coordinate of the clip-space position by axis (0 x, 1 y, 2 z).
Fixed Axis(const TransformedVertex& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Vertices for plane bit b: V0 at 2 (outside) along the plane's axis and
// side, V1 and V2 inside at +-0.5 along the next axis.
std::vector<TransformedVertex> PlaneCase(int b, bool onlyV0Inside) {
  int axis = b / 2;
  float side = (b % 2 == 0) ? 1.0f : -1.0f;
  float p[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  int other = (axis + 1) % 3;
  if (onlyV0Inside) {
    p[1][axis] = p[2][axis] = 2 * side;
  } else {
    p[0][axis] = 2 * side;
  }
  p[1][other] = 0.5f;
  p[2][other] = -0.5f;
  return {Clip(p[0][0], p[0][1], p[0][2], 1, 0, 1), Clip(p[1][0], p[1][1], p[1][2], 1, 1, 0),
          Clip(p[2][0], p[2][1], p[2][2], 1, 1, 1)};
}

TEST_F(ClipperTest, OneVertexOnTheOtherSideOfEachPlane) {
  // Only V0 outside: (I01, V1, V2) in place and (I01, V2, I20) appended,
  // both new vertices interpolated from V0. Only V0 inside: (V0, I01, I20)
  // in place, I01 from V1 and I20 from V2 towards V0.
  const struct {
    bool onlyV0Inside;
    std::vector<int32_t> indices;
    Fixed i01s, i01t, i20s, i20t;  // varyings of the two new vertices
  } cases[] = {
      {false, {3, 1, 2, 3, 2, 4}, 0x8000, 0x8000, 0x8000, 0x10000},
      {true, {0, 3, 4}, 0x8000, 0x8000, 0x8000, 0x10000},
  };
  recorder.varyingCount = 2;
  for (const auto& c : cases) {
    for (int b = 0; b < 6; ++b) {
      Load(PlaneCase(b, c.onlyV0Inside), {0, 1, 2});
      pipe->ClipTriangles();
      EXPECT_EQ(pipe->vertexCount, 5) << "plane " << b;
      EXPECT_EQ(Indices(), c.indices) << "plane " << b;
      int axis = b / 2;
      Fixed side = (b % 2 == 0) ? 0x10000 : -0x10000;
      // Both new vertices lie on the plane, halfway along their edges.
      EXPECT_EQ(Axis(V(3), axis), side);
      EXPECT_EQ(Axis(V(4), axis), side);
      EXPECT_EQ(Axis(V(3), (axis + 1) % 3), 0x4000);
      EXPECT_EQ(Axis(V(4), (axis + 1) % 3), -0x4000);
      EXPECT_EQ(V(3).w, 0x10000);
      EXPECT_EQ(V(3).varyings[0], c.i01s);
      EXPECT_EQ(V(3).varyings[1], c.i01t);
      EXPECT_EQ(V(4).varyings[0], c.i20s);
      EXPECT_EQ(V(4).varyings[1], c.i20t);
    }
  }
}

TEST_F(ClipperTest, VaryingCountLimitsInterpolatedValues) {
  recorder.varyingCount = 1;
  Load(PlaneCase(0, false), {0, 1, 2});
  pipe->vertices[0].varyings[1] = 0x70000;
  pipe->vertices[1].varyings[1] = 0x70000;
  pipe->vertices[3].varyings[1] = 0x1234;  // the slot the new vertex takes
  pipe->ClipTriangles();
  EXPECT_EQ(V(3).varyings[0], 0x8000);
  EXPECT_EQ(V(3).varyings[1], 0x1234);
}

TEST_F(ClipperTest, TriangleOutsideIsDropped) {
  Load({Clip(2, 0, 0, 1), Clip(3, 1, 0, 1), Clip(2, -1, 0, 1)}, {0, 1, 2});
  pipe->ClipTriangles();
  EXPECT_EQ(Indices(), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(pipe->vertexCount, 3);
}

TEST_F(ClipperTest, BatchInsideIsUntouched) {
  Load({Clip(1, 1, 1, 1), Clip(-1, 0, 0, 1), Clip(0, -1, -1, 1)}, {0, 1, 2, 2, 1, 0});
  pipe->ClipTriangles();
  EXPECT_EQ(Indices(), (std::vector<int32_t>{0, 1, 2, 2, 1, 0}));
  EXPECT_EQ(pipe->vertexCount, 3);
}

TEST_F(ClipperTest, TrianglesInsideKeepTheirEntriesWhenTheBatchNeedsClipping) {
  Load({Clip(0, 0, 0, 1), Clip(0.5f, 0, 0, 1), Clip(0, 0.5f, 0, 1), Clip(2, 0.5f, 0, 1),
        Clip(0.5f, -0.5f, 0, 1)},
       {0, 1, 2, 1, 3, 4});
  pipe->ClipTriangles();
  std::vector<int32_t> idx = Indices();
  ASSERT_EQ(idx.size(), 9u);
  EXPECT_EQ(std::vector<int32_t>(idx.begin(), idx.begin() + 3), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(pipe->vertexCount, 7);
}

TEST_F(ClipperTest, VertexOnThePlaneGrowsThePolygonByTwo) {
  // V0 lies exactly on x = w between two inside neighbours; a vertex of a
  // second triangle puts x = w into the batch mask.
  Load({Clip(1, 0, 0, 1), Clip(0, 0.5f, 0, 1), Clip(0, -0.5f, 0, 1), Clip(2, 0, 0, 1), Clip(2, 1, 0, 1),
        Clip(3, 0, 0, 1)},
       {0, 1, 2, 3, 4, 5});
  pipe->ClipTriangles();
  // Polygon: V0, I01 (t = 0, equal to V0), V1, V2, I20 (t near 1): 5 corners.
  EXPECT_EQ(pipe->vertexCount, 8);
  std::vector<int32_t> idx = Indices();
  ASSERT_EQ(idx.size(), 12u);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 6);
  EXPECT_EQ(V(6).x, V(0).x);
  EXPECT_EQ(V(6).y, V(0).y);
  EXPECT_EQ(idx[3], -1);  // the second triangle lies outside
  EXPECT_EQ(V(7).x, 0x10000);
}

TEST_F(ClipperTest, CrossingAllSixPlanes) {
  // A large triangle around the whole volume is cut by every plane.
  Load({Clip(-3, -3, -3, 1), Clip(4, -3, 0.5f, 1), Clip(-3, 4, 3, 1)}, {0, 1, 2});
  pipe->ClipTriangles();
  std::vector<int32_t> idx = Indices();
  ASSERT_GE(idx.size(), 3u);
  ASSERT_EQ(idx.size() % 3, 0u);
  for (int32_t i : idx) {
    ASSERT_GE(i, 0);
    ASSERT_LT(i, pipe->vertexCount);
    const TransformedVertex& v = V(i);
    // Inside within the precision of the interpolation.
    EXPECT_LE(v.x, v.w + 64);
    EXPECT_GE(v.x, -v.w - 64);
    EXPECT_LE(v.y, v.w + 64);
    EXPECT_GE(v.y, -v.w - 64);
    EXPECT_LE(v.z, v.w + 64);
    EXPECT_GE(v.z, -v.w - 64);
  }
}

TEST_F(ClipperTest, DegeneratePolygonsNeverOverflowTheStores) {
  // A vertex with negative w lies outside all six planes and puts every
  // plane into the batch mask; the triangles with corners on several
  // planes at once double those corners in every pass.
  std::vector<TransformedVertex> vs;
  std::vector<int32_t> idx;
  for (int t = 0; t < 31; ++t) {
    int32_t base = static_cast<int32_t>(vs.size());
    vs.push_back(Clip(1, 1, 1, 1));
    vs.push_back(Clip(-1, -1, -1, 1));
    vs.push_back(Clip(1, -1, 0, 1));
    idx.insert(idx.end(), {base, base + 1, base + 2});
  }
  int32_t base = static_cast<int32_t>(vs.size());
  vs.push_back(Clip(0, 0, 0, -1));
  vs.push_back(Clip(4, -5, 3, 1));
  vs.push_back(Clip(-3, 6, -4, 1));
  idx.insert(idx.end(), {base, base + 1, base + 2});
  Load(vs, idx);
  pipe->ClipTriangles();
  EXPECT_LE(pipe->vertexCount, swr::kPipelineStoreSize);
  EXPECT_LE(pipe->indexCount, swr::kPipelineStoreSize);
  EXPECT_EQ(pipe->indexCount % 3, 0);
  for (int32_t i : Indices()) EXPECT_LT(i, pipe->vertexCount);
}

TEST_F(ClipperTest, FullBatchCrossingEveryPlaneThroughTheFlush) {
  // 32 triangles that each cross all six planes, drawn as one batch.
  std::vector<FixedVertex> vs;
  std::vector<int32_t> idx;
  for (int t = 0; t < 32; ++t) {
    float d = 0.01f * t;
    vs.push_back(MakeVertex(-3 - d, -3, -3));
    vs.push_back(MakeVertex(4, -3 + d, 0.5f));
    vs.push_back(MakeVertex(-3, 4, 3 - d));
    idx.insert(idx.end(), {3 * t, 3 * t + 1, 3 * t + 2});
  }
  Use(vs, 0);
  pipe->SetCullMode(swr::kDrawBothClasses);
  pipe->DrawTriangles(static_cast<int32_t>(idx.size()), idx.data());
  EXPECT_GE(recorder.triangles.size(), 32u);
  for (const RecordedPrimitive& t : recorder.triangles)
    for (const TransformedVertex& v : t.vertices) {
      EXPECT_GE(v.x, -16);
      EXPECT_LE(v.x, 5120 + 16);
      EXPECT_GE(v.y, -16);
      EXPECT_LE(v.y, 3840 + 16);
    }
}

}  // namespace

// The one-OR inside test agrees with the outcode on every side of each plane,
// on the planes themselves and where the distances wrap.
TEST(OutsideSignTest, NegativeExactlyWhenTheOutcodeIsNot0) {
  const Fixed values[] = {0,          1,          -1, 0x10000, -0x10000, 0x7fffffff, INT32_MIN, INT32_MIN + 1,
                          0x40000000, -0x40000000};
  for (Fixed w : values)
    for (Fixed x : values)
      for (Fixed y : values)
        for (Fixed z : values) {
          TransformedVertex v = {};
          v.x = x, v.y = y, v.z = z, v.w = w;
          ASSERT_EQ(swr::OutsideSign(x, y, z, w) < 0, swr::Outcode(v) != 0)
              << x << " " << y << " " << z << " " << w;
        }
}
