#include <cmath>

#include "engine3d/MarkerWalk.h"
#include "engine3d/NormalTable.h"
#include "tests/engine3d/MeshTestSupport.h"

namespace {

// Counts the calls of the build that ends the normal computation.
class BuildProbe : public MeshObject {
 public:
  void Build() override { ++builds; }
  int builds = 0;
};

std::vector<int> NormalIndices(const MeshObject& mesh, int frame = 0) {
  std::vector<int> indices;
  const MeshFrame& f = mesh.frames.data[frame];
  for (int32_t k = 0; k < f.packed.count; ++k) indices.push_back(f.packed.data[k].normalIndex);
  return indices;
}

// Packs the lists and computes normals in the given merge mode.
void PackWithNormals(MeshObject& mesh, const std::vector<std::vector<MeshVertex>>& frames,
                     bool mergeByPosition) {
  FillInput(mesh, frames);
  mesh.PackVertices();
  mesh.ComputeNormals(mergeByPosition ? kFaceNormals | kMergeByPosition : uint32_t{kFaceNormals});
}

const MeshVertex kA = Vertex(0, 0, 0), kB = Vertex(1, 0, 0), kC = Vertex(0, 1, 0), kD = Vertex(0, 0, 1);

// The table entries nearest a direction, by the largest dot product in double
// precision, within a rounding of each other.
std::vector<int> NearestEntries(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  double best = -2;
  std::vector<int> nearest;
  for (int i = 0; i < kNormalCount; ++i) {
    const double dot = (x * NormalTable[i][0] + y * NormalTable[i][1] + z * NormalTable[i][2]) / length;
    if (dot > best + 1e-6) {
      best = dot;
      nearest.clear();
    }
    if (dot > best - 1e-6) nearest.push_back(i);
  }
  return nearest;
}

}  // namespace

// Directions half way between two entries that mirror each other in x: both
// are equally near, and the later one in the table is taken.
TEST(NormalTable, OfTwoEqualEntriesTheLaterWins) {
  int pairs = 0;
  for (int i = 0; i < kNormalCount; ++i) {
    const float* a = NormalTable[i];
    if (a[0] <= 0.0f) continue;
    const float y = a[1], z = a[2];
    const std::vector<int> nearest = NearestEntries(0, y, z);
    if (nearest.size() != 2) continue;  // the bisector is an entry itself
    ++pairs;
    EXPECT_EQ(NearestNormal(0, y, z), nearest[1]) << nearest[0] << " and " << nearest[1];
  }
  EXPECT_GE(pairs, 8);
}

TEST(PackVertices, QuantisesEachAxisOverItsRange) {
  MeshObject mesh;
  FillInput(mesh, {{Vertex(-1, 2, 0), Vertex(0, 2, 0), Vertex(0.5f, 2, 0), Vertex(1, 2, 0)}});
  mesh.PackVertices();
  const MeshFrame& frame = mesh.frames.data[0];
  EXPECT_FLOAT_EQ(frame.scale[0], 2.0f / 255.0f);
  EXPECT_FLOAT_EQ(frame.offset[0], 127.5f);
  EXPECT_EQ(frame.scale[1], 1.0f);  // one value on the axis
  EXPECT_EQ(frame.offset[1], -2.0f);
  const int expectedX[] = {0, 127, 191, 254};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(frame.packed.data[k].x, expectedX[k]) << k;
    EXPECT_EQ(frame.packed.data[k].y, 0) << k;
  }
  MeshVertex v;
  mesh.DecodeVertex(frame, 3, &v);
  EXPECT_NEAR(v.x, 0.99216f, 1e-5f);
  EXPECT_FLOAT_EQ(v.y, 2.0f);
  EXPECT_EQ(frame.vertices.count, 0);
  EXPECT_EQ(mesh.normalsValid, 0);
}

TEST(PackVertices, EmptyFrameAndValuesWithoutRange) {
  MeshObject mesh;
  FillInput(mesh, {{}, {Vertex(-5, 0, 0), Vertex(7, 0, 0), Vertex(NAN, 0, 0), Vertex(INFINITY, 0, 0)}});
  mesh.PackVertices();
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(mesh.frames.data[0].scale[axis], 1.0f);
    EXPECT_EQ(mesh.frames.data[0].offset[axis], 0.0f);
  }
  // A range that is not a number leaves every byte defined.
  const MeshFrame& frame = mesh.frames.data[1];
  ASSERT_EQ(frame.packed.count, 4);
  EXPECT_EQ(frame.packed.data[2].x, 255);
  EXPECT_EQ(frame.packed.data[0].y, 0);
}

TEST(PackVertices, ColourTableTextureTablesAndMarkers) {
  MeshObject mesh;
  const uint32_t red = 0x000000FF, blue = 0x00FF0000;
  FillInput(mesh, {{Marker(kFanMarker), Vertex(1, 1, 1, red, 0.1f, 0.2f, 0, 0, 1), Vertex(2, 1, 1, red, 0.3f),
                    Vertex(1, 2, 1, red), Marker(kStripMarker), Vertex(1, 1, 2, blue, 0, 0.9f)},
                   {Marker(kFanMarker), Vertex(5, 5, 5, red, 7, 7), Vertex(6, 5, 5, red),
                    Vertex(5, 6, 5, red), Marker(kStripMarker), Vertex(5, 5, 6, blue)}});
  mesh.PackVertices();
  ASSERT_EQ(mesh.colours.count, 4);
  EXPECT_EQ(mesh.colours.data[0], kFanMarker);
  EXPECT_EQ(mesh.colours.data[1], red);
  EXPECT_EQ(mesh.colours.data[2], kStripMarker);
  EXPECT_EQ(mesh.colours.data[3], blue);
  // One texture pair per packed entry of frame 0, markers included.
  ASSERT_EQ(mesh.texU.count, 6);
  ASSERT_EQ(mesh.texV.count, 6);
  EXPECT_FLOAT_EQ(mesh.texU.data[1], 0.1f);
  EXPECT_FLOAT_EQ(mesh.texV.data[1], 0.2f);
  EXPECT_FLOAT_EQ(mesh.texU.data[2], 0.3f);
  EXPECT_FLOAT_EQ(mesh.texV.data[5], 0.9f);
  for (int f = 0; f < 2; ++f) {
    const MeshFrame& frame = mesh.frames.data[f];
    ASSERT_EQ(frame.packed.count, 6);
    const int colourIndices[] = {0, 1, 1, 1, 2, 3};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(frame.packed.data[k].colourIndex, colourIndices[k]);
    // Markers carry zero position and normal bytes, whatever came before them.
    const PackedVertex& strip = frame.packed.data[4];
    EXPECT_EQ(strip.x + strip.y + strip.z + strip.normalIndex, 0);
  }
  EXPECT_EQ(mesh.frames.data[0].packed.data[1].normalIndex, 5);  // (0, 0, 1)
}

TEST(PackVertices, ColoursBeyondTheIndexRangeNeverReadAsMarkers) {
  auto grey = [](uint32_t level) { return level * 0x010101u; };
  MeshObject mesh;
  std::vector<MeshVertex> list = {Marker(kSeparateMarker)};
  for (uint32_t level = 0; level < 256; ++level) list.push_back(Vertex(0, 0, 0, grey(level)));
  list.push_back(Marker(kStripMarker));
  list.push_back(Vertex(0, 0, 0, grey(1)));
  FillInput(mesh, {list});
  mesh.PackVertices();
  // Room is kept for the strip marker still to come: greys 0 to 253 get
  // entries of their own, later ones the nearest grey already there.
  ASSERT_LE(mesh.colours.count, 256);
  const MeshFrame& frame = mesh.frames.data[0];
  for (int32_t k = 0; k < frame.packed.count; ++k) {
    const uint32_t word = mesh.colours.data[frame.packed.data[k].colourIndex];
    EXPECT_EQ(IsMarkerWord(word), IsMarkerWord(list[k].colour)) << k;
    if (IsMarkerWord(list[k].colour)) {
      EXPECT_EQ(word, list[k].colour) << k;
    }
  }
  EXPECT_EQ(mesh.colours.data[frame.packed.data[254].colourIndex], grey(253));
  EXPECT_EQ(mesh.colours.data[frame.packed.data[255].colourIndex], grey(253));
  EXPECT_EQ(mesh.colours.data[frame.packed.data[256].colourIndex], grey(253));
  EXPECT_EQ(mesh.colours.data[frame.packed.data[258].colourIndex], grey(1));

  // Exactly 256 words: each keeps its own entry.
  list.resize(255);
  list.push_back(Marker(kStripMarker));
  MeshObject exact;
  FillInput(exact, {list});
  exact.PackVertices();
  ASSERT_EQ(exact.colours.count, 256);
  for (int32_t k = 0; k < 256; ++k)
    EXPECT_EQ(exact.colours.data[exact.frames.data[0].packed.data[k].colourIndex], list[k].colour) << k;
}

TEST(ComputeNormals, StripFlipsItsOddTriangles) {
  const std::vector<MeshVertex> strip = {Marker(kStripMarker), kA, kB, kC, Vertex(1, 1, 0)};
  for (bool merge : {false, true}) {
    BuildProbe mesh;
    PackWithNormals(mesh, {strip}, merge);
    EXPECT_EQ(NormalIndices(mesh), (std::vector<int>{0, 84, 84, 84, 84})) << "merge " << merge;
    EXPECT_EQ(mesh.normalsValid, 1);
    EXPECT_EQ(mesh.builds, 1);
  }
  // Walked as a list of separate triangles the same points give the second
  // triangle the other side.
  MeshObject separate;
  PackWithNormals(separate, {{kA, kB, kC, kB, kC, Vertex(1, 1, 0)}}, false);
  EXPECT_EQ(NormalIndices(separate), (std::vector<int>{84, 84, 84, 5, 5, 5}));
}

// A marker starts its run on an even turn, whatever the run before it ended
// on; a plain strip never flips. Entries picked out with the normal expected.
TEST(ComputeNormals, TurnsStartEvenAtEveryMarkerAndPlainStripsNeverFlip) {
  const MeshVertex e = Vertex(1, 1, 0);
  struct Case {
    const char* label;
    std::vector<MeshVertex> frame;
    std::vector<std::pair<int, int>> normals;  // entry, normal index
  } cases[] = {
      {"strip after a strip of one triangle",
       {Marker(kStripMarker), kA, kB, kC, Marker(kStripMarker), kA, kB, kC},
       {{1, 84}, {2, 84}, {3, 84}, {5, 84}, {6, 84}, {7, 84}}},
      // A B C and B C E turn opposite ways: as separate triangles would.
      {"plain strip", {Marker(kPlainStripWord), kA, kB, kC, e}, {{1, 84}, {4, 5}}},
  };
  for (const Case& c : cases) {
    MeshObject mesh;
    PackWithNormals(mesh, {c.frame}, false);
    const std::vector<int> indices = NormalIndices(mesh);
    for (const auto& [entry, normal] : c.normals)
      EXPECT_EQ(indices[entry], normal) << c.label << ", entry " << entry;
  }
}

TEST(ComputeNormals, MergeModes) {
  // Two triangles sharing the edge A B, at a right angle.
  const std::vector<MeshVertex> pair = {kA, kB, kC, kB, kA, kD};
  const int down = NearestNormal(0, 0, -1), side = NearestNormal(0, -1, 0), both = NearestNormal(0, -1, -1);
  MeshObject own, merged;
  PackWithNormals(own, {pair}, false);
  EXPECT_EQ(NormalIndices(own), (std::vector<int>{down, down, down, side, side, side}));
  PackWithNormals(merged, {pair}, true);
  EXPECT_EQ(NormalIndices(merged), (std::vector<int>{both, both, down, both, both, side}));
}

TEST(ComputeNormals, FanSharesItsFirstVertex) {
  // Triangles A B C (normal -z), A C E and A E D (both -x), E = (0, 1, 1).
  const MeshVertex e = Vertex(0, 1, 1);
  MeshObject mesh;
  PackWithNormals(mesh, {{Marker(kFanMarker), kA, kB, kC, e, kD}}, false);
  EXPECT_EQ(NormalIndices(mesh), (std::vector<int>{0, NearestNormal(-2, 0, -1), 84, NearestNormal(-1, 0, -1),
                                                   NearestNormal(-1, 0, 0), NearestNormal(-1, 0, 0)}));
}

TEST(ComputeNormals, EachFrameWalksAndSumsOnItsOwn) {
  // Six leading vertices are two separate triangles in every frame, even after
  // a frame that ended inside a strip.
  const std::vector<MeshVertex> frame = {kA, kB, kC, kB, kA, kD, Marker(kStripMarker), kA, kB, kC};
  MeshObject mesh;
  PackWithNormals(mesh, {frame, frame}, true);
  EXPECT_EQ(NormalIndices(mesh, 1), NormalIndices(mesh, 0));

  // A later frame's corners at the same bytes as an earlier frame's take no
  // share of the earlier normals.
  MeshObject twoShapes;
  PackWithNormals(twoShapes, {{kA, kB, kC}, {kA, kB, kD}}, true);
  const int up = NearestNormal(0, 1, 0);
  EXPECT_EQ(NormalIndices(twoShapes, 1), (std::vector<int>{up, up, up}));
}

TEST(ComputeNormals, RunsOncePerPacking) {
  BuildProbe mesh;
  FillInput(mesh, {{kA, kB, kC}});
  mesh.PackVertices();
  mesh.ComputeNormals(kFaceNormals);
  mesh.frames.data[0].packed.data[0].normalIndex = 17;
  mesh.ComputeNormals(kFaceNormals | kMergeByPosition);
  EXPECT_EQ(mesh.frames.data[0].packed.data[0].normalIndex, 17);
  EXPECT_EQ(mesh.builds, 1);
  mesh.PackVertices();
  EXPECT_EQ(mesh.normalsValid, 0);

  BuildProbe empty;
  empty.ComputeNormals(kFaceNormals | kMergeByPosition);
  EXPECT_EQ(empty.normalsValid, 0);
  EXPECT_EQ(empty.builds, 0);
}

TEST(ComputeNormals, TangentsFollowTheTextureAxes) {
  MeshObject mesh;
  // Decoded v is the stored v with its sign flipped: v grows along +y.
  FillInput(mesh, {{Vertex(0, 0, 0, 0x00FFFFFF, 0, 0), Vertex(1, 0, 0, 0x00FFFFFF, 1, 0),
                    Vertex(0, 1, 0, 0x00FFFFFF, 0, -1)}});
  mesh.PackVertices();
  mesh.ComputeNormals(kTangents);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(mesh.frames.data[0].packed.data[k].uTangentIndex, 52) << k;
    EXPECT_EQ(mesh.frames.data[0].packed.data[k].vTangentIndex, 32) << k;
    EXPECT_EQ(mesh.frames.data[0].packed.data[k].normalIndex, 0) << k;
  }
}
