// What object files and object building cost the heap, measured by counting
// every allocation of this program: memory in proportion to the file, the
// "# malloc error" path when memory runs out, and rebuilds that reuse what
// they had.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>

#include <algorithm>
#include <climits>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include <png.h>

#include "AllocationCounter.h"
#include "Engine3DFixture.h"
#include "engine3d/ReadBudget.h"
#include "engine3d/TextObjectFile.h"
#include "files/Crate.h"
#include "files/FileAccess.h"
#include "runtime/RuntimeGlobals.h"
#include "tests/engine3d/MeshTestSupport.h"
#include "tests/engine3d/TorusModel.h"
#include "tests/FileProbes.h"

namespace {

// Called, when set, with the path of every open(2) of this program that
// succeeded: a test puts another file under a name between two opens.
std::function<void(const char*)> afterOpen;

}  // namespace

namespace {

// Reads of the folder "pics" so far.
int picsRead = 0;

}  // namespace

// Every folder read of this program passes here on its way to the library.
extern "C" DIR* opendir(const char* path) {
  static const auto next = reinterpret_cast<DIR* (*)(const char*)>(dlsym(RTLD_NEXT, "opendir"));
  picsRead += strcmp(path, "pics") == 0;
  return next(path);
}

// Every open of this program's own code passes here on its way to the
// system.
extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
  if (fd >= 0 && afterOpen) afterOpen(path);
  return fd;
}

namespace {

namespace heap = allocation_counter;

// The most a load may take: this many bytes per byte of the file, plus a
// constant for the tables every mesh has.
constexpr size_t kBytesPerFileByte = 512;
constexpr size_t kFixedBytes = 1 << 20;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string U32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  return out;
}

// A binary file of frames frames, each with one entry (packed 0 when empty).
std::string BinaryFrames(int frames, bool empty) {
  const double version = 1.02;
  uint64_t bits;
  memcpy(&bits, &version, 8);
  std::string out = U32(0x00C6B317) + U32(uint32_t(bits)) + U32(uint32_t(bits >> 32));
  out += U32(uint32_t(frames)) + U32(1) + U32(1) + U32(0x00FFFFFF) + U32(0) + U32(0);
  const std::string unit = U32(0x3F800000);
  for (int f = 0; f < frames; ++f) {
    out += U32(empty ? 0 : 1) + Repeat(U32(0), 3) + Repeat(unit, 3);
    if (!empty) out += std::string("\x01\x02\x03\x05\x00", 5);
  }
  return out;
}

class ObjectFileMemory : public InTempFolder {};

TEST_F(ObjectFileMemory, LoadsTakeMemoryInProportionToTheFile) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      // One empty face repeated by every frame; the frame counts need only
      // the spaces after them.
      {"text, 1000 frames of an empty face", "VMOA 1 0 1 0 0 0 0 1000" + Repeat(" ", 2008)},
      {"text, 4000 frames of an empty face", "VMOA 1 0 1 0 0 0 0 4000" + Repeat(" ", 8008)},
      {"text, 20000 frames of an empty face", "VMOA 1 0 1 0 0 0 0 20000" + Repeat(" ", 40008)},
      {"text, frames beyond the spaces", "VMOA 1 0 1 0 0 0 0 20000" + Repeat(" ", 20008)},
      {"text, 200 frames of 200 faces",
       "VMOA 1 0 200" + Repeat(" 0 0 0 3 0 0 0 0 0 0", 200) + " 200" + Repeat(" 1 0 0 0", 200)},
      {"text, frames of many vertices", "VMOA 1.1 0 0 3" + Repeat(" 3000" + Repeat(" 0 0 0 0 0 1", 3000), 3)},
      {"binary, 2000 empty frames", BinaryFrames(2000, true)},
      {"binary, 2000 frames of one entry", BinaryFrames(2000, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("object.vmo", c.bytes);
    MeshObject mesh;
    heap::PeakScope peak;
    CaptureOutput([&] { mesh.Load("object.vmo", false); });
    EXPECT_LE(peak.Growth(), kBytesPerFileByte * c.bytes.size() + kFixedBytes);
  }
}

// Every allocation of a load in turn fails: the load reports "# malloc
// error" and leaves the mesh empty, until enough memory lets it through.
TEST_F(ObjectFileMemory, RunningOutOfMemoryFailsTheLoad) {
  const std::string text =
      "VMOA 1.1 1 0.5 0.5 2 255 0 0 3 0 0 1 0 2 0  0 255 0 3 2 0 1 0 0 0 "
      "2 3 0 0 0 0 0 1 1 0 0 0 0 1 0 1 0 0 0 1 3 0 0 1 0 0 1 1 0 1 0 0 1 0 1 1 0 0 1";
  WriteFile("text.vmo", text);
  MeshObject packed;
  ASSERT_EQ(packed.Load("text.vmo", false), 1);
  ASSERT_EQ(packed.SaveBinary("binary.vmo"), 1);
  for (const char* name : {"text.vmo", "binary.vmo"}) {
    SCOPED_TRACE(name);
    int failures = 0;
    for (uint64_t n = 1;; ++n) {
      MeshObject mesh;
      int32_t result = -1;
      fflush(stdout);
      testing::internal::CaptureStdout();
      {
        heap::FailScope fail(n);
        result = mesh.Load(name, false);
        fflush(stdout);
      }
      const std::string output = testing::internal::GetCapturedStdout();
      if (result == 1) break;
      ++failures;
      ASSERT_EQ(result, 0) << n;
      EXPECT_EQ(output, "# malloc error\n" + std::string(name) + "\n") << n;
      EXPECT_EQ(mesh.frames.data, nullptr);
      EXPECT_EQ(mesh.colours.data, nullptr);
      ASSERT_LT(n, 10000u);
    }
    EXPECT_GT(failures, 3);
  }
}

uint64_t BytesReadSoFar() { return IoSoFar("rchar:"); }

class EngineMemory : public Engine3D {
 protected:
  // A read into slot 2, emptied first, so that the heap's growth counts
  // from an empty slot: the result, what it printed and that growth.
  struct Read {
    int32_t result = -1;
    std::string output;
    size_t growth = 0;
  };
  Read ReadIntoEmptySlot(const char* name) {
    Read read;
    engine->Slot(2)->Release();
    heap::PeakScope peak;
    read.output = CaptureOutput([&] { read.result = engine->LoadObject(name, 2); });
    read.growth = peak.Growth();
    return read;
  }
  // A read of the list file name with crate as the first archive slot: the
  // result and the bytes the program read and wrote meanwhile.
  struct ListIo {
    int32_t result = -1;
    uint64_t read = 0, written = 0;
    std::string output;
  };
  ListIo ReadListWith(Crate* crate, const char* name) {
    Crate* const saved = firstCrate;
    firstCrate = crate;
    ListIo io;
    const uint64_t read = IoSoFar("rchar:"), written = IoSoFar("wchar:");
    io.output = CaptureOutput([&] { io.result = engine->LoadObject(name, 2); });
    io.read = IoSoFar("rchar:") - read;
    io.written = IoSoFar("wchar:") - written;
    firstCrate = saved;
    return io;
  }
};

TEST_F(EngineMemory, AFailedReadLeavesTheSlotEmpty) {
  Build(1, {{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 3}, {1, 1, 0, 4}});
  WRITEOBJECTFILE(RuntimeString("quad.vmo"), 1);
  int failures = 0;
  for (uint64_t n = 1;; ++n) {
    int32_t result = -1;
    fflush(stdout);
    testing::internal::CaptureStdout();
    {
      heap::FailScope fail(n);
      result = engine->LoadObject("quad.vmo", 2);
      fflush(stdout);
    }
    const std::string output = testing::internal::GetCapturedStdout();
    if (result == 1) break;
    ++failures;
    ASSERT_EQ(result, 0) << n;
    EXPECT_NE(output.find("# malloc error\nquad.vmo\n"), std::string::npos) << n;
    EXPECT_EQ(engine->Slot(2)->meshes.data, nullptr) << n;
    EXPECT_EQ(engine->Slot(2)->valid, 0) << n;
    ASSERT_LT(n, 10000u);
  }
  EXPECT_GT(failures, 3);
  EXPECT_EQ(COUNTFACES(2), 2.0);
}

// A model's text, named for a table of cases.
struct NamedModel {
  const char* label;
  std::string text;
};

// A text file of a grid of quads (side x side vertices), every frame the grid
// moved a little: an honest model, its size about what a console game ships.
std::string GridModel(int side, int frames) {
  std::string text = "VMOA 1 0 " + std::to_string((side - 1) * (side - 1));
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x) {
      const int a = y * side + x;
      for (int v : {a, a + 1, a + side + 1, a + side})
        text += (v == a ? " 200 180 40 4 " : " ") + std::to_string(v) + " 0";
    }
  text += " " + std::to_string(frames);
  for (int f = 0; f < frames; ++f) {
    text += " " + std::to_string(side * side);
    for (int v = 0; v < side * side; ++v)
      text += " " + std::to_string(v % side) + " " + std::to_string(v / side) + " " + std::to_string(f);
  }
  return text + "\n";
}

std::string TorusModel() { return TorusText(50, 40, 10); }

// One face of 1000 vertices over as many one-vertex frames as the text
// caps allow, padded to 64 KB: 2 entries per byte, each built into three
// draw vertices.
std::string FanFrames() {
  std::string text = "VMOA 1 0 1 255 255 255 1000" + Repeat(" 0 0", 1000) + " 135" + Repeat(" 1 0 0 0", 135);
  text.resize(65535, ' ');
  return text;
}

// A list naming one file count times, as objects or as textures.
std::string ObjectList(const std::string& member, int count, const char* section = "objects") {
  std::string text = ";VMW\n[" + std::string(section) + "]\ncount=" + std::to_string(count) + "\n";
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + "=" + member + "\n";
  return text;
}

// What a read keeps and takes on the way, built, stays within its budget:
// kReadBytesPerFileByte for every byte it reads plus kReadFixedBytes, and
// kReadMostBytes in all. Past it the read fails as when memory runs out and
// the slot is left empty; honest models stay well inside.
TEST_F(EngineMemory, AReadStaysWithinItsBudget) {
  // A small model; one near the most a console game would ship in text.
  const std::string grid = GridModel(20, 8), large = GridModel(40, 12), fan = FanFrames(),
                    torus = TorusModel();
  WriteFile("torus.vmo", torus);
  {
    MeshObject mesh;
    ASSERT_EQ(mesh.Load("torus.vmo", false), 1);
    ASSERT_EQ(mesh.SaveBinary("torus.bin"), 1);
  }
  const std::string torusBinary = ReadFile("torus.bin");
  // 65,519 empty frames: a list each, but nothing to draw.
  std::string empty = "VMOA 1 0 1 0 0 0 0 65519";
  empty.resize(131071, ' ');
  WriteFile("grid.vmo", grid);
  WriteFile("large.vmo", large);
  WriteFile("fan.vmo", fan);
  WriteFile("empty.vmo", empty);
  const std::string gridList = ObjectList("grid.vmo", 4), fanList = ObjectList("fan.vmo", 60);
  WriteFile("grid.lst", gridList);
  WriteFile("fan.lst", fanList);
  // 16,000 entries of four bytes: the store's read holds them within its
  // share of the list's bytes, so the list is read (and names nothing).
  const std::string lines = ";VMW\n[objects]\n" + Repeat("a=b\n", 16000);
  WriteFile("lines.lst", lines);
  struct Case {
    const char* name;
    uint64_t bytesRead;
    int32_t frames;  // of every mesh; 0: the read is refused; -1: read, nothing to draw
    double faces;
  } cases[] = {
      {"grid.vmo", grid.size(), 8, 2 * 19 * 19},
      {"grid.lst", gridList.size() + 4 * grid.size(), 8, 4 * 2 * 19 * 19},
      {"large.vmo", large.size(), 12, 2 * 39 * 39},
      {"torus.vmo", torus.size(), 10, 4000},
      {"torus.bin", torusBinary.size(), 10, 4000},
      {"empty.vmo", empty.size(), 65519, 0},
      {"fan.vmo", fan.size(), 0, 0},
      {"fan.lst", fanList.size() + 60 * fan.size(), 0, 0},
      {"lines.lst", lines.size(), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t result = -1;
    std::string output;
    size_t growth;
    {
      heap::PeakScope peak;
      output = CaptureOutput([&] { result = engine->LoadObject(c.name, 2); });
      growth = peak.Growth();
    }
    EXPECT_LE(growth, std::min(kReadBytesPerFileByte * c.bytesRead + kReadFixedBytes, kReadMostBytes));
    ObjectSlot& slot = *engine->Slot(2);
    if (c.frames != 0) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(output, "");
      for (int32_t m = 0; m < slot.meshes.count; ++m) EXPECT_EQ(slot.meshes.data[m].frames.count, c.frames);
      EXPECT_EQ(COUNTFACES(2), c.faces);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(output, "# malloc error\n" + std::string(c.name) + "\n");
      EXPECT_EQ(slot.valid, 0);
      EXPECT_EQ(slot.meshes.data, nullptr);
    }
  }
  // Honest models stay well inside.
  for (const char* name : {"grid.vmo", "grid.lst"}) {
    SCOPED_TRACE(name);
    heap::PeakScope peak;
    engine->LoadObject(name, 3);
    EXPECT_LE(peak.Growth(), kReadMostBytes / 3);
  }
}

// Bytes asked of the heap, in all, for every byte of a text model read and
// built: its parse, the converted and packed frames, the draw vertices and
// the renderer's lists, each made once (17 to 23 bytes a byte for these
// toruses). A list that grows by a fixed step copies what it holds at every
// step, which for one frame of many faces asks for the square of its size.
constexpr uint64_t kAllocatedPerTextByte = 32;

TEST_F(EngineMemory, ATextReadAllocatesInProportionToItsBytes) {
  const NamedModel cases[] = {
      {"2,048 triangles in one frame", TorusText(32, 32, 1)},
      {"10,000 triangles in one frame", TorusText(100, 50, 1)},
      {"4,000 triangles over 10 frames", TorusText(50, 40, 10)},
  };
  for (const NamedModel& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("model.vmo", c.text);
    int32_t result = -1;
    const uint64_t before = heap::AllocatedBytes();
    const std::string output = CaptureOutput([&] { result = engine->LoadObject("model.vmo", 2); });
    const uint64_t allocated = heap::AllocatedBytes() - before;
    EXPECT_EQ(result, 1) << output;
    EXPECT_LE(allocated, kAllocatedPerTextByte * c.text.size())
        << allocated / c.text.size() << " bytes per byte of " << c.text.size();
  }
}

// Honest models and lists whose real need is under the bound load, in
// either form: each step is charged what it holds, and each member of a
// list keeps, after its build, only the share of what the build kept.
TEST_F(EngineMemory, HonestModelsUnderTheBoundLoad) {
  const std::string wide = TorusText(110, 110, 1), twoFrames = TorusText(100, 100, 2),
                    member = TorusText(25, 20, 4);
  WriteFile("wide.vmo", wide);
  WriteFile("frames.vmo", twoFrames);
  // The largest of an exporter's models the README gives, in one, two and
  // ten frames.
  WriteFile("exported1.vmo", ExportedTorusText(125, 125, 1));
  WriteFile("exported2.vmo", ExportedTorusText(109, 109, 2));
  WriteFile("exported10.vmo", ExportedTorusText(60, 60, 10));
  std::string list = ";VMW\n[objects]\ncount=16\n";
  for (int k = 1; k <= 16; ++k) {
    const std::string name = "member" + std::to_string(k) + ".vmo";
    WriteFile(name, member);
    list += std::to_string(k) + "=" + name + "\n";
  }
  WriteFile("members.lst", list);
  for (const char* name : {"wide", "frames", "exported1", "exported2", "exported10"}) {
    MeshObject mesh;
    ASSERT_EQ(mesh.Load((std::string(name) + ".vmo").c_str(), false), 1);
    ASSERT_EQ(mesh.SaveBinary((std::string(name) + ".bin").c_str()), 1);
  }
  struct Case {
    const char* name;
    int32_t meshes, frames;
    double faces;
  } cases[] = {
      {"wide.vmo", 1, 1, 24200},       {"wide.bin", 1, 1, 24200},         {"frames.vmo", 1, 2, 20000},
      {"frames.bin", 1, 2, 20000},     {"members.lst", 16, 4, 16 * 1000}, {"exported1.vmo", 1, 1, 31250},
      {"exported1.bin", 1, 1, 31250},  {"exported2.vmo", 1, 2, 23762},    {"exported2.bin", 1, 2, 23762},
      {"exported10.vmo", 1, 10, 7200}, {"exported10.bin", 1, 10, 7200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = ReadIntoEmptySlot(c.name);
    EXPECT_EQ(read.result, 1);
    EXPECT_EQ(read.output, "");
    EXPECT_LE(read.growth, kReadMostBytes);
    const ObjectSlot& slot = *engine->Slot(2);
    EXPECT_EQ(slot.meshes.count, c.meshes);
    for (int32_t m = 0; m < slot.meshes.count; ++m) EXPECT_EQ(slot.meshes.data[m].frames.count, c.frames);
    EXPECT_EQ(COUNTFACES(2), c.faces);
  }
}

// Each step of a read is charged what it makes, no less (the budget would
// not hold) and not much more (a model under the bound would be refused):
// a text model's conversion and packing, and the build of what was read.
TEST_F(EngineMemory, EachStepIsChargedWhatItMakes) {
  const NamedModel cases[] = {
      {"2,048 triangles in one frame", TorusText(32, 32, 1)},
      {"20,000 triangles over two frames", TorusText(100, 100, 2)},
      {"4,000 triangles over 10 frames", TorusText(50, 40, 10)},
      {"a grid over 12 frames", GridModel(40, 12)},
  };
  // What a step may be charged beyond what it makes: a sixteenth, and the
  // fixed room of the lists' records; and what the counter's own records of
  // block sizes not seen before add to what is made.
  const auto near = [](uint64_t charged, uint64_t made) { return charged <= made + made / 16 + (256 << 10); };
  constexpr uint64_t kCounterRecords = 1 << 10;
  for (const NamedModel& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("model.vmo", c.text);
    ParsedObject parsed;
    ASSERT_EQ(MeshObject::LoadText(&parsed, "model.vmo"), 1);
    MeshObjectX mesh;
    const uint64_t converting = ConversionBytes(parsed), packing = PackingBytes(parsed);
    size_t converted, packed, built;
    {
      heap::PeakScope peak;
      MeshObject::ConvertParsedText(parsed, &mesh);
      converted = peak.Growth();
    }
    {
      heap::PeakScope peak;
      mesh.PackVertices();
      packed = peak.Growth();
    }
    for (int32_t f = 0; f < mesh.frames.count; ++f) mesh.frames.data[f].vertices.Clear();
    const uint64_t building = mesh.BuildBytes();
    {
      heap::PeakScope peak;
      mesh.Build();
      built = peak.Growth();
    }
    EXPECT_GE(converting + kCounterRecords, converted);
    EXPECT_TRUE(near(converting, converted)) << converting << " charged, " << converted << " made";
    EXPECT_GE(packing + kCounterRecords, packed);
    EXPECT_TRUE(near(packing, packed)) << packing << " charged, " << packed << " made";
    EXPECT_GE(building + kCounterRecords, built);
    EXPECT_TRUE(near(building, built)) << building << " charged, " << built << " made";
    mesh.HandBackLists(0);
  }
}

// Each list a text file's counts ask for is charged before it is reserved:
// a face's index lists, a frame's vertex list and the frames array. Past
// the bound the read is refused before the list is made, so a 12 MiB file
// of one count and blanks takes no more than the bound.
TEST_F(EngineMemory, ATextFilesCountsAreChargedBeforeTheirLists) {
  const std::string blanks(12 << 20, ' ');
  struct Case {
    const char* label;
    std::string head;
  } cases[] = {
      {"one face of 6 million index pairs", "VMOA 1 0 1 0 0 0 6000000"},
      {"one frame of 6 million vertices", "VMOA 1 0 0 1 6000000"},
      {"6 million frames", "VMOA 1 0 0 6000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("claim.vmo", c.head + blanks);
    const Read read = ReadIntoEmptySlot("claim.vmo");
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.output, "# malloc error\nclaim.vmo\n");
    EXPECT_LE(read.growth, kReadMostBytes);
  }
}

// A binary file of one frame of n entries, each with its texture pair.
std::string BinaryFrame(int n) {
  const double version = 1.02;
  uint64_t bits;
  memcpy(&bits, &version, 8);
  std::string out = U32(0x00C6B317) + U32(uint32_t(bits)) + U32(uint32_t(bits >> 32));
  out += U32(1) + U32(1) + U32(uint32_t(n)) + U32(0x00FFFFFF) + Repeat(U32(0), 2 * n);
  out += U32(uint32_t(n)) + Repeat(U32(0), 3) + Repeat(U32(0x3F800000), 3);
  return out + Repeat(std::string("\x01\x02\x03\x05\x00", 5), n);
}

// The binary reader holds frame 0 twice, as read and as kept: both are
// charged, so a frame whose two copies pass the bound is refused before the
// second is made.
TEST_F(EngineMemory, ABinaryFramesCopiesAreCharged) {
  // 2 million entries: 16 MB of texture pairs and 14 MB for each copy.
  WriteFile("frame.bin", BinaryFrame(2000000));
  const Read read = ReadIntoEmptySlot("frame.bin");
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(read.output, "# malloc error\nframe.bin\n");
  EXPECT_LE(read.growth, kReadMostBytes);
}

// A grey PNG of side x side pixels of noise, which does not compress.
std::string NoisePng(int side) {
  std::vector<uint8_t> pixels(size_t(side) * side);
  uint32_t state = 12345;
  for (uint8_t& p : pixels) p = uint8_t((state = state * 1103515245u + 12345u) >> 24);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(side);
  image.height = uint32_t(side);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string bytes(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, &bytes[0], &size, 0, pixels.data(), 0, nullptr));
  bytes.resize(size);
  return bytes;
}

std::string TextureList(const std::string& texture, int count) {
  return ObjectList(texture, count, "textures");
}

// A list's textures cost in proportion to the bytes it reads: a name given
// again is neither decoded nor, from the archive, extracted again, and a
// texture whose decode would pass the read's budget is skipped, as one that
// cannot be decoded is, after its header. Nothing of a texture is kept.
TEST_F(EngineMemory, AListsTexturesCostInProportionToItsBytes) {
  const std::string small = NoisePng(256), large = NoisePng(2048);
  WriteFile("small.png", small);
  WriteFile("large.png", large);
  WriteArchive("tex.ram", {{"packed.png", small}});
  Crate crate;
  crate.Assign("tex.ram");
  Crate* const saved = firstCrate;
  // Reading the list (a few times over), a header, the output: a little.
  constexpr uint64_t kLittle = 16 << 10;
  struct Case {
    const char* label;
    std::string list;
    bool fromArchive;
    int textureReads, textureWrites;  // at most, of the small texture's size
  } cases[] = {
      {"one name", TextureList("small.png", 1), false, 1, 0},
      {"one name 16 times", TextureList("small.png", 16), false, 1, 0},
      {"one name in other letter cases", ";VMW\n[textures]\ncount=3\n1=small.png\n2=SMALL.png\n3=Small.PNG\n",
       false, 1, 0},
      {"a texture past the budget", TextureList("large.png", 1), false, 0, 0},
      // Extracted (the entry read, the temporary written), then decoded.
      {"an archive entry 16 times", TextureList("packed.png", 16), true, 2, 1},
      // A member named again right after itself: the noise stands in for a
      // member that does not load, which costs the same to extract; every
      // member reads the head of what was extracted once.
      {"an archive member 16 times in a row", ObjectList("packed.png", 16), true, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("textures.lst", c.list);
    const ListIo io = ReadListWith(c.fromArchive ? &crate : saved, "textures.lst");
    EXPECT_EQ(io.result, 1);
    EXPECT_LE(io.read, 4 * c.list.size() + c.textureReads * small.size() + kLittle);
    EXPECT_LE(io.written, c.textureWrites * small.size() + kLittle);
  }
  crate.Reset();
}

// A texture's decode takes its share only while it runs: every texture of
// a list that fits the budget alone is decoded, however many there are.
TEST_F(EngineMemory, EveryTextureThatFitsAloneIsDecoded) {
  // Each decode takes 2.6 MB; four of them together would pass the 8 MiB a
  // short list may take.
  const std::string texture = NoisePng(512);
  std::string list = ";VMW\n[textures]\ncount=4\n";
  for (int i = 1; i <= 4; ++i) {
    WriteFile("texture" + std::to_string(i) + ".png", texture);
    list += std::to_string(i) + "=texture" + std::to_string(i) + ".png\n";
  }
  WriteFile("textures.lst", list);
  const uint64_t before = BytesReadSoFar();
  int32_t result = -1;
  CaptureOutput([&] { result = engine->LoadObject("textures.lst", 2); });
  EXPECT_EQ(result, 1);
  EXPECT_GE(BytesReadSoFar() - before, 4 * texture.size());
}

// A list's objects (members) given as lines "k=name".
std::string MemberList(const std::vector<std::string>& names) {
  std::string text = ";VMW\n[objects]\ncount=" + std::to_string(names.size()) + "\n";
  for (size_t k = 0; k < names.size(); ++k) text += std::to_string(k + 1) + "=" + names[k] + "\n";
  return text;
}

// One file or archive entry is read (extracted, decoded) once in a list's
// read, however many times and however its name is spelt: names are told
// apart by what they resolve to, not by their text. A member named again
// is copied from its first mention, a texture is not decoded again.
TEST_F(EngineMemory, AFileIsReadOnceHoweverItsNameIsSpelt) {
  MeshObject source;
  WriteFile("model.vmo", TorusText(10, 10, 2));
  ASSERT_EQ(source.Load("model.vmo", false), 1);
  ASSERT_EQ(source.SaveBinary("m.bin"), 1);
  const std::string memberBytes = ReadFile("m.bin"), textureBytes = NoisePng(256);
  const uint64_t member = memberBytes.size(), texture = textureBytes.size();
  WriteFile("t.png", textureBytes);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  WriteArchive("pack.ram", {{"big.bin", memberBytes}, {"tex.png", textureBytes}});
  const uint64_t archive = ReadFile("pack.ram").size();
  Crate crate;
  crate.Assign("pack.ram");
  std::vector<std::string> folders, spellings, often;
  for (int i = 0; i < 16; ++i) folders.push_back(std::to_string(i) + "/big.bin");
  for (const char* name : {"m.bin", "./m.bin", ".//m.bin", "sub/../m.bin", "M.BIN", "./sub/../M.bin"})
    spellings.push_back(name);
  for (int i = 0; i < 64; ++i) often.push_back(i % 2 ? "m.bin" : "./m.bin");
  struct Case {
    const char* label;
    std::string list;
    bool withArchive;
    int32_t meshes;
    uint64_t mostRead, mostWritten;  // beyond the list and a little
  } cases[] = {
      {"an archive entry under 16 folders", MemberList(folders), true, 16, archive + member, member},
      {"a file under six spellings", MemberList(spellings), true, 6, member, 0},
      {"a file under two spellings, without an archive", MemberList({"m.bin", ".//m.bin"}), false, 2, member,
       0},
      {"a file under eight letter cases, without an archive",
       MemberList({"M.bin", "m.Bin", "m.bIn", "m.biN", "M.BIN", "M.Bin", "m.BIN", "M.bIN"}), false, 8, member, 0},
      {"a file named 64 times", MemberList(often), true, 64, member, 0},
      {"an archive texture under four spellings",
       ";VMW\n[textures]\ncount=4\n1=a/tex.png\n2=b/tex.png\n3=c/TEX.png\n4=./tex.png\n", true, 0,
       archive + texture, texture},
      {"a texture under three spellings", ";VMW\n[textures]\ncount=3\n1=t.png\n2=./t.png\n3=sub/..//t.png\n",
       false, 0, texture, 0},
  };
  constexpr uint64_t kLittle = 64 << 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("objects.lst", c.list);
    const ListIo io = ReadListWith(c.withArchive ? &crate : nullptr, "objects.lst");
    EXPECT_EQ(io.result, 1);
    EXPECT_LE(io.read, 4 * c.list.size() + c.mostRead + kLittle);
    EXPECT_LE(io.written, c.mostWritten + kLittle);
    const ObjectSlot& slot = *engine->Slot(2);
    ASSERT_EQ(slot.meshes.count, c.meshes);
    for (int32_t m = 0; m < slot.meshes.count; ++m) EXPECT_EQ(slot.meshes.data[m].frames.count, 2) << m;
    EXPECT_EQ(COUNTFACES(2), 200.0 * c.meshes);
  }
  crate.Reset();
}

// An archive entry named as a texture and as a member is extracted once: the
// member is read from the texture's extraction.
TEST_F(EngineMemory, AnEntryThatIsTextureAndMemberIsExtractedOnce) {
  MeshObject source;
  WriteFile("model.vmo", TorusText(60, 60, 2));
  ASSERT_EQ(source.Load("model.vmo", false), 1);
  ASSERT_EQ(source.SaveBinary("m.bin"), 1);
  const std::string memberBytes = ReadFile("m.bin");
  const uint64_t member = memberBytes.size();
  constexpr uint64_t kLittle = 64 << 10;
  ASSERT_GT(member, 2 * kLittle);
  WriteArchive("pack.ram", {{"both.bin", memberBytes}});
  const uint64_t archive = ReadFile("pack.ram").size();
  Crate crate;
  crate.Assign("pack.ram");
  const std::string list =
      ";VMW\n[textures]\ncount=2\n1=both.bin\n2=a/BOTH.bin\n[objects]\ncount=3\n1=x/both.bin\n2=both.bin\n"
      "3=m.bin\n";
  WriteFile("objects.lst", list);
  const ListIo io = ReadListWith(&crate, "objects.lst");
  EXPECT_EQ(io.result, 1);
  // The archive's entry once, then the member's file on disk once.
  EXPECT_LE(io.written, member + kLittle);
  EXPECT_LE(io.read, 4 * list.size() + archive + 2 * member + kLittle);
  const ObjectSlot& slot = *engine->Slot(2);
  ASSERT_EQ(slot.meshes.count, 3);
  for (int32_t m = 0; m < slot.meshes.count; ++m) EXPECT_EQ(slot.meshes.data[m].frames.count, 2) << m;
  EXPECT_EQ(COUNTFACES(2), 3 * 7200.0);
  crate.Reset();
}

// A member that fails to load fails once for every mention, with the same
// lines, read once.
TEST_F(EngineMemory, AMemberThatFailsIsReadOnce) {
  std::string broken = BinaryFrame(20000);
  broken.back() = '\x05';  // the last entry names a colour the table lacks
  WriteFile("broken.bin", broken);
  const std::vector<std::string> names = {"broken.bin", "./broken.bin", ".//broken.bin", "broken.bin"};
  const std::string list = MemberList(names);
  WriteFile("objects.lst", list);
  const uint64_t read = BytesReadSoFar();
  int32_t result = -1;
  const std::string output = CaptureOutput([&] { result = engine->LoadObject("objects.lst", 2); });
  EXPECT_LE(BytesReadSoFar() - read, 4 * list.size() + broken.size() + (16 << 10));
  EXPECT_EQ(result, 1);
  std::string expected;
  for (const std::string& name : names) expected += "# read error\n" + name + "\n";
  EXPECT_EQ(output, expected);
  EXPECT_EQ(engine->Slot(2)->meshes.count, 4);
  EXPECT_EQ(COUNTFACES(2), 0.0);
}

// Lines in a text.
size_t LineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// A name is looked up once in a read, found or not: members no line names
// (one name, "NO_DATA", for all of them) and a missing member named again
// cost one search of the folder and the archive, and their failure is told
// once.
TEST_F(EngineMemory, ANameIsLookedUpOnceFoundOrNot) {
  // 4,000 entries, a directory of some 60 KB.
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 4000; ++i) entries.push_back({"filler" + std::to_string(i) + ".dat", "1"});
  WriteArchive("big.ram", entries);
  WriteArchive("one.ram", {{"one.dat", "1"}});
  const uint64_t archive = ReadFile("big.ram").size();
  Crate big, one;
  big.Assign("big.ram");
  one.Assign("one.ram");
  std::vector<std::string> missing;
  for (int i = 0; i < 512; ++i) missing.push_back(i % 2 ? "gone.vmo" : "sub/none.vmo");
  struct Case {
    const char* label;
    std::string list;
    Crate* crate;
  } cases[] = {
      {"512 unnamed over a large archive", ";VMW\n[objects]\ncount=512\n", &big},
      {"4,096 unnamed over a one-entry archive", ";VMW\n[objects]\ncount=4096\n", &one},
      {"512 unnamed without an archive", ";VMW\n[objects]\ncount=512\n", nullptr},
      {"two missing names 512 times over a large archive", MemberList(missing), &big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("objects.lst", c.list);
    const ListIo io = ReadListWith(c.crate, "objects.lst");
    EXPECT_EQ(io.result, 1);
    EXPECT_LE(io.read, 4 * c.list.size() + archive + (64 << 10));
    // A few lines for each distinct name.
    EXPECT_LE(LineCount(io.output), 16u) << io.output.substr(0, 400);
    EXPECT_EQ(COUNTFACES(2), 0.0);
  }
  // The failure is told, once, as the first lookup told it.
  WriteFile("objects.lst", MemberList({"gone.vmo", "gone.vmo", "gone.vmo"}));
  const std::string once = ReadListWith(&big, "objects.lst").output;
  WriteFile("objects.lst", MemberList({"gone.vmo"}));
  EXPECT_EQ(once, ReadListWith(&big, "objects.lst").output);
  EXPECT_NE(once.find("gone.vmo"), std::string::npos);
  big.Reset();
  one.Reset();
}

// An archive's directory is read once in a list's read, with a texture from
// the archive and without, however many members name its entries and
// however they spell them: 256 members over 20 models stored after 4,000
// other entries, and 256 more of names longer than any entry's.
TEST_F(EngineMemory, AnArchivesDirectoryIsReadOnceARead) {
  const std::string model = TorusText(4, 4, 1);
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 4000; ++i) entries.push_back({"filler" + std::to_string(i) + ".dat", "1"});
  for (int i = 0; i < 20; ++i) entries.push_back({"m" + std::to_string(i) + ".vmo", model});
  entries.push_back({"t.bmp", "BM"});
  WriteArchive("big.ram", entries);
  const uint64_t archive = ReadFile("big.ram").size();
  Crate crate;
  crate.Assign("big.ram");
  std::vector<std::string> repeated, spelt, longer;
  for (int k = 0; k < 256; ++k) {
    repeated.push_back("m" + std::to_string(k % 20) + ".vmo");
    spelt.push_back(std::to_string(k) + "/" + (k % 2 ? "M" : "m") + std::to_string(k % 20) + ".vmo");
    longer.push_back(repeated.back());
    longer.push_back(std::to_string(k) + std::string(256, 'x') + ".vmo");
  }
  const std::string texture = "[textures]\ncount=1\n1=t.bmp\n";
  struct Case {
    const char* label;
    std::string list;
    int32_t members;
  } cases[] = {
      {"names repeated", MemberList(repeated), 256},
      {"names repeated, a texture from the archive", MemberList(repeated) + texture, 256},
      {"every name spelt apart", MemberList(spelt), 256},
      {"every name spelt apart, a texture from the archive", MemberList(spelt) + texture, 256},
      {"names longer than any entry's between", MemberList(longer), 512},
      {"names longer than any entry's between, a texture from the archive", MemberList(longer) + texture,
       512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("objects.lst", c.list);
    const ListIo io = ReadListWith(&crate, "objects.lst");
    EXPECT_EQ(io.result, 1);
    // The directory once, each model's entry once (and the buffer around
    // it) with its extraction, the list and a little.
    EXPECT_LE(io.read, 4 * c.list.size() + archive + 20 * (model.size() + (8 << 10)) + (64 << 10));
    EXPECT_EQ(engine->Slot(2)->meshes.count, c.members);
    EXPECT_EQ(COUNTFACES(2), 256 * 32.0);
  }
  crate.Reset();
}

// A name found only in another letter case costs one read of its folder in
// a list's read: its key and every open of it share it (the folder holds 300
// other files).
TEST_F(EngineMemory, ANameInAnotherLetterCaseCostsOneFolderRead) {
  ASSERT_EQ(mkdir("pics", 0755), 0);
  for (int i = 0; i < 300; ++i) WriteFile("pics/other" + std::to_string(i) + ".png", "x");
  WriteFile("pics/tex.png", NoisePng(8));
  WriteFile("pics/model.vmo", TorusText(4, 4, 1));
  const std::string list =
      ";VMW\n[textures]\ncount=1\n1=pics/TEX.png\n[objects]\ncount=3\n1=pics/MODEL.vmo\n"
      "2=pics/Model.VMO\n3=pics/MODEL.vmo\n";
  WriteFile("objects.lst", list);
  const int before = picsRead;
  const ListIo io = ReadListWith(nullptr, "objects.lst");
  EXPECT_EQ(io.result, 1);
  // One for each of the three names.
  EXPECT_EQ(picsRead - before, 3);
  EXPECT_EQ(COUNTFACES(2), 3 * 32.0);
  // Every open still tells of the name it was given.
  EXPECT_NE(io.output.find("can open(\"pics/tex.png\", \"rb\") luckily"), std::string::npos) << io.output;
}

// True when both hold the same frames: offsets, scales and packed vertices.
bool SameFrames(const MeshObject& a, const MeshObject& b) {
  if (a.frames.count != b.frames.count) return false;
  for (int32_t f = 0; f < a.frames.count; ++f) {
    const MeshFrame &x = a.frames.data[f], &y = b.frames.data[f];
    if (memcmp(x.offset, y.offset, sizeof x.offset) != 0 || memcmp(x.scale, y.scale, sizeof x.scale) != 0 ||
        x.packed.count != y.packed.count ||
        memcmp(x.packed.data, y.packed.data, sizeof(PackedVertex) * size_t(x.packed.count)) != 0)
      return false;
  }
  return true;
}

// Each member holds the model of its own file: a copy of a member named
// before is all of it (its scale too, or the copy is drawn collapsed), and
// two files of one size are two models, with an archive slot and without.
TEST_F(EngineMemory, EachMemberHoldsItsOwnFilesModel) {
  const std::string first = TorusText(8, 8, 1);
  // The same bytes but for the frame's digits, each moved on by one.
  std::string second = first;
  for (size_t i = second.rfind(" 1 64 ") + 6; i < second.size(); ++i)
    if (second[i] >= '0' && second[i] <= '9') second[i] = char('0' + (second[i] - '0' + 1) % 10);
  ASSERT_EQ(first.size(), second.size());
  WriteFile("m.vmo", first);
  WriteFile("n.vmo", second);
  WriteArchive("pack.ram", {{"e.vmo", first}});
  MeshObject m, n;
  ASSERT_EQ(m.Load("m.vmo", false), 1);
  ASSERT_EQ(n.Load("n.vmo", false), 1);
  ASSERT_FALSE(SameFrames(m, n));
  Crate crate;
  crate.Assign("pack.ram");
  struct Case {
    const char* label;
    std::vector<std::string> names;
    bool withArchive;
    std::vector<const MeshObject*> models;
  } cases[] = {
      {"a model named twice", {"m.vmo", "n.vmo", "m.vmo"}, false, {&m, &n, &m}},
      {"a model named twice, with an archive", {"m.vmo", "n.vmo", "./M.vmo"}, true, {&m, &n, &m}},
      {"an archive entry under two folders", {"a/e.vmo", "b/E.vmo"}, true, {&m, &m}},
      {"two files of one size", {"m.vmo", "n.vmo"}, false, {&m, &n}},
      {"two files of one size, with an archive", {"m.vmo", "n.vmo"}, true, {&m, &n}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("objects.lst", MemberList(c.names));
    EXPECT_EQ(ReadListWith(c.withArchive ? &crate : nullptr, "objects.lst").result, 1);
    const ObjectSlot& slot = *engine->Slot(2);
    ASSERT_EQ(slot.meshes.count, int32_t(c.models.size()));
    for (int32_t k = 0; k < slot.meshes.count; ++k) {
      EXPECT_TRUE(SameFrames(slot.meshes.data[k], *c.models[k])) << "member " << k + 1;
      EXPECT_NE(slot.meshes.data[k].frames.data[0].scale[0], 0.0f) << "member " << k + 1;
    }
  }
  crate.Reset();
}

// A name of a large archive's many, each of length characters: the kind a
// tool packing a level's tiles writes.
std::string GeneratedName(int i, size_t length) {
  std::string name = "level07_background_tile_layer2_v" + std::to_string(1000000 + i) + "_";
  name.resize(length - 4, 'x');
  return name + ".dat";
}

// An archive of filler entries of 240-character names, whose directory
// alone is larger than a short list's budget, followed by the entries given.
void WriteLargeArchive(const char* path, int fillers, std::vector<std::pair<std::string, std::string>> last) {
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(size_t(fillers) + last.size());
  for (int i = 0; i < fillers; ++i) entries.push_back({GeneratedName(i, 240), "1"});
  for (auto& entry : last) entries.push_back(std::move(entry));
  WriteArchive(path, entries);
}

// A list that reaches a large honest archive loads in memory in proportion
// to the names it gives, not to the archive's directory (34,000 entries of
// 240-character names, some 8.7 MB): a texture and two members from it, one
// member, and three members on disk of which one name is misspelt, so that
// only that name reaches the archive.
TEST_F(EngineMemory, AListOverALargeArchiveLoadsInMemoryForItsNames) {
  const std::string model = TorusText(4, 4, 1);
  WriteLargeArchive("big.ram", 34000, {{"m.vmo", model}, {"n.vmo", model}, {"t.png", NoisePng(8)}});
  for (const char* name : {"a.vmo", "b.vmo", "c.vmo"}) WriteFile(name, model);
  Crate crate;
  crate.Assign("big.ram");
  Crate* const saved = firstCrate;
  firstCrate = &crate;
  struct Case {
    const char* label;
    std::string list;
    int32_t loaded;  // members with a model, of the list's
  } cases[] = {
      {"a texture and two members from the archive",
       ";VMW\n[textures]\ncount=1\n1=t.png\n[objects]\ncount=2\n1=m.vmo\n2=n.vmo\n", 2},
      {"one member from the archive", MemberList({"m.vmo"}), 1},
      {"three members on disk, one name misspelt", MemberList({"cc.vmo", "a.vmo", "b.vmo"}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("objects.lst", c.list);
    const Read read = ReadIntoEmptySlot("objects.lst");
    EXPECT_EQ(read.result, 1) << read.output.substr(0, 400);
    EXPECT_EQ(COUNTFACES(2), 32.0 * c.loaded);
    EXPECT_LE(read.growth, size_t{1} << 20);
  }
  firstCrate = saved;
  crate.Reset();
}

// A list of members 1 to count given as "k=name" (from name(k)), and as
// many textures of the same names when withTextures.
std::string NumberedList(int count, const std::function<std::string(int)>& name, bool withTextures) {
  std::string text = ";VMW\n[objects]\ncount=" + std::to_string(count) + "\n";
  for (int k = 1; k <= count; ++k) text += std::to_string(k) + "=" + name(k) + "\n";
  if (!withTextures) return text;
  text += "[textures]\ncount=" + std::to_string(count) + "\n";
  for (int k = 1; k <= count; ++k) text += std::to_string(k) + "=" + name(k) + "\n";
  return text;
}

// A list of thousands of distinct names in a deep folder loads: each name
// is kept once, without the folder, so the read's memory follows the list
// file, not the folder's depth. 4,096 members, each of its own file, the
// first of them wheels of 1,152 draw vertices and the rest a triangle each;
// with the same names as textures too (which decode to nothing). Past the
// budget's room for the wheels, the read is refused.
TEST_F(EngineMemory, AListOfManyDistinctNamesInADeepFolderLoads) {
  const std::string wheel = TorusText(16, 12, 1),
                    triangle = "VMOA 1 0 1 200 180 40 3 0 0 1 0 2 0 1 3 0 0 0 1 0 0 0 1 0\n";
  const auto name = [](int k) { return "m" + std::to_string(k) + ".vmo"; };
  struct Case {
    const char* label;
    int depth;  // bytes of the folder, its last '/' included
    bool withTextures;
    int wheels;
    bool loads;
  } cases[] = {
      {"members in a folder 885 bytes deep", 885, false, 33, true},
      {"members and textures in a folder 885 bytes deep", 885, true, 30, true},
      {"members in a folder 885 bytes deep, past the budget", 885, false, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string folder = std::to_string(c.depth);
    while (folder.size() + 1 < size_t(c.depth))
      folder += "/" + std::string(std::min<size_t>(220, size_t(c.depth) - folder.size() - 2), 'd');
    folder += "/";
    ASSERT_EQ(folder.size(), size_t(c.depth));
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    for (int k = 1; k <= 4096; ++k) WriteFile(folder + name(k), k <= c.wheels ? wheel : triangle);
    WriteFile(folder + "objects.lst", NumberedList(4096, name, c.withTextures));
    const Read read = ReadIntoEmptySlot((folder + "objects.lst").c_str());
    if (c.loads) {
      EXPECT_EQ(read.result, 1) << read.output.substr(0, 400);
      EXPECT_EQ(COUNTFACES(2), 384.0 * c.wheels + (4096 - c.wheels));
    } else {
      EXPECT_EQ(read.result, 0);
    }
    EXPECT_LE(read.growth, kReadMostBytes);
  }
}

// A read past its budget is refused before it takes the memory: given a
// budget with little room left, the read of a list of a texture and 300
// members over a large archive takes no more of the heap than that room and
// a little, whether the room holds it (the last) or not.
TEST_F(EngineMemory, AReadPastItsBudgetFailsBeforeItTakesTheMemory) {
  std::vector<std::pair<std::string, std::string>> models = {{"t.png", NoisePng(8)}};
  std::vector<std::string> members;
  const std::string model = TorusText(3, 3, 1);
  for (int k = 0; k < 300; ++k) {
    members.push_back(GeneratedName(k, 200) + ".vmo");
    models.push_back({members.back(), model});
  }
  WriteLargeArchive("big.ram", 34000, models);
  WriteFile("objects.lst", MemberList(members) + "[textures]\ncount=1\n1=t.png\n");
  Crate crate;
  crate.Assign("big.ram");
  Crate* const saved = firstCrate;
  firstCrate = &crate;
  for (const uint64_t room : {uint64_t{0}, uint64_t{64} << 10, uint64_t{256} << 10, uint64_t{8} << 20}) {
    SCOPED_TRACE(room);
    ObjectSlot& slot = *engine->Slot(2);
    slot.Release();
    // At the most a budget holds, so the list's own bytes leave the room as
    // it is.
    ReadBudget budget;
    budget.AddFile(kReadMostBytes);
    budget.Take(kReadMostBytes - room);
    bool refused = false;
    heap::PeakScope peak;
    CaptureOutput([&] {
      try {
        LoadObjectList("objects.lst", slot, 0, budget);
      } catch (const ReadBudget::Exceeded&) {
        refused = true;
      }
    });
    EXPECT_LE(peak.Growth(), room + (16 << 10));
    EXPECT_EQ(refused, room < (uint64_t{8} << 20));
    if (!refused) {
      EXPECT_EQ(slot.meshes.count, 300);
      EXPECT_EQ(COUNTFACES(2), 300 * 18.0);
    }
    slot.Release();
  }
  firstCrate = saved;
  crate.Reset();
}

// What a list's read holds of the heap is never more than it has charged
// its budget, at any open of a file on its way: its names, the walk's index
// of them, what it has seen of each file and archive entry, and each
// member's record. Members from an archive, each named twice (the second a
// copy), with a texture from it: 600 that load, and 1,500 that fail to,
// whose records are then most of what the read holds.
TEST_F(EngineMemory, AListsReadHoldsNoMoreThanItHasCharged) {
  struct Case {
    const char* label;
    std::string member;
    int members;
    double faces;  // of each member
  } cases[] = {
      {"members that load", TorusText(3, 3, 1), 600, 18},
      {"members that fail to load", "VMOA 1 0 1 x", 1500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::pair<std::string, std::string>> entries = {{"t.png", NoisePng(8)}};
    std::vector<std::string> members;
    for (int k = 0; k < c.members; ++k) {
      members.push_back(GeneratedName(k, 240) + ".vmo");
      entries.push_back({members.back(), c.member});
    }
    for (int k = 0; k < c.members; ++k) members.push_back(members[size_t(k)]);
    WriteArchive("pack.ram", entries);
    WriteFile("objects.lst", MemberList(members) + "[textures]\ncount=1\n1=t.png\n");
    Crate crate;
    crate.Assign("pack.ram");
    Crate* const saved = firstCrate;
    firstCrate = &crate;
    ObjectSlot& slot = *engine->Slot(2);
    slot.Release();
    ReadBudget budget;
    const size_t base = heap::LiveBytes();
    int64_t most = INT64_MIN;  // the heap held past what is charged
    int opens = 0;
    afterOpen = [&](const char*) {
      ++opens;
      most = std::max(most, int64_t(heap::LiveBytes() - base) - int64_t(budget.Taken()));
    };
    CaptureOutput([&] { LoadObjectList("objects.lst", slot, 0, budget); });
    afterOpen = nullptr;
    EXPECT_GT(opens, c.members);
    // A little before the first charge: the empty store the list is read
    // into.
    EXPECT_LE(most, 4 << 10);
    EXPECT_EQ(COUNTFACES(2), 2 * c.members * c.faces);
    slot.Release();
    firstCrate = saved;
    crate.Reset();
  }
}

// Each member name is peeked at once, however often it is given, when the
// first texture from the archive asks which members it extracts: a name
// found only in the archive costs one read of its folder for that, and one
// for its lookup.
TEST_F(EngineMemory, EachMemberNameIsPeekedAtOnce) {
  ASSERT_EQ(mkdir("pics", 0755), 0);
  for (int i = 0; i < 20; ++i) WriteFile("pics/other" + std::to_string(i) + ".png", "x");
  WriteArchive("pack.ram", {{"t.png", NoisePng(8)}, {"m.vmo", TorusText(4, 4, 1)}});
  Crate crate;
  crate.Assign("pack.ram");
  WriteFile("objects.lst", MemberList({"pics/m.vmo", "pics/m.vmo", "pics/m.vmo", "pics/m.vmo"}) +
                               "[textures]\ncount=1\n1=t.png\n");
  const int before = picsRead;
  const ListIo io = ReadListWith(&crate, "objects.lst");
  EXPECT_EQ(io.result, 1);
  EXPECT_EQ(picsRead - before, 2);
  EXPECT_EQ(COUNTFACES(2), 4 * 32.0);
  crate.Reset();
}

// A list is read from the file that was measured: a larger list put under
// its name after the measure is not what the store reads.
TEST_F(EngineMemory, AListIsReadFromTheFileMeasured) {
  Build(1, {{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 3}, {1, 1, 0, 4}});
  WRITEOBJECTFILE(RuntimeString("quad.vmo"), 1);
  const std::string small = MemberList({"quad.vmo"});
  WriteFile("list.lst", small);
  // 300,000 entries, which take the store some 25 MB.
  std::string big = MemberList({"quad.vmo", "quad.vmo"});
  for (int i = 0; i < 300000; ++i) big += "k" + std::to_string(i) + "=v\n";
  WriteFile("big.lst", big);
  // The program's first open of the name tells a list from a model, its
  // second measures the list: the larger one takes the name right after.
  int opens = 0;
  afterOpen = [&](const char* path) { opens += strcmp(path, "list.lst") == 0; };
  fclose(fopen_case("list.lst", "rb"));
  const int opensEach = opens;
  opens = 0;
  afterOpen = [&](const char* path) {
    if (strcmp(path, "list.lst") == 0 && ++opens == 2 * opensEach) rename("big.lst", "list.lst");
  };
  const Read read = ReadIntoEmptySlot("list.lst");
  afterOpen = nullptr;
  ASSERT_GE(opens, 2 * opensEach);
  EXPECT_EQ(read.result, 1);
  EXPECT_EQ(engine->Slot(2)->meshes.count, 1);
  EXPECT_LE(read.growth,
            kReadBytesPerFileByte * (small.size() + ReadFile("quad.vmo").size()) + kReadFixedBytes);
}

// A list too large for any budget is refused before it is read, however
// large: a sparse one of 20 GiB reads nothing. The bound is about 1,020 KiB,
// comments included: one of 1,010 KiB of comments loads.
TEST_F(EngineMemory, AListTooLargeIsRefusedBeforeItIsRead) {
  Build(1, {{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 3}, {1, 1, 0, 4}});
  WRITEOBJECTFILE(RuntimeString("quad.vmo"), 1);
  std::string commented = MemberList({"quad.vmo"});
  while (commented.size() < (1010u << 10)) commented += "; " + std::string(97, 'c') + "\n";
  WriteFile("commented.lst", commented);
  EXPECT_EQ(ReadIntoEmptySlot("commented.lst").result, 1);
  EXPECT_EQ(COUNTFACES(2), 2.0);
  for (uint64_t bytes : {uint64_t{1030} << 10, uint64_t{256} << 20, uint64_t{20} << 30}) {
    SCOPED_TRACE(bytes);
    WriteFile("big.lst", ";VMW\n[objects]\ncount=1\n1=big.lst\n");
    ASSERT_EQ(truncate("big.lst", static_cast<off_t>(bytes)), 0);
    const uint64_t before = BytesReadSoFar();
    int32_t result = -1;
    const std::string output = CaptureOutput([&] { result = engine->LoadObject("big.lst", 2); });
    ASSERT_LT(BytesReadSoFar() - before, uint64_t{1} << 20);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(output, "# malloc error\nbig.lst\n");
    EXPECT_EQ(engine->Slot(2)->valid, 0);
    remove("big.lst");
  }
}

// A thousand rebuilds of one object cost no more memory than the first, and
// finishing an object records its display list once.
TEST_F(EngineMemory, RebuildsKeepTheMemoryFlat) {
  const std::vector<Corner> strip = {{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 3}, {1, 1, 0, 4}, {2, 0, 0, 5}};
  for (int i = 0; i < 10; ++i) Build(1, strip);
  const size_t settled = heap::LiveBytes();
  for (int i = 0; i < 1000; ++i) Build(1, strip);
  EXPECT_EQ(heap::LiveBytes(), settled);

  // The build's vertex records: 12 floats for each of the 9 draw vertices,
  // and one record to spare.
  const size_t records = sizeof(float) * 12 * (9 + 1);
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    SETNORMALMODE(mode);
    const uint64_t before = heap::AllocationsOfSize(records);
    Build(1, strip);
    EXPECT_EQ(heap::AllocationsOfSize(records) - before, 1u);
  }
}

// Reading an object-list file into a slot again and again, and a mesh whose
// frame count grows and shrinks in turn, cost no more memory than the first
// time: the lists dropped are handed back and used again.
TEST_F(EngineMemory, ReadsAndShrinkingFramesKeepTheMemoryFlat) {
  Build(1, {{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 3}, {1, 1, 0, 4}});
  WRITEOBJECTFILE(RuntimeString("quad.vmo"), 1);
  WriteFourFrames("four.vmo");
  WriteFile("pair.lst", ";VMW\n[objects]\ncount=2\n1=quad.vmo\n2=four.vmo\n");

  struct Case {
    const char* what;
    std::function<void()> round;
  } cases[] = {
      {"an object list read again", [&] { READOBJECTFILE(RuntimeString("pair.lst"), 2); }},
      {"four frames, then one",
       [&] {
         READOBJECTFILE(RuntimeString("four.vmo"), 3);
         Build(3, {{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 3}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 10; ++i) c.round();
    const size_t settled = heap::LiveBytes();
    const int32_t lists = renderState.displayLists.count;
    for (int i = 0; i < 50; ++i) c.round();
    EXPECT_EQ(heap::LiveBytes(), settled);
    EXPECT_EQ(renderState.displayLists.count, lists);
  }
}

}  // namespace
