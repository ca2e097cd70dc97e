/*
 * These tests cover the normal table, the lookup of the entry nearest a direction, colour-word
 * channels, and how MeshObject and MeshFrame keep, copy and free their lists. FillInput followed
 * by PackVertices turns float vertices into packed byte entries, with a per-frame scale and offset
 * and shared colour and texture tables. DecodeVertex runs that path backwards, through the offset,
 * the scale, NormalTable and the colour and texture tables.
 */
#include <cmath>

#include "engine3d/NormalTable.h"
#include "tests/engine3d/MeshTestSupport.h"

TEST(NormalTable, FirstAndLastEntriesAndUnitLength) {
  EXPECT_FLOAT_EQ(NormalTable[0][0], -0.525731f);
  EXPECT_FLOAT_EQ(NormalTable[0][1], 0.0f);
  EXPECT_FLOAT_EQ(NormalTable[0][2], 0.850651f);
  EXPECT_FLOAT_EQ(NormalTable[161][0], -0.688191f);
  EXPECT_FLOAT_EQ(NormalTable[161][1], -0.587785f);
  EXPECT_FLOAT_EQ(NormalTable[161][2], -0.425325f);
  for (int i = 0; i < kNormalCount; ++i) {
    const float* t = NormalTable[i];
    // Every entry must have unit length within 2e-6, so a looked-up entry can serve as a normal
    // without being normalised again.
    EXPECT_NEAR(std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]), 1.0f, 2e-6f) << "entry " << i;
  }
}

TEST(NormalTable, NearestEntry) {
  struct Case {
    float x, y, z;
    int index;
  } cases[] = {
      {0, 0, 1, 5},
      {0, 0, 2, 5},
      {0, 0, -1, 84},
      {1, 0, 0, 52},
      {0, 1, 0, 32},
      {0, 0, 0, 0},
      // Every entry is its own nearest, scaled or not.
      {NormalTable[100][0], NormalTable[100][1], NormalTable[100][2], 100},
      {3 * NormalTable[161][0], 3 * NormalTable[161][1], 3 * NormalTable[161][2], 161},
  };
  // The cases show that length does not matter: (0, 0, 2) gives the same entry as (0, 0, 1), a
  // tripled entry finds itself, and the zero vector falls back to entry 0.
  for (const Case& c : cases)
    EXPECT_EQ(NearestNormal(c.x, c.y, c.z), c.index) << c.x << " " << c.y << " " << c.z;
}

TEST(ColourWord, Channels) {
  struct Case {
    uint32_t word;
    float red, green, blue;
  } cases[] =
      {
          {0x000000FF, 1, 0, 0},
          {0x00FF0000, 0, 0, 1},
          {0x00008000, 0, 128 / 255.0f, 0},
          {0x00FFFFFF, 1, 1, 1},
          {kStripMarker, 1, 1, 1},
          {0xFFFFFFFC, 1, 1, 1},
          {0xFFFFFFFB, 251 / 255.0f, 1, 1},  // the last colour word: channels of its low bytes
      };
  for (const Case& c : cases) {
    float r, g, b;
    // Red comes from the low byte and blue from bits 16 to 23: 0x00008000 gives green 128/255.
    // Marker words and 0xFFFFFFFC read as white, while 0xFFFFFFFB takes its channels from its low
    // bytes.
    ColourWordToRgb(c.word, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, c.red) << std::hex << c.word;
    EXPECT_FLOAT_EQ(g, c.green) << std::hex << c.word;
    EXPECT_FLOAT_EQ(b, c.blue) << std::hex << c.word;
  }
}

TEST(MeshObject, ConstructedEmpty) {
  MeshObject mesh;
  EXPECT_EQ(mesh.frames.count, 0);
  EXPECT_EQ(mesh.colours.count, 0);
  EXPECT_EQ(mesh.texU.count, 0);
  EXPECT_EQ(mesh.texV.count, 0);
  EXPECT_EQ(mesh.normalsValid, 0);
  // A fresh mesh starts with no frames, and its frame list carries growth defaults of 128 and 512.
  EXPECT_EQ(mesh.frames.growStep, 128);
  EXPECT_EQ(mesh.frames.minCapacity, 512);
}

// A mesh with frames, tables and display lists, in every list.
void FillEverything(MeshObject& mesh) {
  // The mesh has two frames, of three vertices and one vertex. After packing, frame 0's three
  // entries give three texture pairs, which the copy test relies on.
  FillInput(mesh, {{Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)}, {Vertex(0, 0, 1)}});
  mesh.PackVertices();
  mesh.frames.data[0].vertices.Append(Vertex(5, 5, 5));
  mesh.frames.data[0].drawVertices.Append(Vertex(5, 5, 5));
  mesh.frame0Vertices.Append(Vertex(5, 5, 5));
  mesh.displayLists.Append(7);
  mesh.displayLists.Append(8);
  mesh.normalsValid = 1;
}

TEST(MeshObject, ClearKeepsOrFreesStorage) {
  MeshObject mesh;
  FillEverything(mesh);
  const MeshFrame& frame0 = mesh.frames.data[0];
  const int32_t packedCapacity = frame0.packed.capacity, frameCapacity = mesh.frames.capacity;
  const int32_t colourCapacity = mesh.colours.capacity;

  // Clear(false) zeroes every count and normalsValid but keeps each capacity. It leaves
  // displayLists alone, so both ids remain.
  mesh.Clear(false);
  EXPECT_EQ(mesh.frames.count, 0);
  EXPECT_EQ(mesh.normalsValid, 0);
  EXPECT_EQ(mesh.colours.count + mesh.texU.count + mesh.texV.count + mesh.frame0Vertices.count, 0);
  EXPECT_EQ(frame0.packed.count + frame0.vertices.count + frame0.drawVertices.count, 0);
  EXPECT_EQ(mesh.frames.capacity, frameCapacity);
  EXPECT_EQ(frame0.packed.capacity, packedCapacity);
  EXPECT_EQ(mesh.colours.capacity, colourCapacity);
  EXPECT_EQ(mesh.displayLists.count, 2);

  // The next frame appended reuses the storage kept.
  const PackedVertex* kept = frame0.packed.data;
  MeshFrame frame;
  frame.packed.Append(PackedVertex{});
  mesh.AppendFrame(frame);
  // The frame appended after the clear lands in slot 0 and writes into the packed buffer kept
  // there, rather than into a new one.
  EXPECT_EQ(mesh.frames.data[0].packed.data, kept);

  FillEverything(mesh);
  // Clear(true) frees the frames and every table, yet display lists survive it. The second
  // FillEverything adds 7 and 8 again, which makes four, with 7 still first.
  mesh.Clear(true);
  EXPECT_EQ(mesh.frames.capacity, 0);
  EXPECT_EQ(mesh.frames.data, nullptr);
  EXPECT_EQ(mesh.colours.capacity + mesh.texU.capacity + mesh.texV.capacity + mesh.frame0Vertices.capacity,
            0);
  EXPECT_EQ(mesh.displayLists.count, 4);
  EXPECT_EQ(mesh.displayLists.data[0], 7);
}

TEST(MeshFrame, AssignCopiesListsOffsetAndScaleButNotBounds) {
  MeshFrame source, target;
  source.radius = 5;
  source.centre[0] = 9;
  target.radius = 2;
  for (int axis = 0; axis < 3; ++axis) {
    source.offset[axis] = 1.5f + axis;
    source.scale[axis] = 0.25f * (axis + 1);
  }
  source.vertices.Append(Vertex(1, 2, 3));
  source.packed.Append(PackedVertex{4, 5, 6, 7, 0, 0, 1});
  source.drawVertices.Append(Vertex(7, 8, 9));
  source.drawVertices.Append(Vertex(10, 11, 12));
  target.vertices.Append(Vertex(0, 0, 0));
  target.vertices.Append(Vertex(0, 0, 0));

  // Assign takes the lists, offset and scale but keeps the target's radius and centre. The lists
  // are resized to the source counts (two vertices become one) and copied into the target's own
  // storage.
  target.Assign(source);
  EXPECT_EQ(target.radius, 2);
  EXPECT_EQ(target.centre[0], 0);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(target.offset[axis], source.offset[axis]);
    EXPECT_EQ(target.scale[axis], source.scale[axis]);
  }
  ASSERT_EQ(target.vertices.count, 1);
  EXPECT_EQ(target.vertices.data[0].z, 3);
  ASSERT_EQ(target.packed.count, 1);
  EXPECT_EQ(target.packed.data[0].normalIndex, 7);
  ASSERT_EQ(target.drawVertices.count, 2);
  EXPECT_EQ(target.drawVertices.data[1].x, 10);
  EXPECT_NE(target.drawVertices.data, source.drawVertices.data);

  // Release frees all three lists, leaving their data null and their capacity zero.
  target.Release();
  EXPECT_EQ(target.packed.data, nullptr);
  EXPECT_EQ(target.vertices.capacity + target.drawVertices.capacity + target.packed.capacity, 0);
}

TEST(MeshObject, DecodesPackedEntries) {
  MeshObject mesh;
  mesh.colours.Append(0x000000FF);
  mesh.colours.Append(kStripMarker);
  mesh.texU.Append(0.75f);
  mesh.texV.Append(0.25f);
  mesh.texU.Append(0);
  mesh.texV.Append(0);
  MeshFrame frame;
  frame.scale[0] = 0.5f;
  frame.scale[1] = frame.scale[2] = 1;
  frame.packed.Append(PackedVertex{255, 3, 0, 5, 32, 52, 0});
  frame.packed.Append(PackedVertex{0, 0, 0, 0, 0, 0, 1});
  mesh.AppendFrame(frame);
  MeshFrame& stored = mesh.frames.data[0];

  MeshVertex v;
  // Worked numbers: x is byte 255 times scale 0.5, which is 127.5, and y is 3 × 1. The normal and
  // both tangents are NormalTable rows 5, 32 and 52. The decoded v is the stored v negated, so
  // 0.25 becomes -0.25.
  mesh.DecodeVertex(stored, 0, &v);
  EXPECT_FLOAT_EQ(v.x, 127.5f);
  EXPECT_FLOAT_EQ(v.y, 3);
  EXPECT_FLOAT_EQ(v.nz, NormalTable[5][2]);
  EXPECT_FLOAT_EQ(v.uTangent[1], NormalTable[32][1]);
  EXPECT_FLOAT_EQ(v.vTangent[0], NormalTable[52][0]);
  EXPECT_FLOAT_EQ(v.u, 0.75f);
  EXPECT_FLOAT_EQ(v.v, -0.25f);
  EXPECT_EQ(v.colour, 0x000000FFu);
  EXPECT_FLOAT_EQ(v.red, 1);
  EXPECT_FLOAT_EQ(v.green, 0);

  stored.offset[0] = 10;
  mesh.DecodeVertex(stored, 0, &v);
  // The offset is subtracted after scaling: 127.5 - 10 = 122.5.
  EXPECT_FLOAT_EQ(v.x, 122.5f);

  // Entry 1's colourIndex of 1 selects kStripMarker, which decodes to full blue.
  mesh.DecodeVertex(stored, 1, &v);
  EXPECT_EQ(v.colour, kStripMarker);
  EXPECT_EQ(v.colourIndex, 1);
  EXPECT_FLOAT_EQ(v.blue, 1);
}

TEST(MeshObject, CopyIsDeep) {
  MeshObject mesh;
  FillEverything(mesh);
  MeshObject copy(mesh);
  ASSERT_EQ(copy.frames.count, 2);
  EXPECT_NE(copy.frames.data[0].packed.data, mesh.frames.data[0].packed.data);
  EXPECT_EQ(copy.frames.data[0].packed.count, 3);
  EXPECT_EQ(copy.colours.data[0], mesh.colours.data[0]);
  EXPECT_EQ(copy.normalsValid, 1);
  // The copy owns its storage, so freeing the source leaves the copy's three texture values in
  // place.
  mesh.Clear(true);
  EXPECT_EQ(copy.texU.count, 3);
}
