// The object store, object building (strips, fans, separate triangles),
// loading single object files and object lists, and the face commands.
#include <sys/stat.h>

#include <cmath>
#include <set>

#include "Engine3DFixture.h"
#include "files/Crate.h"
#include "render/DisplayList.h"
#include "runtime/Convert.h"
#include "tests/engine3d/MeshTestSupport.h"

namespace {

// Vertex k: colour word k + 1, so draw vertices name the input vertex they came from.
std::vector<Corner> Numbered(int count) {
  std::vector<Corner> corners;
  for (int k = 0; k < count; ++k)
    corners.push_back({float(k % 3), float(k / 3) + float(k % 2), float(k) * 0.25f, uint32_t(k + 1)});
  return corners;
}

std::vector<uint32_t> Words(std::initializer_list<int> vertices) {
  std::vector<uint32_t> words;
  for (int v : vertices) words.push_back(uint32_t(v + 1));
  return words;
}

TEST_F(Engine3D, NewEngineHoldsEmptySlotsAndAnIdentityLevel) {
  EXPECT_EQ(engine->objects.count, 4096);
  EXPECT_EQ(engine->objects.capacity, 4224);
  for (int n : {0, 17, 4095}) {
    const ObjectSlot* slot = engine->Slot(n);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->valid + slot->multiMesh + slot->meshes.count + slot->textureIds.count, 0);
  }
  EXPECT_EQ(engine->Slot(-1), nullptr);
  EXPECT_EQ(engine->Slot(4096), nullptr);
  EXPECT_EQ(engine->normalMode, 2);
  EXPECT_EQ(engine->levelDepth, 0);
  EXPECT_EQ(engine->CurrentLevel().composedValid, 1);
  EXPECT_EQ(engine->CurrentLevel().composed[0], 1.0f);
  engine->SetFrameFlag(256);
  EXPECT_EQ(engine->frameFlag, 0);
  engine->SetFrameFlag(3);
  EXPECT_EQ(engine->frameFlag, 3);
}

TEST_F(Engine3D, ReserveMeshArrayGrowsByTheGrowthRuleAndRefusesAbsurdCounts) {
  GrowArray<MeshObjectX> meshes;
  ASSERT_TRUE(ReserveMeshArray(meshes, 0));
  EXPECT_EQ(meshes.capacity, 512);
  EXPECT_EQ(meshes.count, 0);
  ASSERT_TRUE(ReserveMeshArray(meshes, 1));
  EXPECT_EQ(meshes.capacity, 512);
  ASSERT_TRUE(ReserveMeshArray(meshes, 600));
  EXPECT_EQ(meshes.capacity, 640);
  EXPECT_FALSE(ReserveMeshArray(meshes, 5000));
  EXPECT_FALSE(ReserveMeshArray(meshes, -1));
  EXPECT_EQ(meshes.capacity, 640);
}

TEST_F(Engine3D, BuildingExpandsStripsFansAndSeparateTriangles) {
  struct Case {
    const char* what;
    int kind, count;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {"strip", 1, 5, Words({0, 1, 2, 2, 1, 3, 2, 3, 4})},
      {"fan", 2, 5, Words({0, 1, 2, 0, 2, 3, 0, 3, 4})},
      {"separate, seventh dropped", 0, 7, Words({0, 1, 2, 3, 4, 5})},
      {"strip of seven", 1, 7, Words({0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6})},
  };
  for (const Case& c : cases) {
    Build(3, Numbered(c.count), c.kind);
    EXPECT_EQ(DrawColours(3), c.want) << c.what;
    const MeshObjectX& mesh = engine->Slot(3)->meshes.data[0];
    EXPECT_EQ(mesh.displayLists.count, 1) << c.what;
    EXPECT_EQ(mesh.frame0Vertices.count, int32_t(c.want.size())) << c.what;
    EXPECT_EQ(engine->Slot(3)->valid, 1);
  }
}

TEST_F(Engine3D, MarkersRestartTrianglesAndStripParity) {
  // A marker after the first vertex of a triangle drops it; the new strip
  // starts with parity 0.
  engine->StartObject(4, 0);
  const std::vector<Corner> c = Numbered(6);
  APPENDVERTEX(c[0].x, c[0].y, c[0].z, 0, 0, c[0].colour);
  BEGINSTRIP();
  for (int k = 1; k < 6; ++k) APPENDVERTEX(c[k].x, c[k].y, c[k].z, 0, 0, c[k].colour);
  FINISHOBJECT();
  EXPECT_EQ(DrawColours(4), Words({1, 2, 3, 3, 2, 4, 3, 4, 5}));
}

TEST_F(Engine3D, DrawVerticesTakeColoursAndFlippedTextureCoordinates) {
  BEGINOBJECT(5);
  APPENDVERTEX(0, 0, 0, 0.5, 0.25, 0x000000FF);
  APPENDVERTEX(1, 0, 0, 0.0, 0.75, 0x00FF0000);
  APPENDVERTEX(0, 1, 0, 1.0, 0.0, 0x00FFFFFF);
  FINISHOBJECT();
  const MeshObjectX& mesh = engine->Slot(5)->meshes.data[0];
  const MeshVertex* v = mesh.frames.data[0].drawVertices.data;
  ASSERT_EQ(mesh.frames.data[0].drawVertices.count, 3);
  EXPECT_FLOAT_EQ(v[0].u, 0.5f);
  EXPECT_FLOAT_EQ(v[0].v, -0.25f);
  EXPECT_FLOAT_EQ(v[1].v, -0.75f);
  EXPECT_EQ(v[0].red, 1.0f);
  EXPECT_EQ(v[0].green + v[0].blue, 0.0f);
  EXPECT_EQ(v[1].blue, 1.0f);
  EXPECT_EQ(mesh.coloured, 1);
  // Smoothed normals of a flat triangle: its unit normal along z.
  EXPECT_NEAR(std::fabs(v[0].nz), 1.0f, 0.05f);
}

TEST_F(Engine3D, ShortVertexListsAndRepeatedFinishes) {
  Build(6, Numbered(2));  // marker + two vertices: packed, no triangle
  const MeshObjectX& two = engine->Slot(6)->meshes.data[0];
  EXPECT_EQ(two.frames.count, 1);
  EXPECT_EQ(two.frames.data[0].drawVertices.count, 0);
  EXPECT_EQ(two.displayLists.count, 1);
  EXPECT_EQ(COUNTFACES(6), 0.0);

  Build(7, Numbered(1));  // marker + one vertex: cleared, still valid
  EXPECT_EQ(engine->Slot(7)->meshes.data[0].frames.count, 0);
  EXPECT_EQ(engine->Slot(7)->valid, 1);

  Build(8, {{1, 1, 1, 1}, {1, 1, 1, 2}, {1, 1, 1, 3}});  // all at one point
  EXPECT_EQ(engine->Slot(8)->meshes.data[0].frames.data[0].radius, 0.0f);

  FINISHOBJECT();  // nothing being built
  APPENDVERTEX(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(engine->currentObject, -1);
  EXPECT_EQ(DrawColours(8).size(), 3u);
}

// A vertex whose colour word is above the last colour draws white where it
// was put: its word never reads as a marker.
TEST_F(Engine3D, ColourWordsAboveTheColoursStayVertices) {
  for (uint32_t word : {0xFFFFFFFCu, kFanMarker, kStripMarker, kSeparateMarker}) {
    SCOPED_TRACE(word);
    Build(3, {{5, 5, 5, 0x000000FF}, {6, 6, 6, word}, {7, 7, 7, 0x0000FF00}});
    const MeshFrame& frame = engine->Slot(3)->meshes.data[0].frames.data[0];
    ASSERT_EQ(frame.drawVertices.count, 3);
    const MeshVertex& middle = frame.drawVertices.data[1];
    EXPECT_NEAR(middle.x, 6.0f, 0.01f);
    EXPECT_NEAR(middle.y, 6.0f, 0.01f);
    EXPECT_NEAR(middle.z, 6.0f, 0.01f);
    EXPECT_EQ(std::vector<float>({middle.red, middle.green, middle.blue}), std::vector<float>({1, 1, 1}));
  }
}

// Rebuilding an object, or reading a file into its slot again, re-records
// the object's own display lists: the renderer's list count stays.
TEST_F(Engine3D, RebuildsReRecordTheObjectsOwnLists) {
  Build(1, Numbered(5));
  const int32_t lists = renderState.displayLists.count;
  const int32_t own = engine->Slot(1)->meshes.data[0].displayLists.data[0];
  for (int i = 0; i < 50; ++i) Build(1, Numbered(5 + i % 3));
  Build(1, Numbered(5));
  EXPECT_EQ(renderState.displayLists.count, lists);
  EXPECT_EQ(engine->Slot(1)->meshes.data[0].displayLists.data[0], own);
  EXPECT_EQ(COUNTFACES(1), 3.0);

  WRITEOBJECTFILE(RuntimeString("five.vmo"), 1);
  READOBJECTFILE(RuntimeString("five.vmo"), 2);
  const int32_t loaded = renderState.displayLists.count;
  for (int i = 0; i < 50; ++i) READOBJECTFILE(RuntimeString("five.vmo"), 2);
  EXPECT_EQ(renderState.displayLists.count, loaded);
  EXPECT_EQ(COUNTFACES(2), 3.0);
}

// Every display list the objects name: no list named by two frames, and each
// holds exactly its own frame's draw vertices.
void ExpectEveryListOwnedOnce(Rainbows3D& engine) {
  std::set<int32_t> seen;
  for (int n = 0; n < kObjectCount; ++n) {
    const ObjectSlot& slot = *engine.Slot(n);
    for (int32_t m = 0; m < slot.meshes.count; ++m) {
      const MeshObjectX& mesh = slot.meshes.data[m];
      ASSERT_GE(mesh.displayLists.count, mesh.frames.count) << n;
      for (int32_t f = 0; f < mesh.frames.count; ++f) {
        const int32_t index = mesh.displayLists.data[f];
        SCOPED_TRACE(testing::Message() << "object " << n << " mesh " << m << " frame " << f);
        EXPECT_TRUE(seen.insert(index).second) << "list " << index << " named twice";
        ASSERT_GE(index, 0);
        ASSERT_LT(index, renderState.displayLists.count);
        const DisplayList& list = renderState.displayLists.data[index];
        const MeshFrame& frame = mesh.frames.data[f];
        ASSERT_EQ(list.vertices.count, frame.drawVertices.count);
        for (int32_t i = 0; i < list.vertices.count; ++i) {
          EXPECT_EQ(list.vertices.data[i].x, fixed_from_float(frame.drawVertices.data[i].x));
          EXPECT_EQ(list.vertices.data[i].z, fixed_from_float(frame.drawVertices.data[i].z));
        }
      }
    }
  }
}

TEST_F(Engine3D, BoundsAreTheCentreAndTheFarthestVertex) {
  PutTriangles(9, {-1, 0, -1, 1, 0, -1, 0, 0, 1, -1, 0, -1, 1, 0, -1, 0, 0, 1});
  const MeshFrame& frame = engine->Slot(9)->meshes.data[0].frames.data[0];
  EXPECT_FLOAT_EQ(frame.centre[0], 0.0f);
  EXPECT_FLOAT_EQ(frame.centre[2], -1.0f / 3.0f);
  EXPECT_FLOAT_EQ(frame.radius, 4.0f / 3.0f);  // to (0, 0, 1)
}

TEST_F(Engine3D, ObjectFilesWrittenAndReadBack) {
  Build(10, Numbered(5));
  WRITEOBJECTFILE(RuntimeString("five.vmo"), 10);
  READOBJECTFILE(RuntimeString("five.vmo"), 11);
  const ObjectSlot& slot = *engine->Slot(11);
  EXPECT_EQ(slot.valid, 1);
  EXPECT_EQ(slot.multiMesh, 0);
  EXPECT_EQ(DrawColours(11), DrawColours(10));
  EXPECT_EQ(COUNTFACES(11), 3.0);

  // A slot that never held an object writes nothing.
  EXPECT_EQ(engine->SaveObject("none.vmo", 12), 1);
  EXPECT_FALSE(FileExists("none.vmo"));

  // Not an object file: the load fails and the slot stays invalid.
  WriteFile("junk.vmo", "not an object");
  testing::internal::CaptureStdout();
  EXPECT_EQ(engine->LoadObject("junk.vmo", 11), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(engine->Slot(11)->valid, 0);
  EXPECT_EQ(COUNTFACES(11), 0.0);
  // Nothing of the failed load stays in the slot.
  EXPECT_EQ(engine->Slot(11)->meshes.count, 0);
  EXPECT_EQ(engine->Slot(11)->meshes.data, nullptr);
}

TEST_F(Engine3D, ReadingIntoTheObjectBeingBuiltEndsTheBuilding) {
  Build(1, Numbered(3));
  WRITEOBJECTFILE(RuntimeString("tri.vmo"), 1);
  BEGINOBJECT(2);
  APPENDVERTEX(0, 0, 0, 0, 0, 7);
  READOBJECTFILE(RuntimeString("tri.vmo"), 2);
  APPENDVERTEX(1, 0, 0, 0, 0, 8);
  APPENDVERTEX(0, 1, 0, 0, 0, 9);
  FINISHOBJECT();
  EXPECT_EQ(DrawColours(2), DrawColours(1));
  EXPECT_EQ(engine->Slot(2)->meshes.data[0].frames.data[0].vertices.count, 0);
}

class ObjectList : public Engine3D {
 protected:
  void SetUp() override {
    Engine3D::SetUp();
    // body: four faces; wheel: two faces.
    Build(1, Numbered(12), 0);
    std::vector<Corner> wheel = Numbered(6);
    for (Corner& c : wheel) c.colour += 100;
    Build(2, wheel, 0);
    ASSERT_EQ(mkdir("data", 0755), 0);
    WRITEOBJECTFILE(RuntimeString("data/body.vmo"), 1);
    WRITEOBJECTFILE(RuntimeString("data/wheel.vmo"), 2);
  }
};

// Meshes dropped by a read (an object-list file again, a single file over a
// list) and frames dropped by a rebuild (four frames, then one) hand their
// lists back to the renderer, which gives them to the meshes that follow:
// the list count stays, and no list draws two objects.
TEST_F(ObjectList, DroppedMeshesAndFramesHandTheirListsBack) {
  WriteFile("data/car.lst", ";VMW\n[objects]\ncount=2\n1=body.vmo\n2=wheel.vmo\n");
  WriteFourFrames("four.vmo");
  auto round = [&] {
    READOBJECTFILE(RuntimeString("data/car.lst"), 30);
    READOBJECTFILE(RuntimeString("four.vmo"), 31);  // one frame grows to four
    Build(31, Numbered(5));                         // four shrink to one
    READOBJECTFILE(RuntimeString("data/car.lst"), 32);
    READOBJECTFILE(RuntimeString("four.vmo"), 32);  // two meshes become one
    Build(33, Numbered(4));
    READOBJECTFILE(RuntimeString("data/car.lst"), 33);  // and one becomes two
    Build(33, Numbered(6));                             // a list's first mesh rebuilt, the other dropped
  };
  round();
  round();  // the second round starts from the slots the rounds leave
  const int32_t lists = renderState.displayLists.count;
  for (int i = 0; i < 50; ++i) round();
  EXPECT_EQ(renderState.displayLists.count, lists);
  EXPECT_EQ(COUNTFACES(30), 6.0);
  EXPECT_EQ(COUNTFACES(31), 3.0);
  EXPECT_EQ(engine->Slot(32)->meshes.data[0].frames.count, 4);
  EXPECT_EQ(COUNTFACES(33), 4.0);
  ExpectEveryListOwnedOnce(*engine);
}

TEST_F(ObjectList, MeshesTexturesAndTextureNumbers) {
  WriteFile("data/car.lst",
            ";VMW list\r\n[OBJECTS]\r\nCOUNT=2.9\r\n1=body.vmo\r\n2=wheel.vmo\r\n1ta=1\r\n2ta=3\r\n"
            "1tb=0\r\n2tb=-2\r\n");
  READOBJECTFILE(RuntimeString("data/car.lst"), 20);
  const ObjectSlot& slot = *engine->Slot(20);
  EXPECT_EQ(slot.valid, 1);
  EXPECT_EQ(slot.multiMesh, 1);
  EXPECT_EQ(slot.textureIds.count, 0);
  ASSERT_EQ(slot.meshes.count, 2);
  EXPECT_EQ(slot.meshes.data[0].textureA, 0);
  EXPECT_EQ(slot.meshes.data[1].textureA, 2);
  EXPECT_EQ(slot.meshes.data[0].textureB, 0);
  EXPECT_EQ(slot.meshes.data[1].textureB, -2);
  EXPECT_EQ(DrawColours(20, 0), DrawColours(1));
  EXPECT_EQ(DrawColours(20, 1), DrawColours(2));
  EXPECT_EQ(COUNTFACES(20), 6.0);
}

TEST_F(ObjectList, MissingFilesAreSkippedAndNamesWithoutFolderStayBare) {
  WriteFile("data/tex.bmp", "not a picture");
  WriteFile("car.lst",
            ";VMW\n[textures]\ncount=3\n1=missing.png\n2=data/tex.bmp\n3=x\n"
            "[objects]\ncount=3\n1=data/body.vmo\n2=nowhere.vmo\n3=data/wheel.vmo\n");
  testing::internal::CaptureStdout();
  READOBJECTFILE(RuntimeString("car.lst"), 21);
  testing::internal::GetCapturedStdout();
  const ObjectSlot& slot = *engine->Slot(21);
  EXPECT_EQ(slot.textureIds.count, 3);
  ASSERT_EQ(slot.meshes.count, 3);
  EXPECT_EQ(slot.meshes.data[1].frames.count, 0);
  EXPECT_EQ(COUNTFACES(21), 6.0);

  // No objects section, a count that is no number: a valid, empty object.
  WriteFile("empty.lst", ";VMW\n[objects]\ncount=many\n");
  READOBJECTFILE(RuntimeString("empty.lst"), 22);
  EXPECT_EQ(engine->Slot(22)->valid, 1);
  EXPECT_EQ(engine->Slot(22)->meshes.count, 0);
  EXPECT_EQ(COUNTFACES(22), 0.0);

  // Absurd counts are cut to the slot store's size.
  WriteFile("huge.lst", ";VMW\n[objects]\ncount=1e12\n");
  testing::internal::CaptureStdout();
  READOBJECTFILE(RuntimeString("huge.lst"), 23);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(engine->Slot(23)->meshes.count, kObjectCount);
}

TEST_F(ObjectList, ListFoundOnlyInTheArchiveIsRead) {
  const std::string list = ";VMW\n[objects]\ncount=1\n1=wheel.vmo\n";
  WriteArchive("tarno.ram", {{"car.lst", list}, {"wheel.vmo", ReadFile("data/wheel.vmo")}});
  Crate crate;
  crate.Assign("tarno.ram");
  Crate* saved = firstCrate;
  firstCrate = &crate;
  READOBJECTFILE(RuntimeString("car.lst"), 24);
  firstCrate = saved;
  crate.Reset();
  ASSERT_EQ(engine->Slot(24)->meshes.count, 1);
  EXPECT_EQ(DrawColours(24), DrawColours(2));
}

TEST_F(ObjectList, FacesAreFetchedAcrossMeshes) {
  WriteFile("data/car.lst", ";VMW\n[objects]\ncount=2\n1=body.vmo\n2=wheel.vmo\n");
  READOBJECTFILE(RuntimeString("data/car.lst"), 25);
  ASSERT_EQ(COUNTFACES(25), 6.0);
  const std::vector<uint32_t> wheel = DrawColours(2);
  const std::vector<uint32_t> body = DrawColours(1);
  struct Case {
    double face;
    uint32_t firstColour;  // 0: the array stays all zeros
  };
  const Case cases[] = {{5, wheel[3]},   {4, wheel[0]}, {6, 0},  {1.7, body[3]},
                        {-0.5, body[0]}, {-1, 0},       {NAN, 0}};
  for (const Case& c : cases) {
    NumberArray a;
    FETCHFACE(25, 0, c.face, a);
    ASSERT_EQ(a.dim0 * 100 + a.dim1, 309);
    EXPECT_EQ(a.At(0, 5), double(c.firstColour)) << c.face;
    if (c.firstColour == 0) {
      double sum = 0;
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 9; ++k) sum += std::fabs(a.At(j, k));
      EXPECT_EQ(sum, 0.0) << c.face;
    }
  }
  // A frame the meshes lack is passed over.
  NumberArray a;
  FETCHFACE(25, 3, 0, a);
  EXPECT_EQ(a.At(0, 5), 0.0);
}

TEST_F(Engine3D, ObjectNumbersOutsideTheStoreDoNothing) {
  Build(0, Numbered(3));
  for (double n : {-1.0, 4096.0, 1e12, -1e12}) {
    BEGINOBJECT(n);
    APPENDVERTEX(0, 0, 0, 0, 0, 1);
    FINISHOBJECT();
    READOBJECTFILE(RuntimeString("nothing.vmo"), n);
    WRITEOBJECTFILE(RuntimeString("out.vmo"), n);
    RENDEROBJECT(n, 0);
    RENDEROBJECTBLEND(n, 0, 1, 0.5, 1);
    EXPECT_EQ(COUNTFACES(n), 0.0);
    NumberArray a;
    FETCHFACE(n, 0, 0, a);
    EXPECT_EQ(a.At(0, 0), 0.0);
    EXPECT_EQ(TESTSPHEREHIT(n, 0, 10, 0, 0, 0), 0.0);
    EXPECT_EQ(TESTBOXHIT(n, 0, 0, 0, 0, 10, 10), 0.0);
    EXPECT_EQ(MEASURERAYHIT(n, 0, 0, 5, 0, 0, -1, 0), 0.0);
    EXPECT_EQ(engine->TestObjectRay(SaturateToInt(n), 0, 0, 0, 0, 0, 1, 0, 30), 0.0f);
  }
  EXPECT_FALSE(FileExists("out.vmo"));
  EXPECT_EQ(COUNTFACES(0), 1.0);
}

TEST_F(Engine3D, SmallCommandsConvertTheirValues) {
  struct Case {
    double value;
    int want;
  };
  for (Case c : {Case{5, 2}, Case{-1, -1}, Case{-5, -2}, Case{3, 0}, Case{1e30, 1}}) {
    SETNORMALMODE(c.value);
    EXPECT_EQ(engine->normalMode, c.want) << c.value;
  }
  EXPECT_EQ(RETURNVALUE3D(2.5), 2.5);
  EXPECT_STREQ(RETURNNAME3D(RuntimeString("abc")).CStr(), "abc");
  EXPECT_EQ(CHECKNAMEPAIR3D(1, RuntimeString("a"), RuntimeString("b")), 0.0);
  double x = 7, y = 8, z = 9;
  EXPECT_EQ(PROJECTTOSCREEN(1, 2, 3, x, y, z), 0.0);
  EXPECT_EQ(PROJECTFROMSCREEN(1, 2, 3, x, y, z), 0.0);
  EXPECT_EQ(x + y + z, 24.0);
  SETVIEWFLAG(0.5);
  EXPECT_EQ(engine->viewFlag, 1);
  SETSTATEPAIR(1.5, -2);
  EXPECT_EQ(engine->statePair[1], -2.0f);
  NumberArray bytes;
  bytes.Dim(4);
  bytes.At(0) = 0.5, bytes.At(1) = 1.0, bytes.At(2) = 2.0, bytes.At(3) = -1.0;
  SUBMITBYTEARRAY(bytes);  // handed to a hook that keeps nothing
  SETTEXTUREMODE(3.9);
  EXPECT_EQ(currentTextureMode, 3);
}

}  // namespace
