/*
 * Tests swr::GeometryPipeline through the PipelineTest fixture, whose recorder takes the
 * rasterizer's place and keeps each triangle, line and point handed to it, both as vertex copies
 * and as pointers into the pipeline's store. Vertices are shaded by a function chosen by format
 * bits (texture, colour, light), projected to screen units, culled by winding, clipped against the
 * view volume and passed on in batches. The tests check the projected numbers, winding classes,
 * clipping, the vertex cache, the batch limits and the varyings each format writes. Several tests
 * give a vertex an id in u and read it back from the first varying.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/PipelineFixture.h"

namespace {

using swr::kFormatC;
using swr::kFormatL;
using swr::kFormatT;
using swr::TransformedVertex;

// Vertex id carried in u, so recorded vertices can be told apart.
FixedVertex Id(float x, float y, float id) { return MakeVertex(x, y, 0, id); }

std::vector<int> Ids(const RecordedPrimitive& p) {
  std::vector<int> ids;
  // varyings[0] >> 16 is the integer part of the first varying, which holds u under kFormatT.
  for (const TransformedVertex& v : p.vertices) ids.push_back(v.varyings[0] >> 16);
  return ids;
}

// A: counter-clockwise on screen (winding class 1); B: the same corners
// reversed (class 2); D: three corners on one line (class 2).
std::vector<FixedVertex> WindingSet() {
  return {Id(0, 0, 1),    Id(0.5f, 0, 2), Id(0, 0.5f, 3),      Id(0, 0, 4),      Id(0, 0.5f, 5),
          Id(0.5f, 0, 6), Id(0, 0, 7),    Id(0.25f, 0.25f, 8), Id(0.5f, 0.5f, 9)};
}

TEST_F(PipelineTest, CullModesChooseWindingClassesAndPassCounterClockwise) {
  const struct {
    swr::CullMode mode;
    std::vector<std::vector<int>> expect;
  } cases[] = {
      {swr::kDrawBothClasses, {{1, 2, 3}, {6, 5, 4}, {9, 8, 7}}},
      {swr::kSkipClass1, {{6, 5, 4}, {9, 8, 7}}},
      {swr::kSkipClass2, {{1, 2, 3}}},
  };
  // All nine indices: the three WindingSet triangles in order.
  const int32_t all[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (const auto& c : cases) {
    recorder.triangles.clear();
    Use(WindingSet(), kFormatT);
    pipe->SetCullMode(c.mode);
    pipe->DrawTriangles(9, all);
    // Class 2 triangles come out reversed (6, 5, 4 for B), so the rasterizer sees one winding
    // only; the collinear D counts as class 2.
    ASSERT_EQ(recorder.triangles.size(), c.expect.size()) << "mode " << c.mode;
    for (size_t i = 0; i < c.expect.size(); ++i)
      EXPECT_EQ(Ids(recorder.triangles[i]), c.expect[i]) << "mode " << c.mode;
    // Every triangle handed on has a non-negative doubled area.
    for (const RecordedPrimitive& t : recorder.triangles) {
      const TransformedVertex* v = t.vertices.data();
      int64_t area =
          int64_t(v[2].y - v[0].y) * (v[0].x - v[1].x) - int64_t(v[0].y - v[1].y) * (v[2].x - v[0].x);
      EXPECT_GE(area, 0);
    }
  }
}

TEST_F(PipelineTest, NewPipelineStartValues) {
  EXPECT_EQ(pipe->cullMode, 2);
  // The depth range starts centred at 0x1fffffff with the same half range, so depths span 0 to
  // 0x3ffffffe.
  EXPECT_EQ(pipe->depthCenter, 0x1fffffff);
  EXPECT_EQ(pipe->depthHalfRange, 0x1fffffff);
  // A pipeline just built has no vertex processor and an empty store.
  swr::GeometryPipeline fresh(&recorder);
  EXPECT_EQ(fresh.processVerticesFn, nullptr);
  EXPECT_EQ(fresh.vertexCount, 0);
  EXPECT_EQ(fresh.indexCount, 0);
}

TEST_F(PipelineTest, TrianglesAreProjectedToScreenPixels) {
  Use(WindingSet(), kFormatT);
  pipe->SetCullMode(swr::kDrawBothClasses);
  const int32_t tri[3] = {0, 1, 2};
  pipe->DrawTriangles(3, tri);
  ASSERT_EQ(recorder.triangles.size(), 1u);
  const TransformedVertex* v = recorder.triangles[0].vertices.data();
  // Clip x from -1 to 1 lands on 0 to 5120, and y from 1 to -1 lands on 0 to 3840, growing
  // downward: (0.5, 0) goes to 2560 + 0.5 * 2560 = 3840.
  EXPECT_EQ(v[0].x, 2560);
  EXPECT_EQ(v[0].y, 1920);
  EXPECT_EQ(v[1].x, 3840);
  EXPECT_EQ(v[1].y, 1920);
  EXPECT_EQ(v[2].x, 2560);
  EXPECT_EQ(v[2].y, 960);
  EXPECT_EQ(v[0].w, 0x10000);  // w is kept
  // The store and the index list are empty once the draw finishes.
  EXPECT_EQ(pipe->vertexCount, 0);
  EXPECT_EQ(pipe->indexCount, 0);
}

TEST_F(PipelineTest, ProjectionOfTheViewVolumeCornersAndDepth) {
  Use({MakeVertex(1, 1, -1), MakeVertex(-1, -1, 1), MakeVertex(0, 0, 0)}, 0);
  const int32_t idx[3] = {0, 1, 2};
  pipe->DrawPoints(3, idx);
  ASSERT_EQ(recorder.points.size(), 3u);
  const TransformedVertex& a = recorder.points[0].vertices[0];
  const TransformedVertex& b = recorder.points[1].vertices[0];
  const TransformedVertex& c = recorder.points[2].vertices[0];
  EXPECT_EQ(a.x, 5120);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.z, 0);
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.y, 3840);
  // Depth is depthCenter + z * depthHalfRange: z = 1 gives 2 * 0x1fffffff = 0x3ffffffe, and z = -1
  // gives 0.
  EXPECT_EQ(b.z, 0x3ffffffe);
  EXPECT_EQ(c.x, 2560);
  EXPECT_EQ(c.y, 1920);
  EXPECT_EQ(c.z, 0x1fffffff);
}

TEST_F(PipelineTest, SharedVertexIsProjectedOnce) {
  Use(WindingSet(), kFormatT);
  pipe->SetCullMode(swr::kDrawBothClasses);
  const int32_t idx[6] = {0, 1, 2, 0, 2, 1};
  pipe->DrawTriangles(6, idx);
  ASSERT_EQ(recorder.triangles.size(), 2u);
  // Both triangles see vertex 0 at the same projected place.
  EXPECT_EQ(recorder.triangles[0].pointers[0], recorder.triangles[1].pointers[2]);
  EXPECT_EQ(recorder.triangles[1].vertices[2].x, 2560);
}

// A plan is read as given: a corner it names in a pool slot no earlier
// corner was shaded into stops a build with assertions.
TEST_F(PipelineTest, PlanReadingAnUnshadedSlotStopsAnAssertingBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out";
#else
  Use({MakeVertex(0, 0, 0), MakeVertex(0.5f, 0, 0), MakeVertex(0, 0.5f, 0)}, 0);
  pipe->SetTransform(renderState.mvp);
  const int32_t indices[] = {0, 1, 2};
  // Corners 0 and 1 shaded into slots 0 and 1; corner 2 read from slot 2.
  const uint16_t plan[] = {0x3 | 0 << 3 | 1 << 6 | 2 << 9};
  // The death message must mention shadedSlots.
  EXPECT_DEATH(pipe->DrawSeparateTriangles(0, 3, indices, plan), "shadedSlots");
  // 0x7 shades all three corners, so the same slots are valid and one triangle is drawn.
  const uint16_t sound[] = {0x7 | 0 << 3 | 1 << 6 | 2 << 9};
  pipe->DrawSeparateTriangles(0, 3, indices, sound);
  EXPECT_EQ(recorder.triangles.size(), 1u);
#endif
}

TEST_F(PipelineTest, ZeroWProjectsWithTheLargestReciprocal) {
  // The largest reciprocal times x = 0 is still 0, so the point lands at the centre, 2560, and w
  // is passed on as 0.
  renderState.mvp[15] = 0;  // w = 0 for every vertex
  Use({MakeVertex(0, 0, 0)}, 0);
  const int32_t idx[1] = {0};
  pipe->DrawPoints(1, idx);
  ASSERT_EQ(recorder.points.size(), 1u);
  EXPECT_EQ(recorder.points[0].vertices[0].x, 2560);
  EXPECT_EQ(recorder.points[0].vertices[0].w, 0);
}

TEST_F(PipelineTest, ViewportAndDepthRangeArithmetic) {
  // Odd sizes halve by truncation, 5 to 2 and 3 to 1, and the centre is the origin plus that half,
  // 7 + 2 = 9, stored in 16.16.
  pipe->SetViewport(7, 9, 5, 3);
  EXPECT_EQ(pipe->viewportHalfWidth, 2);
  EXPECT_EQ(pipe->viewportHalfHeight, 1);
  EXPECT_EQ(pipe->viewportCenterX, 9 << 16);
  EXPECT_EQ(pipe->viewportCenterY, 10 << 16);
  // The centre (10 + 101) / 2 = 55 and the half range (101 - 10) / 2 = 45 are both truncated from
  // .5.
  pipe->SetDepthRange(10, 101);
  EXPECT_EQ(pipe->depthCenter, 55);
  EXPECT_EQ(pipe->depthHalfRange, 45);
}

TEST_F(PipelineTest, AddIndexFlushesAtTheBatchLimits) {
  // Mode 0 (triangles) takes 96 indices, mode 1 (lines) 64 and mode 2 (points) 32: 32 primitives
  // per batch in each mode.
  const struct { int mode, limit; } cases[] = {{0, 96}, {1, 64}, {2, 32}};
  for (const auto& c : cases) {
    pipe->primitiveMode = c.mode;
    for (int i = 0; i < c.limit; ++i) {
      *pipe->AllocVertex() = TransformedVertex();
      int32_t flushed = pipe->AddIndex(i);
      // AddIndex returns 1 only on the index that fills the batch, after which both counts are
      // back to 0.
      EXPECT_EQ(flushed, i == c.limit - 1 ? 1 : 0) << "mode " << c.mode << " index " << i;
    }
    EXPECT_EQ(pipe->vertexCount, 0);
    EXPECT_EQ(pipe->indexCount, 0);
  }
}

TEST_F(PipelineTest, LongDrawIsSplitIntoBatchesInOrder) {
  // A fan of 35 triangles: 32 in the first batch, 3 in the second.
  std::vector<FixedVertex> vs;
  vs.push_back(Id(0, 0, 0));
  // A hub with id 0 and 36 rim vertices with ids 1..36, rising in y.
  for (int i = 0; i <= 35; ++i) vs.push_back(Id(0.5f, 0.01f * i, i + 1));
  Use(vs, kFormatT);
  pipe->SetCullMode(swr::kDrawBothClasses);
  std::vector<int32_t> idx;
  for (int i = 1; i <= 35; ++i) {
    idx.push_back(0);
    idx.push_back(i);
    idx.push_back(i + 1);
  }
  pipe->DrawTriangles(static_cast<int32_t>(idx.size()), idx.data());
  ASSERT_EQ(recorder.triangles.size(), 35u);
  for (int i = 0; i < 35; ++i) {
    std::vector<int> ids = Ids(recorder.triangles[i]);
    // Sorted because culling may reverse a triangle's corner order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, i + 1, i + 2})) << i;
  }
  // The 33rd triangle starts a new batch: its corners are shaded again,
  // into the first store slots.
  for (const TransformedVertex* v : recorder.triangles[32].pointers) EXPECT_LT(Slot(v), 3);
}

TEST_F(PipelineTest, VertexCacheShadesARepeatedIndexOnce) {
  // Eighteen identical vertices; only their indices differ.
  std::vector<FixedVertex> many(18, MakeVertex(0, 0, 0));
  // Each expected list gives the store slot per point: a cache hit reuses the slot of the first
  // shading, and a miss takes the next free slot.
  const struct {
    std::vector<int32_t> indices;
    std::vector<long> slots;
  } cases[] = {
      {{1, 1, 2}, {0, 0, 1}},
      {{1, 17, 1}, {0, 1, 2}},  // same cache entry: each miss shades anew
      {{0, 1, 0, 2}, {0, 1, 0, 2}},
  };
  for (const auto& c : cases) {
    recorder.points.clear();
    Use(many, 0);
    pipe->DrawPoints(static_cast<int32_t>(c.indices.size()), c.indices.data());
    ASSERT_EQ(recorder.points.size(), c.indices.size());
    for (size_t i = 0; i < c.slots.size(); ++i)
      EXPECT_EQ(Slot(recorder.points[i].pointers[0]), c.slots[i]) << i;
  }
}

TEST_F(PipelineTest, DrawWithoutProcessorOnlySetsTheMode) {
  // Without a processor, a draw only records the primitive mode (0 for triangles, 1 for lines) and
  // returns.
  pipe->primitiveMode = 2;
  const int32_t idx[3] = {0, 1, 2};
  pipe->DrawTriangles(3, idx);
  EXPECT_EQ(pipe->primitiveMode, 0);
  pipe->DrawLines(2, idx);
  EXPECT_EQ(pipe->primitiveMode, 1);
  EXPECT_TRUE(recorder.triangles.empty());
  EXPECT_TRUE(recorder.lines.empty());
}

TEST_F(PipelineTest, CountZeroDrawsNothing) {
  Use({MakeVertex(0, 0, 0)}, 0);
  // A null index array is accepted with a count of zero.
  pipe->DrawTriangles(0, nullptr);
  EXPECT_TRUE(recorder.triangles.empty());
  EXPECT_EQ(pipe->vertexCount, 0);
}

TEST_F(PipelineTest, PartialTriangleIsIgnored) {
  Use(WindingSet(), kFormatT);
  pipe->SetCullMode(swr::kDrawBothClasses);
  const int32_t idx[5] = {0, 1, 2, 3, 4};
  // Five indices make one whole triangle; the two left over are dropped.
  pipe->DrawTriangles(5, idx);
  ASSERT_EQ(recorder.triangles.size(), 1u);
  EXPECT_EQ(Ids(recorder.triangles[0]), (std::vector<int>{1, 2, 3}));
}

TEST_F(PipelineTest, LinesPairUpAndTrailingIndexIsNotDrawn) {
  Use({Id(0, 0, 1), Id(0.5f, 0, 2), Id(0, 0.5f, 3)}, kFormatT);
  const int32_t idx[3] = {0, 1, 2};
  // Indices pair up as 0-1; index 2 has no partner.
  pipe->DrawLines(3, idx);
  ASSERT_EQ(recorder.lines.size(), 1u);
  EXPECT_EQ(Ids(recorder.lines[0]), (std::vector<int>{1, 2}));
}

TEST_F(PipelineTest, LineClipping) {
  // The third pair runs along x + y = 2.5, which passes outside the corner (1, 1), where x + y is
  // only 2, so it is dropped like the second.
  Use({MakeVertex(0, 0, 0), MakeVertex(2, 0, 0),        // crosses x = w
       MakeVertex(2, 0, 0), MakeVertex(3, 0.5f, 0),     // both outside x = w
       MakeVertex(2.5f, 0, 0), MakeVertex(0, 2.5f, 0),  // misses the corner
       MakeVertex(-2, 0, 0), MakeVertex(2, 0, 0)},      // crosses both x planes
      0);
  const int32_t idx[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  pipe->DrawLines(8, idx);
  ASSERT_EQ(recorder.lines.size(), 2u);
  EXPECT_EQ(recorder.lines[0].vertices[0].x, 2560);
  EXPECT_EQ(recorder.lines[0].vertices[1].x, 5120);  // cut at x = 1.0
  // (-2, 0)-(2, 0) is cut on both sides, to x = -1 and x = 1.
  EXPECT_EQ(recorder.lines[1].vertices[0].x, 0);
  EXPECT_EQ(recorder.lines[1].vertices[1].x, 5120);
}

TEST_F(PipelineTest, PointsOutsideAreDroppedAndOnThePlaneKept) {
  // Points exactly on x = 1 and y = -1 are kept; 1.01 and z = -1.5 fall outside and are dropped.
  Use({MakeVertex(1, 0, 0), MakeVertex(1.01f, 0, 0), MakeVertex(0, -1, 0), MakeVertex(0, 0, -1.5f)}, 0);
  const int32_t idx[4] = {0, 1, 2, 3};
  pipe->DrawPoints(4, idx);
  ASSERT_EQ(recorder.points.size(), 2u);
  EXPECT_EQ(recorder.points[0].vertices[0].x, 5120);
  EXPECT_EQ(recorder.points[1].vertices[0].y, 3840);
}

TEST_F(PipelineTest, ProcessorsWriteTheVaryingsOfTheirFormat) {
  FixedVertex f = MakeVertex(0.25f, -0.5f, 0.5f, 0.125f, 0.75f, 0.1f, 0.2f, 0.3f);
  // A unit normal along z, for the light varying.
  f.nz = 0x10000;
  // Varyings come in the order u, v, then r, g, b, then light; 0xF8000 is 15.5 in 16.16, the light
  // this normal gets under the light direction in renderState here.
  const struct {
    int format;
    std::vector<Fixed> varyings;
  } cases[] = {
      {0, {}},
      {kFormatL, {0xF8000}},
      {kFormatC, {f.r, f.g, f.b}},
      {kFormatC | kFormatL, {f.r, f.g, f.b, 0xF8000}},
      {kFormatT, {f.u, f.v}},
      {kFormatT | kFormatL, {f.u, f.v, 0xF8000}},
      {kFormatT | kFormatC, {f.u, f.v, f.r, f.g, f.b}},
      {kFormatT | kFormatC | kFormatL, {f.u, f.v, f.r, f.g, f.b, 0xF8000}},
  };
  typedef void (*Shader)(const void* const*, TransformedVertex*);
  // Indexed by the format value itself, so entry k must be the shader for format bits k.
  const Shader shaders[8] = {swr::ShadeVertex_Plain, swr::ShadeVertex_L,  swr::ShadeVertex_C,
                             swr::ShadeVertex_CL,    swr::ShadeVertex_T,  swr::ShadeVertex_TL,
                             swr::ShadeVertex_TC,    swr::ShadeVertex_TCL};
  for (const auto& c : cases) {
    // The shader function computes what the processor does inline.
    TransformedVertex shaded;
    // Three input pointers, all to the same vertex.
    const void* inputs[3] = {&f, &f, &f};
    shaders[c.format](inputs, &shaded);
    // Position passes through unchanged and w is 1.0 under the mvp in place here.
    EXPECT_EQ(shaded.x, f.x);
    EXPECT_EQ(shaded.y, f.y);
    EXPECT_EQ(shaded.z, f.z);
    EXPECT_EQ(shaded.w, 0x10000);
    for (size_t k = 0; k < c.varyings.size(); ++k)
      EXPECT_EQ(shaded.varyings[k], c.varyings[k]) << "format " << c.format << " slot " << k;

    recorder.points.clear();
    // The same vertex sent through the pipeline must reach the recorder with the same varyings.
    Use({f}, c.format);
    const int32_t idx[1] = {0};
    pipe->DrawPoints(1, idx);
    ASSERT_EQ(recorder.points.size(), 1u);
    for (size_t k = 0; k < c.varyings.size(); ++k)
      EXPECT_EQ(recorder.points[0].vertices[0].varyings[k], c.varyings[k]);
  }
}

TEST_F(PipelineTest, LightFollowsTheNormal) {
  FixedVertex f = MakeVertex(0, 0, 0);
  f.nz = 0x10000;
  const void* inputs[3] = {&f, &f, &f};
  TransformedVertex out;
  // Light along +z on a +z normal gives 0x1F0000, which is 31.0; reversed, the result becomes 0.
  renderState.lightDirection[2] = 0x10000;
  swr::ShadeVertex_L(inputs, &out);
  EXPECT_EQ(out.varyings[0], 0x1F0000);
  renderState.lightDirection[2] = -0x10000;
  swr::ShadeVertex_L(inputs, &out);
  EXPECT_EQ(out.varyings[0], 0);
}

TEST_F(PipelineTest, MvpTransformsIntoClipSpace) {
  // Row-major with the translation in entries 3, 7, 11.
  renderState.mvp[0] = 0x20000;
  renderState.mvp[3] = 0x8000;
  renderState.mvp[7] = -0x10000;
  renderState.mvp[14] = 0x10000;  // w takes z
  renderState.mvp[15] = 0;
  FixedVertex f = MakeVertex(1, 2, 3);
  const void* inputs[3] = {&f, &f, &f};
  TransformedVertex out;
  swr::ShadeVertex_Plain(inputs, &out);
  EXPECT_EQ(out.x, 0x28000);
  EXPECT_EQ(out.y, 0x10000);
  EXPECT_EQ(out.z, 0x30000);
  EXPECT_EQ(out.w, 0x30000);
}

}  // namespace
