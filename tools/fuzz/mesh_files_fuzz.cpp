// libFuzzer target: arbitrary bytes as a 3D object file, binary or text, or
// an object list (the first four bytes decide, as for the engine). A loaded
// mesh must keep every index inside its tables, decode, take normals, and come
// back unchanged through the binary form; a refused one must be empty. The
// engine reads the file into an object, builds and draws it and asks the
// collision queries, then reads an object list whose members and textures
// are this input and the last few, under several spellings, and an entry of
// the archive named through folders that are not there. The heap each read
// takes, every block of the process counted (the C library's, libpng's and
// the archive's too), must stay within the read budget of the bytes it read,
// and the bytes it writes (the archive's temporary files) within one
// extraction of each entry.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/MeshObject.h"
#include "engine3d/NormalTable.h"
#include "engine3d/Rainbows3D.h"
#include "engine3d/ReadBudget.h"
#include "files/Crate.h"
#include "render/RenderState.h"
#include "runtime/RuntimeGlobals.h"
#include "tests/ProcessHeap.h"
#include "tools/CratePack.h"
#include "tools/fuzz/FuzzWork.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

// The archive's one entry, found by its base name wherever a list places it:
// a text model of a few hundred triangles, padded to kEntryBytes.
constexpr const char* kEntryName = "c.vmo";
constexpr size_t kEntryBytes = 48 << 10;
// Writes a read may make besides extractions: the lines the loaders print.
constexpr uint64_t kWrittenFixedBytes = 32 << 10;

// Makes the archive in folder and puts it in the first slot.
void OpenArchive(const std::string& folder) {
  std::string model = "VMOA 1 0 1 200 180 40 64";
  for (int i = 0; i < 64; ++i) model += " " + std::to_string(i % 3);
  model += " 1 3 0 0 0 1 0 0 0 1 0";
  model.resize(kEntryBytes, ' ');
  std::vector<uint8_t> archive;
  std::string error;
  Check(BuildCrateArchive({{kEntryName, std::vector<uint8_t>(model.begin(), model.end())}}, false, archive,
                          error));
  const std::string path = folder + "/resources.crate";
  WriteFuzzInput(path, archive.data(), archive.size());
  static Crate slot;
  slot.Assign(path.c_str());
  firstCrate = &slot;
}

// Bytes this process has written so far, to files and streams alike.
uint64_t BytesWritten() {
  FILE* f = fopen("/proc/self/io", "r");
  if (!f) return 0;
  char line[128];
  unsigned long long written = 0;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "wchar: %llu", &written) == 1) break;
  fclose(f);
  return written;
}

template <typename T>
bool SameList(const GrowArray<T>& a, const GrowArray<T>& b) {
  return a.count == b.count && (a.count == 0 || memcmp(a.data, b.data, sizeof(T) * a.count) == 0);
}

void CheckLoaded(const MeshObject& mesh) {
  Check(mesh.texU.count == mesh.texV.count);
  Check(mesh.colours.count <= 256 || mesh.normalsValid == 1);  // only the binary form holds more
  for (int32_t f = 0; f < mesh.frames.count; ++f) {
    const MeshFrame& frame = mesh.frames.data[f];
    Check(frame.packed.count == mesh.frames.data[0].packed.count);
    Check(frame.packed.count <= mesh.texU.count);
    Check(frame.vertices.count == 0);
    MeshVertex v;
    for (int32_t k = 0; k < frame.packed.count; ++k) {
      const PackedVertex& p = frame.packed.data[k];
      Check(p.colourIndex < mesh.colours.count && p.normalIndex < kNormalCount);
      if (IsMarkerWord(mesh.colours.data[p.colourIndex]) && mesh.normalsValid == 0)
        Check(p.x == 0 && p.y == 0 && p.z == 0 && p.normalIndex == 0);
      mesh.DecodeVertex(frame, k, &v);
    }
  }
}

bool SameMesh(const MeshObject& a, const MeshObject& b) {
  if (a.frames.count != b.frames.count || !SameList(a.colours, b.colours) || !SameList(a.texU, b.texU) ||
      !SameList(a.texV, b.texV))
    return false;
  for (int32_t f = 0; f < a.frames.count; ++f) {
    const MeshFrame &x = a.frames.data[f], &y = b.frames.data[f];
    if (!SameList(x.packed, y.packed) || memcmp(x.offset, y.offset, sizeof x.offset) != 0 ||
        memcmp(x.scale, y.scale, sizeof x.scale) != 0)
      return false;
  }
  return true;
}

// The engine's way: read into object 1, build, draw every frame into a small
// target and ask every query of frame 0. bytesRead is what the read reads
// (a list's members included), 0 when not known: then only the total holds.
void ReadBuildAndDraw(const std::string& path, uint64_t bytesRead) {
  static uint16_t colour[320 * 240], depth[320 * 240];
  static Rainbows3D* engine = [] {
    SetRenderTarget(colour, depth, 320);
    return new Rainbows3D(nullptr);
  }();
  size_t growth;
  const uint64_t writtenBefore = BytesWritten();
  {
    process_heap::PeakScope peak;
    engine->LoadObject(path.c_str(), 1);
    growth = peak.Growth();
  }
  CheckSpent("bytes written by a read", BytesWritten() - writtenBefore, kEntryBytes + kWrittenFixedBytes);
  const uint64_t perByte =
      bytesRead > 0 ? kReadBytesPerFileByte * bytesRead + kReadFixedBytes : kReadMostBytes;
  char what[64];
  snprintf(what, sizeof what, "heap of a read of %llu bytes", static_cast<unsigned long long>(bytesRead));
  CheckSpent(what, growth, perByte < kReadMostBytes ? perByte : kReadMostBytes);
  ObjectSlot& slot = *engine->Slot(1);
  if (!slot.valid)
    Check(slot.meshes.data == nullptr);
  else if (!slot.multiMesh)
    Check(slot.meshes.count == 1 && slot.meshes.data[0].frames.count > 0);
  engine->SetPerspective(1, 100, 60);
  engine->LookAt(0, 0, 5, 0, 0, 0);
  for (int32_t m = 0; m < slot.meshes.count && m < 4; ++m) {
    const int32_t frames = slot.meshes.data[m].frames.count;
    for (int32_t f = 0; f < frames && f < 8; ++f) engine->DrawObject(1, f, f, 0, false);
  }
  const float k[3] = {0, 0, 0}, a0[3] = {1, 0, 0}, a1[3] = {0, 0, 1}, a2[3] = {0, 1, 0};
  engine->TestObjectBox(1, 0, k, a0, a1, a2);
  engine->TestObjectSphere(1, 0, 1, 0, 0, 0);
  engine->CastRayObject(1, 0, 0, 0, 5, 0, 0, -1);
  engine->TestObjectRay(1, 0, 0, 0, 5, 0, 0, -1, 30);
}

uint64_t SizeOf(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  fseek(f, 0, SEEK_END);
  const long size = ftell(f);
  fclose(f);
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// The last few inputs, kept as files for the lists to name.
constexpr int kKeptInputs = 4;

// A spelling of a kept input's name that finds the same file: as it is, or
// behind "./" or ".//".
std::string Spelling(int kept, uint8_t choice) {
  static const char* const kPrefixes[] = {"", "./", ".//"};
  return kPrefixes[choice % 3] + ("m" + std::to_string(kept) + ".vmo");
}

// A list of 1 to 16 members and as many textures, taken in turn from the
// kept inputs (the one just written first) under the spellings the input's
// bytes choose, or the archive's entry behind a folder of its own; the same
// file may be named many times, as a hostile list would. Returns the bytes
// the read will read.
uint64_t WriteMemberList(const std::string& folder, const uint8_t* data, size_t size, int latest) {
  const int members = 1 + (size > 0 ? data[size - 1] % 16 : 0);
  std::string objects, textures;
  uint64_t bytes = 0;
  for (int i = 0; i < members; ++i) {
    const uint8_t choice = size > 0 ? data[i % size] : 0;
    const int kept = (latest + kKeptInputs - i % kKeptInputs) % kKeptInputs;
    std::string name = Spelling(kept, choice);
    uint64_t memberBytes = SizeOf(folder + "/" + name);
    if (choice % 4 == 3) {
      name = std::to_string(i) + "/" + kEntryName;
      memberBytes = kEntryBytes;
    }
    objects += std::to_string(i + 1) + "=" + name + "\n";
    textures += std::to_string(i + 1) + "=" + Spelling(kept, choice >> 2) + "\n";
    bytes += memberBytes;
  }
  const std::string count = "count=" + std::to_string(members) + "\n";
  const std::string text = ";VMW\n[textures]\n" + count + textures + "[objects]\n" + count + objects;
  WriteFuzzInput(folder + "/list.lst", text.data(), text.size());
  return bytes + text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool archiveOpen = (OpenArchive(FuzzWorkFolder("MESH_FUZZ_DIR")), true);
  (void)archiveOpen;
  const std::string input = FuzzWorkFolder("MESH_FUZZ_DIR") + "/input.vmo";
  const std::string saved = FuzzWorkFolder("MESH_FUZZ_DIR") + "/saved.vmo";
  WriteFuzzInput(input, data, size);

  // A list given as the input may name any file of the folder, as often as
  // it likes: only the total is known to hold.
  const bool isList = size >= 4 && memcmp(data, ";VMW", 4) == 0;
  ReadBuildAndDraw(input, isList ? 0 : size);

  static int runs = 0;
  const int latest = runs++ % kKeptInputs;
  const std::string& folder = FuzzWorkFolder("MESH_FUZZ_DIR");
  WriteFuzzInput(folder + "/m" + std::to_string(latest) + ".vmo", data, size);
  const uint64_t listed = WriteMemberList(folder, data, size, latest);
  ReadBuildAndDraw(folder + "/list.lst", listed);

  MeshObject mesh;
  if (mesh.Load(input.c_str(), false) != 1) {
    Check(mesh.frames.count == 0 && mesh.colours.count == 0 && mesh.texU.count == 0 &&
          mesh.normalsValid == 0);
    return 0;
  }
  CheckLoaded(mesh);

  // Through the binary form and back, unchanged.
  Check(mesh.SaveBinary(saved.c_str()) == 1);
  MeshObject again;
  Check(again.Load(saved.c_str(), true) == 1);
  Check(SameMesh(mesh, again));
  for (int32_t fr = 0; fr < again.frames.count; ++fr)
    Check(again.frames.data[fr].vertices.count == again.frames.data[fr].packed.count);

  // Normals and tangents from the triangles, in the mode the size picks.
  const bool wasText = mesh.normalsValid == 0;
  uint32_t jobs = kFaceNormals;
  if (size & 1) jobs |= kMergeByPosition;
  if (size & 2) jobs |= kTangents;
  mesh.ComputeNormals(jobs);
  if (wasText && mesh.frames.count > 0 && mesh.frames.data[0].packed.count > 0) Check(mesh.normalsValid == 1);
  CheckLoaded(mesh);
  return 0;
}
