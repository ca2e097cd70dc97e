// Display lists: recording, replay, primitive types, the stream layout and
// the choice of the shader variant; recorded lists draw the same pixels as
// drawing at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "render/DisplayList.h"
#include "render/GeometryPipeline.h"
#include "render/RenderState.h"
#include "render/RoutineTables.h"

namespace {

constexpr int kW = 64, kH = 48;

struct Screen {
  std::vector<uint16_t> colour = std::vector<uint16_t>(kW * kH, 0);
  std::vector<uint16_t> depth = std::vector<uint16_t>(kW * kH, 0xFFFF);
  std::vector<uint16_t> texels = std::vector<uint16_t>(8 * 8);

  // The 2D layer's view: pixels, y down, counter-clockwise fans drawn.
  Screen() {
    for (int i = 0; i < 64; ++i) texels[i] = static_cast<uint16_t>(0x1111 * (i % 7) + i);
    SetRenderTarget(colour.data(), depth.data(), kW, kH);
    SetCullFace(1028);
    LoadIdentity();
    SetViewport(0, 0, kW, kH);
    SetOrtho(0, kW, kH, 0, -1.0f, 1.0f);
  }
};

// The stream layout of a case that names its five flags.
template <class Flags>
VertexLayout LayoutOf(const Flags& k) {
  return VertexLayout()
      .WithZ(k.hasZ != 0)
      .WithNormals(k.hasNormals != 0)
      .WithTexCoords(k.hasTexCoords != 0)
      .WithColours(k.hasColours != 0)
      .WithColourSlot(k.hasColourSlot != 0);
}

// x, y, z, [u, v], r, g, b, a: the stream of the depth and colour cases.
constexpr VertexLayout kZColours = VertexLayout().WithZ().WithColours().WithColourSlot();

struct Submission {
  int32_t type, count;
  std::vector<float> data;
  int32_t hasZ, hasNormals, hasTexCoords, hasColours, hasColourSlot;
  void Submit() const { SubmitVertexArray(type, count, data.data(), LayoutOf(*this)); }
};

// A textured, coloured fan, strip and list with depth (x, y, z, u, v, r, g, b, a).
std::vector<Submission> Scene() {
  std::vector<Submission> s;
  s.push_back({kPrimitiveTriangleFan,
               4,
               {2,  3,  0.5f,  0, 0, 1, 0.5f, 0.25f, 1, 3,  40, 0.5f, 0, 1, 0.2f, 1, 0, 1,
                50, 44, -0.2f, 1, 1, 1, 1,    1,     1, 45, 1,  0.1f, 1, 0, 0,    0, 1, 1},
               1,
               0,
               1,
               1,
               1});
  s.push_back({kPrimitiveTriangleStrip,
               5,
               {10, 10, 0.9f, 0.3f, 2.5f, 1,    1,    0,    1,    12,   30,   0.0f, -1, 0.5f, 0,
                1,  1,  1,    30,   8,    0.3f, 0.7f, 0.1f, 1,    0,    1,    1,    33, 35,   -0.5f,
                2,  2,  0.5f, 0.5f, 0.5f, 1,    60,   20,   0.2f, 0.5f, 0.5f, 0,    0,  1,    1},
               1,
               0,
               1,
               1,
               1});
  s.push_back(
      {kPrimitiveTriangles,
       6,
       {5,  25, -0.9f, 0, 0, 1, 1, 1, 1, 20, 47, -0.9f, 0, 1, 1, 1, 1, 1, 40, 30, -0.9f, 1, 1, 1, 1, 1, 1,
        63, 0,  0.0f,  0, 0, 0, 1, 0, 1, 20, 0,  0.0f,  1, 0, 0, 1, 0, 1, 63, 47, 0.0f,  1, 1, 0, 1, 0, 1},
       1,
       0,
       1,
       1,
       1});
  return s;
}

class ReplayTest : public ::testing::TestWithParam<int> {};

// Flags 1 = vertex colours, 2 = texture coordinates, 4 = depth test.
TEST_P(ReplayTest, RecordedListsDrawTheSamePixelsAsDrawingAtOnce) {
  const int flags = GetParam();
  auto prepare = [&](std::vector<Submission> scene) {
    for (auto& sub : scene) {
      sub.hasColours = flags & 1;
      sub.hasTexCoords = (flags & 2) ? 1 : 0;
    }
    return scene;
  };
  const std::vector<Submission> scene = prepare(Scene());

  Screen atOnce;
  BindTexture(atOnce.texels.data(), 8, 8);
  SetDepthTest(flags & 4);
  for (const auto& sub : scene) sub.Submit();

  Screen replayed;
  BindTexture(replayed.texels.data(), 8, 8);
  SetDepthTest(flags & 4);
  const int32_t first = GenDisplayLists(static_cast<int32_t>(scene.size()));
  for (size_t i = 0; i < scene.size(); ++i) {
    BeginDisplayList(first + static_cast<int32_t>(i));
    scene[i].Submit();
    EndDisplayList();
  }
  EXPECT_EQ(replayed.colour, std::vector<uint16_t>(kW * kH, 0)) << "recording draws nothing";
  CallDisplayLists(first, static_cast<int32_t>(scene.size()));

  EXPECT_EQ(replayed.colour, atOnce.colour);
  EXPECT_EQ(replayed.depth, atOnce.depth);
  int drawn = 0;
  for (uint16_t p : atOnce.colour) drawn += p != 0;
  EXPECT_GT(drawn, kW * kH / 3);
}

INSTANTIATE_TEST_SUITE_P(Flags, ReplayTest, ::testing::Range(0, 8));

std::vector<int32_t> Indices(int32_t list) {
  const DisplayList& l = renderState.displayLists.data[list];
  return std::vector<int32_t>(l.indices.data, l.indices.data + l.indices.count);
}

TEST(DisplayListRecording, PrimitiveTypesMakeTheirTriangles) {
  Screen screen;
  struct Case {
    int32_t type, count;
    std::vector<int32_t> indices;
  };
  const Case cases[] = {
      {kPrimitiveTriangleFan, 4, {0, 1, 2, 0, 2, 3}},
      {kPrimitiveTriangleStrip, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {kPrimitiveTriangles, 7, {0, 1, 2, 3, 4, 5}},
      {kPrimitiveTriangles, 2, {}},
      {7, 5, {}},
  };
  for (const Case& k : cases) {
    const int32_t list = GenDisplayLists(1);
    std::vector<float> data(static_cast<size_t>(k.count) * 4, 1.0f);
    BeginDisplayList(list);
    SubmitVertexArray(k.type, k.count, data.data(), VertexLayout());
    EndDisplayList();
    EXPECT_EQ(Indices(list), k.indices) << "type " << k.type << " count " << k.count;
    EXPECT_EQ(renderState.displayLists.data[list].vertices.count, k.count);
  }
}

// Records two vertices of the stream with the case's flags into a new list;
// the second one as stored.
template <class Flags>
const FixedVertex& RecordSecondVertex(const std::vector<float>& data, const Flags& k) {
  const int32_t list = GenDisplayLists(1);
  BeginDisplayList(list);
  SubmitVertexArray(kPrimitiveTriangles, 2, data.data(), LayoutOf(k));
  EndDisplayList();
  return renderState.displayLists.data[list].vertices.data[1];
}

TEST(DisplayListRecording, StreamLayoutFollowsTheFlags) {
  Screen screen;
  struct Case {
    int32_t hasZ, hasNormals, hasTexCoords, hasColours, hasColourSlot;
    int floatsPerVertex;
  };
  const Case cases[] = {{0, 0, 0, 0, 0, 4}, {1, 0, 0, 0, 0, 5}, {0, 1, 0, 0, 0, 6}, {1, 1, 0, 0, 0, 8},
                        {0, 0, 1, 0, 0, 4}, {0, 0, 0, 1, 0, 8}, {0, 0, 0, 0, 1, 8}, {1, 1, 1, 1, 1, 12}};
  for (const Case& k : cases) {
    std::vector<float> data;
    for (int v = 0; v < 2; ++v)
      for (int f = 0; f < k.floatsPerVertex; ++f) data.push_back(static_cast<float>(v * 100 + f) / 64.0f);
    // The second vertex starts right after the first one's floats.
    const FixedVertex& second = RecordSecondVertex(data, k);
    EXPECT_EQ(second.x, fixed_from_float(100.0f / 64.0f)) << k.floatsPerVertex;
    const bool white = !k.hasColours;
    EXPECT_EQ(second.r == kFixedOne && second.g == kFixedOne && second.b == kFixedOne, white);
    if (!k.hasTexCoords) {
      EXPECT_EQ(second.u, 0);
    }
    if (k.hasNormals && !k.hasZ) {
      EXPECT_EQ(second.nz, 0);
    }
  }
}

// Every field of a recorded vertex against the stream slot it is read from,
// named per case: slot j of vertex n holds +-(16n + j + 1) / 64.
TEST(DisplayListRecording, EachStreamSlotLandsInItsField) {
  Screen screen;
  struct Case {
    int32_t hasZ, hasNormals, hasTexCoords, hasColours, hasColourSlot;
    std::vector<std::string> slots;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, {"x", "y", "-u", "-v"}},
      {0, 0, 1, 0, 0, {"x", "y", "u", "v"}},
      {1, 0, 1, 0, 0, {"x", "y", "z", "u", "v"}},
      {0, 1, 1, 0, 0, {"x", "y", "nx", "ny", "u", "v"}},
      {0, 0, 1, 1, 1, {"x", "y", "u", "v", "r", "g", "b", "-a"}},
      {0, 0, 1, 0, 1, {"x", "y", "u", "v", "-r", "-g", "-b", "-a"}},
      {0, 0, 0, 1, 0, {"x", "y", "-u", "-v", "r", "g", "b", "-a"}},
      {1, 1, 1, 1, 1, {"x", "y", "z", "nx", "ny", "nz", "u", "v", "r", "g", "b", "-a"}},
  };
  for (const Case& k : cases) {
    std::vector<float> data;
    for (int n = 0; n < 2; ++n)
      for (size_t j = 0; j < k.slots.size(); ++j)
        data.push_back(static_cast<float>(16 * n + static_cast<int>(j) + 1) / 64.0f * (j % 2 ? -1.0f : 1.0f));
    // What the second vertex's fields must hold: a named slot's value as
    // trunc(value * 65536); a slot marked '-' is in the stream but unread.
    std::map<std::string, Fixed> want = {{"x", 0},     {"y", 0},     {"z", 0},    {"nx", 0},
                                         {"ny", 0},    {"nz", 0},    {"u", 0},    {"v", 0},
                                         {"r", 65536}, {"g", 65536}, {"b", 65536}};
    for (size_t j = 0; j < k.slots.size(); ++j) {
      if (k.slots[j][0] == '-') continue;
      want[k.slots[j]] = static_cast<Fixed>(static_cast<double>(data[k.slots.size() + j]) * 65536.0);
    }
    const FixedVertex& v = RecordSecondVertex(data, k);
    const std::map<std::string, Fixed> got = {{"x", v.x},   {"y", v.y},   {"z", v.z}, {"nx", v.nx},
                                              {"ny", v.ny}, {"nz", v.nz}, {"u", v.u}, {"v", v.v},
                                              {"r", v.r},   {"g", v.g},   {"b", v.b}};
    EXPECT_EQ(got, want) << k.hasZ << k.hasNormals << k.hasTexCoords << k.hasColours << k.hasColourSlot;
  }
}

TEST(DisplayListRecording, OnlyTheLastSubmissionBeforeTheEndRemains) {
  Screen screen;
  const int32_t list = GenDisplayLists(1);
  std::vector<float> seven(7 * 4, 2.0f), four(4 * 4, 3.0f);
  BeginDisplayList(list);
  SubmitVertexArray(kPrimitiveTriangles, 7, seven.data(), VertexLayout());
  SubmitVertexArray(kPrimitiveTriangleFan, 4, four.data(), VertexLayout().WithTexCoords());
  EndDisplayList();
  const DisplayList& l = renderState.displayLists.data[list];
  EXPECT_EQ(l.vertices.count, 4);
  EXPECT_EQ(Indices(list), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(l.hasTexCoords, 1);
  EXPECT_EQ(renderState.recordingList, -1);
}

// A strip given as separate triangles, each with its own three vertices (as
// the object builder hands them over): a recorded list tells equal vertices
// apart from near-equal ones and draws what drawing at once draws.
TEST(DisplayListRecording, SeparateTrianglesOfAStripShareOnlyEqualVertices) {
  // x, y, z, u, v, r, g, b, a
  const std::vector<std::vector<float>> corner = {
      {4, 4, 0.5f, 0, 0, 1, 0, 0, 1},   {6, 40, 0.1f, 0, 1, 0, 1, 0, 1},  {30, 6, -0.2f, 1, 0, 0, 0, 1, 1},
      {34, 44, 0.3f, 1, 1, 1, 1, 0, 1}, {60, 8, -0.5f, 0, 0, 0, 1, 1, 1}, {62, 46, 0.0f, 1, 0, 1, 0, 1, 1}};
  std::vector<float> blue = corner[3];
  blue[7] = 0.5f;  // corner 3 once more, one channel apart
  struct Triangle {
    std::vector<float> a, b, c;
  };
  const std::vector<Triangle> triangles = {{corner[0], corner[1], corner[2]},
                                           {corner[2], corner[1], corner[3]},
                                           {corner[2], blue, corner[4]},
                                           {corner[4], corner[3], corner[5]}};
  std::vector<float> data;
  for (const Triangle& t : triangles)
    for (const auto* v : {&t.a, &t.b, &t.c}) data.insert(data.end(), v->begin(), v->end());
  const int32_t count = static_cast<int32_t>(data.size() / 9);

  for (int depthTest = 0; depthTest < 2; ++depthTest) {
    Screen atOnce;
    SetDepthTest(depthTest);
    SubmitVertexArray(kPrimitiveTriangles, count, data.data(), kZColours);

    Screen replayed;
    SetDepthTest(depthTest);
    const int32_t list = GenDisplayLists(1);
    BeginDisplayList(list);
    SubmitVertexArray(kPrimitiveTriangles, count, data.data(), kZColours);
    EndDisplayList();
    const DisplayList& l = renderState.displayLists.data[list];
    ASSERT_EQ(l.sameVertex.count, count);
    int shared = 0;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t j = l.sameVertex.data[i];
      ASSERT_TRUE(j >= 0 && j <= i) << "vertex " << i;
      const FixedVertex &a = l.vertices.data[i], &b = l.vertices.data[j];
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.r == b.r && a.g == b.g && a.b == b.b &&
                  a.u == b.u && a.v == b.v && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz)
          << "vertex " << i << " named " << j;
      shared += j != i;
    }
    // Corner 2 three times, 1, 3 and 4 twice; the blue one is new.
    EXPECT_EQ(shared, 5);
    CallDisplayLists(list, 1);
    EXPECT_EQ(replayed.colour, atOnce.colour) << "depth test " << depthTest;
    EXPECT_EQ(replayed.depth, atOnce.depth) << "depth test " << depthTest;
    int drawn = 0;
    for (uint16_t p : atOnce.colour) drawn += p != 0;
    EXPECT_GT(drawn, kW * kH / 3);
  }
}

TEST(DisplayListRecording, GenDisplayListsNumbersAndKeepsLists) {
  Screen screen;
  EXPECT_EQ(GenDisplayLists(3), 0);
  EXPECT_EQ(GenDisplayLists(0), 3);
  std::vector<float> fan(4 * 4, 1.0f);
  BeginDisplayList(1);
  SubmitVertexArray(kPrimitiveTriangleFan, 4, fan.data(), VertexLayout());
  EndDisplayList();
  // A count that reaches the capacity makes the array anew, even for 0 more.
  EXPECT_EQ(GenDisplayLists(509), 3);
  ASSERT_EQ(renderState.displayLists.capacity, 512);
  const DisplayList* before = renderState.displayLists.data;
  EXPECT_EQ(GenDisplayLists(0), 512);
  EXPECT_NE(renderState.displayLists.data, before);
  EXPECT_EQ(Indices(1), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  // Growing past the first capacity moves every list with its content.
  EXPECT_EQ(GenDisplayLists(91), 512);
  EXPECT_EQ(renderState.displayLists.count, 603);
  EXPECT_EQ(Indices(1), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(renderState.displayLists.data[602].indices.count, 0);
  // A new render target destroys them all.
  Screen again;
  EXPECT_EQ(GenDisplayLists(1), 0);
}

// Lists made one at a time (a read of many frames makes one per frame): the
// array grows seldom, and a growth hands each list's storage over instead of
// copying it.
TEST(DisplayListRecording, ListsMadeOneByOneMoveSeldomAndKeepTheirStorage) {
  Screen screen;
  std::vector<float> fan(4 * 4, 1.0f);
  const int32_t first = GenDisplayList();
  BeginDisplayList(first);
  SubmitVertexArray(kPrimitiveTriangleFan, 4, fan.data(), VertexLayout());
  EndDisplayList();
  const FixedVertex* stored = renderState.displayLists.data[first].vertices.data;
  int growths = 0;
  const DisplayList* block = renderState.displayLists.data;
  for (int i = 0; i < 20000; ++i) {
    GenDisplayList();
    if (renderState.displayLists.data != block) ++growths;
    block = renderState.displayLists.data;
  }
  EXPECT_EQ(renderState.displayLists.count, 20001);
  EXPECT_LE(growths, 12);  // steps of 128 would have made 153
  EXPECT_EQ(renderState.displayLists.data[first].vertices.data, stored);
  EXPECT_EQ(Indices(first), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(DisplayListDraw, VariantFollowsFlagsTextureAndDepthTest) {
  Screen screen;
  struct Case {
    int32_t hasTexCoords, hasColours, hasNormals;
    bool textureBound, depthTest;
    int variant;
    bool lighting = false;  // nothing in the program switches it on
  };
  const Case cases[] = {
      {0, 0, 0, false, false, 0},       {0, 0, 0, false, true, 1},       {0, 1, 0, false, false, 4},
      {1, 0, 0, true, false, 8},        {1, 0, 0, true, true, 9},        {1, 1, 0, true, false, 12},
      {1, 1, 0, true, true, 13},        {1, 1, 0, false, false, 4},  // no texture bound: no T
      {0, 0, 1, false, false, 0},                                    // lighting is off: no L
      {0, 0, 1, false, false, 2, true}, {1, 1, 1, true, true, 15, true}, {1, 0, 1, true, false, 10, true},
  };
  for (const Case& k : cases) {
    BindTexture(k.textureBound ? screen.texels.data() : nullptr, 8, 8);
    SetDepthTest(k.depthTest);
    renderState.lightingEnabled = k.lighting ? 1 : 0;
    // A fan on screen: x, y, z, [nx, ny, nz], u, v, [r, g, b, a].
    const float corners[4][2] = {{1, 1}, {1, 40}, {50, 40}, {50, 1}};
    std::vector<float> stream;
    for (const auto& c : corners) {
      stream.insert(stream.end(), {c[0], c[1], 0});
      if (k.hasNormals) stream.insert(stream.end(), {0, 0, 1});
      stream.insert(stream.end(), {c[0] / 50, c[1] / 40});
      if (k.hasColours) stream.insert(stream.end(), {1, 0.5f, 0.25f, 1});
    }
    SubmitVertexArray(kPrimitiveTriangleFan, 4, stream.data(),
                      VertexLayout()
                          .WithZ()
                          .WithNormals(k.hasNormals != 0)
                          .WithTexCoords(k.hasTexCoords != 0)
                          .WithColours(k.hasColours != 0)
                          .WithColourSlot(k.hasColours != 0));
    const auto& rz = renderState.rasterizer;
    EXPECT_EQ(rz.drawTriangleFn, swr::TriangleRoutineOf(k.variant)) << k.variant;
    EXPECT_EQ(rz.drawLineFn, swr::LineRoutineOf(k.variant)) << k.variant;
    EXPECT_EQ(rz.drawPointFn, swr::RasterizerTemplateShaderBase::PointPlotterOf(k.variant));
    EXPECT_EQ(rz.varyingCount, (k.variant & 8 ? 2 : 0) + (k.variant & 4 ? 3 : 0) + (k.variant & 2 ? 1 : 0));
    EXPECT_EQ(renderState.pipeline.processVerticesFn,
              swr::GeometryPipeline::ProcessorOf(VertexFormatOf(k.variant)));
  }
  renderState.lightingEnabled = 0;
}

// Garbage floats (huge, infinite, not a number) go through conversion,
// clipping and the triangle routines without touching memory outside the target.
TEST(DisplayListDraw, GarbageVerticesStayInsideTheTarget) {
  Screen screen;
  // The target lies between guard rows that no routine may write.
  constexpr int kGuardRows = 4;
  constexpr uint16_t kGuard = 0xA5A5;
  std::vector<uint16_t> colour(kW * (kH + 2 * kGuardRows), kGuard), depth = colour;
  uint16_t* const colourTarget = colour.data() + kW * kGuardRows;
  uint16_t* const depthTarget = depth.data() + kW * kGuardRows;
  SetRenderTarget(colourTarget, depthTarget, kW, kH);
  std::fill(colourTarget, colourTarget + kW * kH, 0);
  std::fill(depthTarget, depthTarget + kW * kH, 0xFFFF);
  SetCullFace(0);
  SetViewport(-kW, -kH, 3 * kW, 3 * kH);  // reaching past the target on every side
  BindTexture(screen.texels.data(), 8, 8);
  std::mt19937 rng(5);
  const float specials[] = {1e30f,
                            -1e30f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            32767.0f,
                            -32768.0f,
                            0.0f};
  for (int round = 0; round < 200; ++round) {
    std::vector<float> data(12 * 9);
    for (float& f : data)
      f = rng() % 4 == 0 ? specials[rng() % 7] : std::uniform_real_distribution<float>(-400, 400)(rng);
    SetDepthTest(round & 1);
    SubmitVertexArray(
        kPrimitiveTriangleStrip, 12, data.data(),
        kZColours.WithTexCoords(round % 3 != 0).WithColours(round % 2).WithColourSlot(round % 2));
  }
  const std::vector<uint16_t> guards(kW * kGuardRows, kGuard);
  for (const std::vector<uint16_t>* buffer : {&colour, &depth}) {
    EXPECT_EQ(std::vector<uint16_t>(buffer->begin(), buffer->begin() + kW * kGuardRows), guards);
    EXPECT_EQ(std::vector<uint16_t>(buffer->end() - kW * kGuardRows, buffer->end()), guards);
  }
  int drawn = 0;
  for (int i = 0; i < kW * kH; ++i) drawn += colourTarget[i] != 0;
  EXPECT_GT(drawn, 0);  // the rounds did reach the raster routines
}

// Separate triangles with one corner alone outside one plane of the view
// volume, for each corner and each of the six planes, drawn at once and
// through a list: the pixels of the batch path, which clips them. Each comes
// after a triangle inside, so the shared corners hold values of another.
TEST(DisplayListDraw, SeparateTrianglesWithOneCornerOutsideAreClipped) {
  // x, y, z, u, v, r, g, b, a
  const std::vector<std::vector<float>> before = {
      {2, 2, 0.1f, 0, 0, 1, 0, 0, 1}, {3, 10, 0.1f, 0, 1, 0, 1, 0, 1}, {9, 3, 0.1f, 1, 0, 0, 0, 1, 1}};
  const std::vector<std::vector<float>> corners = {{8, 6, 0.2f, 0, 0, 1, 0.5f, 0, 1},
                                                   {14, 42, -0.3f, 0, 1, 0, 1, 0.5f, 1},
                                                   {58, 20, 0.4f, 1, 0, 0.5f, 0, 1, 1}};
  // The coordinate (0 x, 1 y, 2 z) and a value past each plane of the
  // volume the orthographic view of the screen makes.
  const struct {
    int axis;
    float value;
  } planes[] = {{0, -30}, {0, 95}, {1, -20}, {1, 70}, {2, 1.6f}, {2, -1.6f}};
  for (int textured = 0; textured < 2; ++textured)
    for (const auto& plane : planes)
      for (int outside = 0; outside < 3; ++outside) {
        std::vector<float> data;
        for (const std::vector<float>& c : before) data.insert(data.end(), c.begin(), c.end());
        for (int i = 0; i < 3; ++i) {
          std::vector<float> c = corners[i];
          if (i == outside) c[plane.axis] = plane.value;
          data.insert(data.end(), c.begin(), c.end());
        }
        SCOPED_TRACE("axis " + std::to_string(plane.axis) + " at " + std::to_string(plane.value) +
                     ", corner " + std::to_string(outside) + (textured ? ", textured" : ""));
        auto submit = [&] {
          SubmitVertexArray(kPrimitiveTriangles, 6, data.data(), kZColours.WithTexCoords(textured));
        };
        auto prepare = [&](Screen& screen) {
          BindTexture(screen.texels.data(), 8, 8);
          SetCullFace(0);
        };

        Screen batch;
        prepare(batch);
        const int32_t list = GenDisplayLists(1);
        BeginDisplayList(list);
        submit();
        EndDisplayList();
        {
          // What DisplayList::Draw does, the triangles then drawn as one batch.
          const DisplayList& l = renderState.displayLists.data[list];
          RenderState& s = renderState;
          const ShaderVariant variant = kShaderC | (textured ? kShaderT : 0);
          s.rasterizer.UseVariant(variant);
          s.pipeline.processVerticesFn = swr::GeometryPipeline::ProcessorOf(VertexFormatOf(variant));
          s.pipeline.SetAttribArray(0, sizeof(FixedVertex), l.vertices.data);
          MultiplyMatrices(s.mvp, s.projection, s.modelviewStack[s.stackDepth]);
          s.pipeline.DrawTriangles(l.indices.count, l.indices.data);
        }
        int drawn = 0;
        for (uint16_t p : batch.colour) drawn += p != 0;
        EXPECT_GT(drawn, 80);

        Screen atOnce;
        prepare(atOnce);
        submit();
        EXPECT_EQ(atOnce.colour, batch.colour) << "at once";

        Screen replayed;
        prepare(replayed);
        const int32_t again = GenDisplayLists(1);
        BeginDisplayList(again);
        submit();
        EndDisplayList();
        CallDisplayLists(again, 1);
        EXPECT_EQ(replayed.colour, batch.colour) << "through a list";
      }
}

TEST(DisplayListDraw, EmptyListLeavesTheRoutinesAndMatrixAlone) {
  Screen screen;
  std::vector<float> fan = {1, 1, 0, 0, 1, 40, 0, 0, 40, 40, 0, 0, 40, 1, 0, 0};  // x, y, u, v
  SubmitVertexArray(kPrimitiveTriangleFan, 4, fan.data(), VertexLayout());
  const auto before = renderState.rasterizer.drawTriangleFn;
  Fixed mvp[16];
  std::copy(renderState.mvp, renderState.mvp + 16, mvp);
  SetDepthTest(1);
  const int32_t list = GenDisplayLists(1);
  CallDisplayLists(list, 1);
  SubmitVertexArray(kPrimitiveTriangles, 2, fan.data(), VertexLayout());
  EXPECT_EQ(renderState.rasterizer.drawTriangleFn, before);
  EXPECT_TRUE(std::equal(mvp, mvp + 16, renderState.mvp));
}

}  // namespace
