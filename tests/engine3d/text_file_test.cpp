#include <clocale>
#include <cstdlib>

#include "engine3d/TextObjectFile.h"
#include "tests/engine3d/MeshTestSupport.h"

namespace {

class TextObjectFile : public InTempFolder {
 protected:
  // Writes text as a file and parses it; the mesh gets the converted frames.
  bool Parse(const std::string& text, MeshObject& mesh) {
    WriteFile("object.vmo", text);
    if (MeshObject::LoadText(&parsed, "object.vmo") != 1) return false;
    MeshObject::ConvertParsedText(parsed, &mesh);
    return true;
  }
  ParsedObject parsed;
};

const char kExample[] =
    "VMOA 1.1\n"
    "1 0.5 0.5\n"
    "1\n"
    "255 0 0 3  0 0  1 0  2 0\n"
    "1\n"
    "3\n"
    "0 0 0 0 0 1\n"
    "1 0 0 0 0 1\n"
    "0 1 0 0 0 1\n";

// The example's one frame: a fan marker and three red vertices.
void ExpectExampleFrame(const MeshObject& mesh) {
  ASSERT_EQ(mesh.frames.count, 1);
  const GrowArray<MeshVertex>& list = mesh.frames.data[0].vertices;
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(list.data[0].colour, kFanMarker);
  EXPECT_FLOAT_EQ(list.data[0].red, 1);
  const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (int i = 1; i < 4; ++i) {
    const MeshVertex& v = list.data[i];
    EXPECT_EQ(std::vector<float>({v.x, v.y, v.z}), std::vector<float>(positions[i - 1], positions[i - 1] + 3))
        << i;
    EXPECT_EQ(std::vector<float>({v.nx, v.ny, v.nz, v.u, v.v}), std::vector<float>({0, 0, 1, 0.5f, 0.5f}))
        << i;
    EXPECT_EQ(v.colour, 0x000000FFu);
    EXPECT_EQ(std::vector<float>({v.red, v.green, v.blue}), std::vector<float>({1, 0, 0}));
  }
}

}  // namespace

TEST_F(TextObjectFile, Example) {
  MeshObject mesh;
  ASSERT_TRUE(Parse(kExample, mesh));
  ExpectExampleFrame(mesh);
}

TEST_F(TextObjectFile, CommentsLongTokensAndNumberForms) {
  const std::string comment600 = "#" + std::string(512, 'c');
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"comments between tokens",
       "VMOA#magic\n1.1 # version\n1 0.5#u\n0.5\n1\n255 0 0 3 0 0 1 0 2 0\n1\n3\n"
       "0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1 # end without a line feed"},
      {"a number ended by a comment",
       "VMOA 1.1 1#count\n0.5 0.5 1 255 0 0 3 0 0 1 0 2 0 1 3 "
       "0 0 0 0 0 1 1 0 0 0 0 1 0 1 0 0 0 1"},
      // The first 512 characters after '#' are skipped, the rest of the line read.
      {"a comment line of 600 characters", "VMOA 1.1 " + comment600 +
                                               " 1 0.5 0.5 1 255 0 0 3 0 0 1 0 2 0 1 3 "
                                               "0 0 0 0 0 1 1 0 0 0 0 1 0 1 0 0 0 1\n"},
      {"counts with fractions, tabs and CR LF",
       "VMOA\t1.1\r\n1.9 5e-1 0.5abc 1 255 0 0 3.7 0 0 1 0 2 0 1 3 "
       "0 0 0 0 0 1 1 0 0 0 0 1 0 1 0 0 0 1\r\n"},
      // A token longer than the buffer keeps its first part; the rest is read past.
      {"a token longer than the buffer", "VMOA 1.1 1 0.5" + std::string(1500, '0') +
                                             " 0.5 1 255 0 0 3 0 0 1 0 2 0 1 3 "
                                             "0 0 0 0 0 1 1 0 0 0 0 1 0 1 0 0 0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshObject mesh;
    ASSERT_TRUE(Parse(c.text, mesh));
    ExpectExampleFrame(mesh);
  }
}

TEST_F(TextObjectFile, FacesBecomeFans) {
  // Colour 256 0 511: only the low bytes count. Faces of four and of two
  // vertices; two frames share the face list.
  MeshObject mesh;
  ASSERT_TRUE(
      Parse("VMOA 1.1 0 2  256 0 511 4 0 0 1 0 2 0 3 0  1 2 3 2 3 0 0 0\n"
            "2 4 0 0 0 0 0 1 1 0 0 0 0 1 1 1 0 0 0 1 0 1 0 0 0 1\n"
            "  4 0 0 5 0 1 0 1 0 5 0 1 0 1 1 5 0 1 0 0 1 5 0 1 0\n",
            mesh));
  ASSERT_EQ(mesh.frames.count, 2);
  for (int f = 0; f < 2; ++f) {
    const GrowArray<MeshVertex>& list = mesh.frames.data[f].vertices;
    ASSERT_EQ(list.count, 8);  // marker + 4, marker + 2
    EXPECT_EQ(list.data[0].colour, kFanMarker);
    EXPECT_EQ(list.data[5].colour, kFanMarker);
    EXPECT_EQ(list.data[1].colour, 0x00FF0000u);
    EXPECT_FLOAT_EQ(list.data[1].blue, 1);
    EXPECT_EQ(list.data[6].colour, 0x00030201u);
    // No texture coordinates in the file: u = v = 0 whatever the index says.
    EXPECT_EQ(list.data[7].u + list.data[7].v, 0);
    EXPECT_FLOAT_EQ(list.data[4].y, 1);
    EXPECT_FLOAT_EQ(list.data[4].x, 0);
  }
  EXPECT_FLOAT_EQ(mesh.frames.data[0].vertices.data[2].z, 0);
  EXPECT_FLOAT_EQ(mesh.frames.data[1].vertices.data[2].z, 5);
  EXPECT_FLOAT_EQ(mesh.frames.data[0].vertices.data[2].nz, 1);
  EXPECT_FLOAT_EQ(mesh.frames.data[1].vertices.data[2].ny, 1);
}

TEST_F(TextObjectFile, ShortFilesOldVersionsAndEmptyCounts) {
  MeshObject mesh;
  // Version 1.0: three numbers a vertex, no normals.
  ASSERT_TRUE(Parse("VMOA 1.0 0 1 0 0 0 3 0 0 1 0 2 0 1 3 1 2 3 4 5 6 7 8 9", mesh));
  const GrowArray<MeshVertex>& list = mesh.frames.data[0].vertices;
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(std::vector<float>({list.data[3].x, list.data[3].y, list.data[3].z, list.data[3].nx,
                                list.data[3].ny, list.data[3].nz}),
            std::vector<float>({7, 8, 9, 0, 0, 0}));

  // Missing numbers at the end read as 0; a negative count is none.
  ASSERT_TRUE(Parse("VMOA 1.1 2 0.5 0.25 0.75", mesh));
  ASSERT_EQ(parsed.texCoords.size(), 2u);
  EXPECT_FLOAT_EQ(parsed.texCoords[1].v, 0);
  ASSERT_TRUE(Parse("VMOA 1.1 0 -1 2 0 0", mesh));
  EXPECT_EQ(parsed.faces.size(), 0u);
  EXPECT_EQ(parsed.frames.size(), 2u);

  // Ending right after the face list: a mesh without frames.
  WriteFile("faces.vmo", "VMOA 1.1 0 1 9 9 9 3 0 0 1 0 2 0");
  ASSERT_EQ(mesh.Load("faces.vmo", false), 1);
  EXPECT_EQ(mesh.frames.count, 0);
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Coordinates that the packer's float scale cannot span: they would decode
// to infinities and not-a-numbers.
TEST_F(TextObjectFile, CoordinatesTooFarApartFailToLoad) {
  const std::string span = "VMOA 1.0 0 1 255 0 0 3 0 0 1 0 2 0 1 3 -3e38 0 0 3e38 0 0 0 1 0";
  WriteFile("far.vmo", span);
  MeshObject mesh;
  EXPECT_EQ(CaptureOutput([&] { EXPECT_EQ(mesh.Load("far.vmo", false), 0); }), "# read error\nfar.vmo\n");
  EXPECT_EQ(mesh.frames.count, 0);
  // Half as far apart is fine.
  WriteFile("near.vmo", "VMOA 1.0 0 1 255 0 0 3 0 0 1 0 2 0 1 3 -1.5e38 0 0 1.5e38 0 0 0 1 0");
  EXPECT_EQ(mesh.Load("near.vmo", false), 1);
}

// Only regular files are object files: a device without an end is refused at
// once, as a file that cannot be opened, rather than read for ever.
TEST_F(TextObjectFile, DevicesAreNoObjectFiles) {
  EXPECT_EQ(MeshObject::LoadText(&parsed, "/dev/zero"), 0);
  MeshObject mesh;
  const std::string said = CaptureOutput([&] { EXPECT_EQ(mesh.Load("/dev/zero", false), 0); });
  EXPECT_EQ(said.find("# read error"), std::string::npos) << said;
  EXPECT_EQ(mesh.frames.count, 0);
}

TEST_F(TextObjectFile, RefusedFiles) {
  const std::string frames = " 1 3 0 0 0 0 0 1 1 0 0 0 0 1 0 1 0 0 0 1";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"magic in lower case", std::string("vmoa") + (kExample + 4)},
      {"version 1.2", std::string("VMOA 1.2") + (kExample + 8)},
      {"empty file", ""},
      {"magic with more after it", "VMOAX 1.1"},
      {"vertex index beyond the frame", "VMOA 1.1 1 0.5 0.5 1 255 0 0 3 0 0 1 0 3 0" + frames},
      {"negative vertex index", "VMOA 1.1 1 0.5 0.5 1 255 0 0 3 0 0 1 0 -1 0" + frames},
      {"vertex index beyond a later frame",
       "VMOA 1.1 1 0.5 0.5 1 255 0 0 3 0 0 1 0 2 0 2 3 0 0 0 0 0 1 1 0 0 0 0 1 "
       "0 1 0 0 0 1 2 0 0 0 0 0 1 1 0 0 0 0 1"},
      {"texture index beyond the list", "VMOA 1.1 1 0.5 0.5 1 255 0 0 3 0 0 1 1 2 0" + frames},
      {"count beyond the rest of the file", "VMOA 1.1 2000000000 1 1"},
      {"face size beyond the rest of the file", "VMOA 1.1 0 1 1 1 1 1e9 0 0"},
      // 4000 frames repeating 5000 faces: 20 million entries from 48 kB.
      {"frames times faces beyond any handheld mesh",
       "VMOA 1.1 0 5000" + Repeat(" 0 0 0 0", 5000) + " 4000" + Repeat(" 0", 4000)},
      // An empty face repeated by 1000 frames: a marker entry per frame.
      {"frames beyond what the file's size allows", "VMOA 1 0 1 0 0 0 0 1000" + Repeat(" ", 1008)},
      {"coordinate infinite", "VMOA 1.1 1 0.5 0.5 1 255 0 0 3 0 0 1 0 2 0 1 3 inf 0 0 0 0 1" + frames.substr(16)},
      {"coordinate beyond the floats", "VMOA 1.1 1 0.5 0.5 1 255 0 0 3 0 0 1 0 2 0 1 3 1e39 0 0 0 0 1" +
                                           frames.substr(16)},
      {"normal not a number", "VMOA 1.1 1 0.5 0.5 1 255 0 0 3 0 0 1 0 2 0 1 3 0 0 0 0 0 nan" + frames.substr(16)},
      {"texture coordinate infinite", "VMOA 1.1 1 -inf 0.5 1 255 0 0 3 0 0 1 0 2 0" + frames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("bad.vmo", c.text);
    EXPECT_EQ(MeshObject::LoadText(&parsed, "bad.vmo"), 0);
    EXPECT_EQ(parsed.faces.size() + parsed.frames.size() + parsed.texCoords.size(), 0u);
    MeshObject mesh;
    ASSERT_TRUE(Parse(kExample, mesh));
    mesh.PackVertices();
    int32_t result = -1;
    EXPECT_EQ(CaptureOutput([&] { result = mesh.Load("bad.vmo", false); }), "# read error\nbad.vmo\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(mesh.frames.count + mesh.colours.count + mesh.texU.count, 0);
  }
}

TEST_F(TextObjectFile, LoadPacksAndSurvivesTheBinaryForm) {
  WriteFile("text.vmo",
            "VMOA 1.1 3 0 0 1 0 0 1  2 255 0 0 3 0 0 1 1 2 2  0 255 0 3 2 2 1 1 3 0\n"
            "2 4 -1 -1 0 0 0 1  1 -1 0 0 0 1  -1 1 0 0 0 1  1 1 0.5 0 0 1\n"
            "  4 -2 -2 0 0 0 -1  2 -2 0 0 0 -1  -2 2 0 0 0 -1  2 2 1 0 0 -1\n");
  MeshObject text;
  ASSERT_EQ(text.Load("text.vmo", false), 1);
  EXPECT_EQ(text.normalsValid, 0);
  ASSERT_EQ(text.frames.count, 2);
  ASSERT_EQ(text.frames.data[0].packed.count, 8);
  ASSERT_EQ(text.texU.count, 8);
  EXPECT_FLOAT_EQ(text.texU.data[2], 1);  // marker, then the first face's texture pairs 0, 1, 2
  EXPECT_FLOAT_EQ(text.texV.data[3], 1);
  EXPECT_EQ(text.frames.data[0].packed.data[1].normalIndex, 5);
  EXPECT_EQ(text.frames.data[1].packed.data[1].normalIndex, 84);
  // Decoded positions come back within one quantisation step.
  MeshVertex v;
  text.DecodeVertex(text.frames.data[1], 7, &v);
  EXPECT_NEAR(v.x, 2, 4.0f / 255);
  EXPECT_NEAR(v.y, 2, 4.0f / 255);
  EXPECT_NEAR(v.z, 1, 1.0f / 255);

  ASSERT_EQ(text.SaveBinary("binary.vmo"), 1);
  MeshObject binary;
  ASSERT_EQ(binary.Load("binary.vmo", false), 1);
  ASSERT_EQ(binary.frames.count, 2);
  for (int f = 0; f < 2; ++f)
    for (int32_t k = 0; k < 8; ++k) {
      MeshVertex a, b;
      text.DecodeVertex(text.frames.data[f], k, &a);
      binary.DecodeVertex(binary.frames.data[f], k, &b);
      EXPECT_EQ(std::vector<float>({a.x, a.y, a.z, a.nx, a.ny, a.nz, a.u, a.v}),
                std::vector<float>({b.x, b.y, b.z, b.nx, b.ny, b.nz, b.u, b.v}));
      EXPECT_EQ(a.colour, b.colour);
    }
}

// Numbers read with a point as the decimal mark even when the process
// locale writes them with a comma (a locale of just that, made here).
TEST_F(TextObjectFile, NumbersIgnoreTheProcessLocale) {
  WriteFile("comma.def",
            "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
            "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
  // The other categories are missing on purpose: localedef warns and ends with 1.
  if (system("localedef -c -i comma.def -f ANSI_X3.4-1968 ./comma >/dev/null 2>&1; test -d comma") != 0)
    GTEST_SKIP() << "no localedef";
  setenv("LOCPATH", Folder().c_str(), 1);
  const char* set = setlocale(LC_NUMERIC, "comma");
  unsetenv("LOCPATH");
  if (!set) GTEST_SKIP() << "comma locale not available";
  const double comma = strtod("0,5", nullptr);
  MeshObject mesh;
  const bool parsed = Parse(kExample, mesh);
  setlocale(LC_NUMERIC, "C");
  ASSERT_EQ(comma, 0.5);  // the process locale was the comma one
  ASSERT_TRUE(parsed);
  ExpectExampleFrame(mesh);
}
