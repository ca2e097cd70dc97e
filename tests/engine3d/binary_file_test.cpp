/*
 * Checks MeshObject's binary object file against byte images built here: SaveBinary output against
 * a fixed byte string, save and load round trips in packed and decoded form, accepted edge shapes,
 * and malformed files that must fail with a printed message and leave the mesh empty. Image writes
 * little-endian words, and Header and FrameWith lay out the 24-byte header, colour table, texture
 * pairs and frame records. MakePackedMesh gives a two-frame mesh that is used both as save input
 * and as old content that a failed load must clear. Failed saves must leave the folder and any
 * older file unchanged; one of them runs in a child process under a file size limit.
 */
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>

#include "tests/engine3d/MeshTestSupport.h"

namespace {

// The folder listings below assume the working directory holds only the files each test writes
// itself.
class BinaryObjectFile : public InTempFolder {};

// Little-endian file images.
struct Image {
  std::string bytes;
  Image& U32(uint32_t v) {
    // Low byte first: 0x00C6B317 becomes 17 B3 C6 00, the first four bytes of the golden file.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    return *this;
  }
  Image& F32(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return U32(bits);
  }
  // The double goes out as two words, low word first, so 1.02 is written as 52 B8 1E 85 EB 51 F0
  // 3F, as in the golden file.
  Image& F64(double d) {
    uint64_t bits;
    memcpy(&bits, &d, 8);
    U32(static_cast<uint32_t>(bits));
    return U32(static_cast<uint32_t>(bits >> 32));
  }
  Image& Bytes(std::initializer_list<uint8_t> list) {
    for (uint8_t b : list) bytes += static_cast<char>(b);
    return *this;
  }
  // A frame record: count, offset (0, 0, 0), scale (1, 1, 1).
  Image& Frame(int32_t packedCount) {
    // 28 bytes: the entry count, three float offsets and three float scales. The packed entries
    // follow through Bytes, five bytes each.
    U32(static_cast<uint32_t>(packedCount));
    for (int i = 0; i < 3; ++i) F32(0);
    for (int i = 0; i < 3; ++i) F32(1);
    return *this;
  }
};

// Header of a file with the given counts, its colour table {red, blue} when
// colours is 2, and texCount texture pairs.
Image Header(int32_t frames, int32_t colours, int32_t texCount, double version = 1.02) {
  Image image;
  // 24 bytes: the magic, an 8-byte version, then the frame, colour and texture counts. The tables
  // after it are capped at 2 colours and 16 pairs, so a larger count makes the file claim more
  // than it holds.
  image.U32(0x00C6B317).F64(version).U32(frames).U32(colours).U32(texCount);
  for (int32_t i = 0; i < colours && i < 2; ++i) image.U32(i == 0 ? 0x000000FF : 0x00FF0000);
  for (int32_t i = 0; i < texCount && i < 16; ++i) image.F32(0.5f).F32(0.25f);
  return image;
}

// A packed mesh of two frames with markers, colours and texture pairs.
void MakePackedMesh(MeshObject& mesh) {
  // Frame 0 holds a marker and four coloured, textured corners, and frame 1 holds a marker and
  // four white ones. The size check in RoundTrip expects this to pack into 4 colour words and 5
  // texture pairs.
  const uint32_t red = 0x000000FF, green = 0x0000FF00;
  FillInput(mesh,
            {{Marker(kStripMarker), Vertex(0, 0, 0, red, 0.1f, 0.2f), Vertex(1, 0, 0, red, 0.3f, 0.4f),
              Vertex(0, 1, 0, green, 0.5f, 0.6f), Vertex(1, 1, 0.5f, green, 0.7f, 0.8f)},
             {Marker(kStripMarker), Vertex(0, 0, 1), Vertex(2, 0, 1), Vertex(0, 2, 1), Vertex(2, 2, 3)}});
  mesh.PackVertices();
  mesh.ComputeNormals(kFaceNormals | kMergeByPosition);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // The names are sorted, so comparing them with an expected list does not depend on readdir
  // order.
  while (dirent* e = readdir(dir))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectEmpty(const MeshObject& mesh) {
  // A refused load must clear the frames, colour and texture tables and mark the normals invalid,
  // not just return 0.
  EXPECT_EQ(mesh.frames.count, 0);
  EXPECT_EQ(mesh.colours.count, 0);
  EXPECT_EQ(mesh.texU.count, 0);
  EXPECT_EQ(mesh.texV.count, 0);
  EXPECT_EQ(mesh.normalsValid, 0);
}

// In a child process: a save over kept.vmo with files limited to 40 bytes
// fails and leaves kept.vmo and the folder as they were.
bool SaveUnderSizeLimit(const MeshObject& mesh) {
  // With SIGXFSZ ignored, a write past the 40-byte limit returns an error instead of killing the
  // process, so SaveBinary sees the failure. The expected listing leaves no room for a temporary
  // or partial file beside kept.vmo.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {40, 40};
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool refused = mesh.SaveBinary("kept.vmo") == 0;
  const std::vector<std::string> expected = {"folder.vmo", "kept.vmo"};
  return refused && ReadFile("kept.vmo") == "old content" && FolderEntries(".") == expected;
}

}  // namespace

TEST_F(BinaryObjectFile, SavesTheGoldenFile) {
  MeshObject mesh;
  mesh.colours.Append(0x00FF0000);
  MeshFrame frame;
  for (int axis = 0; axis < 3; ++axis) frame.scale[axis] = 1;
  frame.packed.Append(PackedVertex{1, 2, 3, 5, 0, 0, 0});
  mesh.AppendFrame(frame);
  ASSERT_EQ(mesh.SaveBinary("golden.vmo"), 1);
  // The magic, version 1.02, one frame, one colour, no texture pairs, the colour word 0x00FF0000,
  // a frame record with count 1, zero offsets and scales of 1.0, then the single 5-byte entry 01
  // 02 03 05 00.
  EXPECT_EQ(Hex(ReadFile("golden.vmo")),
            "17 B3 C6 00 52 B8 1E 85 EB 51 F0 3F 01 00 00 00 01 00 00 00 00 00 00 00 00 00 FF 00 "
            "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 80 3F 00 00 80 3F "
            "01 02 03 05 00");
}

TEST_F(BinaryObjectFile, RoundTrip) {
  MeshObject mesh;
  MakePackedMesh(mesh);
  // Worked size: 24 header + 16 for four colours + 40 for five pairs + 2 * (28 + 25) for the
  // frames = 186 bytes.
  ASSERT_EQ(mesh.SaveBinary("mesh.vmo"), 1);
  // 24 + 4 K + 8 T + the frames' 28 + 5 P each.
  EXPECT_EQ(ReadFile("mesh.vmo").size(), 24u + 4 * 4 + 8 * 5 + 2 * (28 + 5 * 5));

  MeshObject loaded;
  FillInput(loaded, {{Vertex(9, 9, 9)}});  // an old object, replaced
  // Loading with false keeps only the packed entries, so the vertex lists stay empty and the old
  // one-frame content is replaced rather than merged. The tangent indices come back as 0 whatever
  // the saved mesh held.
  ASSERT_EQ(loaded.Load("mesh.vmo", false), 1);
  EXPECT_EQ(loaded.normalsValid, 1);
  ASSERT_EQ(loaded.frames.count, 2);
  for (int f = 0; f < 2; ++f) {
    const MeshFrame &a = mesh.frames.data[f], &b = loaded.frames.data[f];
    ASSERT_EQ(b.packed.count, a.packed.count);
    EXPECT_EQ(b.vertices.count, 0);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(b.offset[axis], a.offset[axis]);
      EXPECT_EQ(b.scale[axis], a.scale[axis]);
    }
    for (int32_t k = 0; k < a.packed.count; ++k) {
      const PackedVertex &p = a.packed.data[k], &q = b.packed.data[k];
      EXPECT_EQ(
          std::vector<int>({q.x, q.y, q.z, q.normalIndex, q.colourIndex, q.uTangentIndex, q.vTangentIndex}),
          std::vector<int>({p.x, p.y, p.z, p.normalIndex, p.colourIndex, 0, 0}))
          << "frame " << f << " entry " << k;
    }
  }
  ASSERT_EQ(loaded.colours.count, mesh.colours.count);
  for (int32_t i = 0; i < mesh.colours.count; ++i) EXPECT_EQ(loaded.colours.data[i], mesh.colours.data[i]);
  ASSERT_EQ(loaded.texU.count, mesh.texU.count);
  for (int32_t i = 0; i < mesh.texU.count; ++i) {
    EXPECT_EQ(loaded.texU.data[i], mesh.texU.data[i]);
    EXPECT_EQ(loaded.texV.data[i], mesh.texV.data[i]);
  }

  // Saved again, the same bytes.
  ASSERT_EQ(loaded.SaveBinary("again.vmo"), 1);
  EXPECT_EQ(ReadFile("again.vmo"), ReadFile("mesh.vmo"));

  // Unpacked on request: every entry decoded into the input list.
  MeshObject unpacked;
  // With true, each packed entry is also decoded into the frame's vertex list, and DecodeVertex on
  // the same entry must give the same fields.
  ASSERT_EQ(unpacked.Load("mesh.vmo", true), 1);
  const MeshFrame& frame = unpacked.frames.data[1];
  ASSERT_EQ(frame.vertices.count, 5);
  MeshVertex expected;
  unpacked.DecodeVertex(frame, 4, &expected);
  const MeshVertex& got = frame.vertices.data[4];
  EXPECT_EQ(std::vector<float>({got.x, got.y, got.z, got.nx, got.ny, got.nz, got.u, got.v, got.red}),
            std::vector<float>({expected.x, expected.y, expected.z, expected.nx, expected.ny, expected.nz,
                                expected.u, expected.v, expected.red}));
  EXPECT_EQ(got.colour, expected.colour);
  // Positions come back through byte-sized packed coordinates, so the corner at x 2 is checked
  // only to within 2/255.
  EXPECT_NEAR(got.x, 2, 2.0f / 255);
  // The test expects the v saved as 0.2 to come back negated, and the marker entry to keep its
  // marker colour word.
  EXPECT_FLOAT_EQ(unpacked.frames.data[0].vertices.data[1].v, -0.2f);
  EXPECT_EQ(unpacked.frames.data[0].vertices.data[0].colour, kStripMarker);
}

// A file of one frame of one entry, its offset (offset, 0, 0) and scale
// (scale, 1, 1), with texture pair (u, 0).
std::string FrameWith(float offset, float scale, float u = 0.5f) {
  Image image;
  image.U32(0x00C6B317).F64(1.02).U32(1).U32(2).U32(1).U32(0x000000FF).U32(0x00FF0000).F32(u).F32(0);
  // Only the x offset, the x scale and u vary, which lets the cases below push a single axis's
  // decoding toward or past the float range.
  image.U32(1).F32(offset).F32(0).F32(0).F32(scale).F32(1).F32(1).Bytes({1, 2, 3, 4, 0});
  return image.bytes;
}

TEST_F(BinaryObjectFile, AcceptedShapes) {
  struct Case {
    const char* name;
    std::string bytes;
    int frames, packed;
  } cases[] = {
      {"frame without entries", Header(1, 1, 0).Frame(0).bytes, 1, 0},
      {"no frames", Header(0, 0, 0).bytes, 0, 0},
      {"ends right after the last frame",
       Header(2, 2, 1).Frame(1).Bytes({1, 2, 3, 161, 1}).Frame(1).Bytes({4, 5, 6, 0, 0}).bytes, 2, 1},
      {"more texture pairs than entries", Header(1, 2, 3).Frame(1).Bytes({1, 2, 3, 4, 0}).bytes, 1, 1},
      {"large scale whose decoding stays finite", FrameWith(100, 1e35f), 1, 1},
  };
  // Each case must load with result 1, give the listed frame count, and give the listed entry
  // count in the last frame. A normal index of 161 and spare texture pairs are both accepted.
  for (const Case& c : cases) {
    WriteFile("ok.vmo", c.bytes);
    MeshObject mesh;
    ASSERT_EQ(mesh.Load("ok.vmo", false), 1) << c.name;
    ASSERT_EQ(mesh.frames.count, c.frames) << c.name;
    if (c.frames > 0) {
      EXPECT_EQ(mesh.frames.data[c.frames - 1].packed.count, c.packed) << c.name;
    }
  }
}

TEST_F(BinaryObjectFile, RefusedFilesLeaveTheMeshEmpty) {
  // A frame that declares two entries but holds one; the four bytes added below leave the second
  // entry one byte short.
  const std::string entry = Header(1, 2, 2).Frame(2).Bytes({1, 2, 3, 4, 1}).bytes;
  struct Case {
    const char* name;
    std::string bytes;
    bool wrongVersion;
  } cases[] = {
      {"version 1.0", Header(1, 1, 0, 1.0).bytes, true},
      {"version a little above", Header(1, 1, 0, 1.0200000001).bytes, true},
      {"version cut", Header(0, 0, 0).bytes.substr(0, 9), true},
      {"header cut in the counts", Header(0, 0, 0).bytes.substr(0, 22), false},
      {"negative count", Header(-1, 0, 0).bytes, false},
      {"colour count beyond the file", Header(0, 0x7FFFFFFF, 0).bytes, false},
      {"texture count beyond the file", Header(0, 0, 0x20000000).bytes, false},
      {"frame count beyond the file", Header(0x7FFFFFFF, 0, 0).bytes, false},
      {"packed count beyond the file", Header(1, 2, 16).Frame(16).bytes, false},
      {"colour table cut", Header(1, 2, 0).bytes.substr(0, 28), false},
      {"texture pairs cut", Header(1, 2, 2).bytes.substr(0, 40), false},
      {"frame record cut", Header(1, 2, 2).Frame(1).bytes.substr(0, 60), false},
      {"cut inside the last entry", entry + "\x05\x06\x07\x08", false},
      {"frames of different counts",
       Header(2, 2, 2).Frame(1).Bytes({1, 2, 3, 4, 0}).Frame(2).Bytes({1, 2, 3, 4, 0, 1, 2, 3, 4, 0}).bytes,
       false},
      {"fewer texture pairs than entries", Header(1, 1, 0).Frame(1).Bytes({1, 2, 3, 5, 0}).bytes, false},
      {"colour index beyond the table", Header(1, 2, 1).Frame(1).Bytes({1, 2, 3, 4, 2}).bytes, false},
      {"normal index above 161", Header(1, 2, 1).Frame(1).Bytes({1, 2, 3, 162, 0}).bytes, false},
      // Numbers that are not finite, or decode to infinities.
      {"scale not a number", FrameWith(0, std::nanf("")), false},
      {"infinite offset", FrameWith(INFINITY, 1), false},
      {"scale decoding beyond the floats", FrameWith(-1e37f, 1e37f), false},
      {"offset decoding beyond the floats", FrameWith(3e38f, -2), false},
      {"texture coordinate not a number", FrameWith(0, 1, std::nanf("")), false},
  };
  // Each cut length ends inside a part: 9 bytes stops in the version, 22 in the texture count, 28
  // after one of two colours, 40 after one of two pairs, and 60 inside the frame record that
  // starts at byte 48.
  for (const Case& c : cases) {
    WriteFile("bad.vmo", c.bytes);
    MeshObject mesh;
    // The mesh is filled first, so each case shows that a refused load empties existing content.
    MakePackedMesh(mesh);
    int32_t result = -1;
    const std::string output = CaptureOutput([&] { result = mesh.Load("bad.vmo", false); });
    EXPECT_EQ(result, 0) << c.name;
    // Only a version mismatch, whether below or slightly above 1.02, adds its own line before the
    // common read error line that names the file.
    EXPECT_EQ(output, std::string(c.wrongVersion ? "Wrong .vmo version.\n" : "") + "# read error\nbad.vmo\n")
        << c.name;
    ExpectEmpty(mesh);
  }

  // Shorter than the magic: read as text, which this is not.
  WriteFile("short.vmo", std::string("\x17\xB3\xC6", 3));
  MeshObject mesh;
  // Three bytes are fewer than the magic's four, so the loader takes the text path and still
  // reports the read error.
  EXPECT_EQ(CaptureOutput([&] { EXPECT_EQ(mesh.Load("short.vmo", false), 0); }), "# read error\nshort.vmo\n");

  // A file that does not open: no message of the loader's own.
  MakePackedMesh(mesh);
  // A file that is not there leaves the mesh empty but prints no read error line.
  const std::string output = CaptureOutput([&] { EXPECT_EQ(mesh.Load("missing.vmo", false), 0); });
  EXPECT_EQ(output.find("# read error"), std::string::npos);
  ExpectEmpty(mesh);
}

TEST_F(BinaryObjectFile, SaveWritesIntoTheFileOfAnotherLetterCase) {
  WriteFile("MODEL.VMO", "old");
  MeshObject mesh;
  MakePackedMesh(mesh);
  ASSERT_EQ(mesh.SaveBinary("model.vmo"), 1);
  // The save matched the existing name regardless of letter case: only MODEL.VMO remains, and
  // loading the lowercase name reads the new two-frame mesh.
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"MODEL.VMO"});
  MeshObject loaded;
  EXPECT_EQ(loaded.Load("model.vmo", false), 1);
  EXPECT_EQ(loaded.frames.count, 2);
}

TEST_F(BinaryObjectFile, FailedSavesLeaveNoPartialFile) {
  MeshObject mesh;
  MakePackedMesh(mesh);
  // No folder to create it in; a folder under the name.
  EXPECT_EQ(CaptureOutput([&] { EXPECT_EQ(mesh.SaveBinary("missing/mesh.vmo"), 0); }),
            "can't write to file: missing/mesh.vmo\n");
  ASSERT_EQ(mkdir("folder.vmo", 0755), 0);
  EXPECT_EQ(CaptureOutput([&] { EXPECT_EQ(mesh.SaveBinary("folder.vmo"), 0); }),
            "can't write to file: folder.vmo\n");
  // Neither failed save left anything behind; only the folder made by mkdir remains.
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"folder.vmo"});

  // Writes that fail part way (a file size limit): the old file stays whole.
  WriteFile("kept.vmo", "old content");
  // EXPECT_EXIT runs this in a child process, so the size limit and the ignored signal do not
  // reach later tests. The 186-byte file cannot fit in 40 bytes.
  EXPECT_EXIT(exit(SaveUnderSizeLimit(mesh) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
