// libFuzzer target: arbitrary bytes as a 3D object file, binary or text (the
// first four bytes decide, as for the engine). A loaded mesh must keep every
// index inside its tables, decode, take normals, and come back unchanged
// through the binary form; a refused one must be empty. The engine then
// reads the file into an object, builds and draws it and asks the collision
// queries; the heap that reading and building take (operator new counted)
// must stay within a bound in proportion to the file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine3d/MeshObject.h"
#include "engine3d/NormalTable.h"
#include "engine3d/Rainbows3D.h"
#include "render/RenderState.h"
#include "tests/AllocationCounter.h"
#include "tools/fuzz/FuzzWork.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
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

// A text file may convert 2 entries per byte plus 4096 whatever its size, and
// each entry costs a few KB once built: so this many bytes per byte of the
// file, plus a constant for those 4096 entries, every mesh's tables and the
// slot's mesh array (a 202-byte text took 18 MB). Before the caps, loads took
// hundreds of MB for a few KB.
constexpr size_t kBytesPerFileByte = 16384;
constexpr size_t kFixedBytes = size_t{32} << 20;

// The engine's way: read into object 1, build, draw every frame into a small
// target and ask every query of frame 0.
void ReadBuildAndDraw(const std::string& path, size_t size) {
  static uint16_t colour[320 * 240], depth[320 * 240];
  static Rainbows3D* engine = [] {
    SetRenderTarget(colour, depth, 320);
    return new Rainbows3D(nullptr);
  }();
  size_t growth;
  {
    allocation_counter::PeakScope peak;
    engine->LoadObject(path.c_str(), 1);
    growth = peak.Growth();
  }
  if (growth > kBytesPerFileByte * size + kFixedBytes) {
    fprintf(stderr, "reading %zu bytes took %zu bytes of heap\n", size, growth);
    abort();
  }
  ObjectSlot& slot = *engine->Slot(1);
  if (slot.valid) Check(slot.meshes.count == 1 && slot.meshes.data[0].frames.count > 0);
  else Check(slot.meshes.data == nullptr);
  engine->SetPerspective(1, 100, 60);
  engine->LookAt(0, 0, 5, 0, 0, 0);
  const int32_t frames = slot.meshes.count > 0 ? slot.meshes.data[0].frames.count : 0;
  for (int32_t f = 0; f < frames && f < 8; ++f) engine->DrawObject(1, f, f, 0, false);
  const float k[3] = {0, 0, 0}, a0[3] = {1, 0, 0}, a1[3] = {0, 0, 1}, a2[3] = {0, 1, 0};
  engine->TestObjectBox(1, 0, k, a0, a1, a2);
  engine->TestObjectSphere(1, 0, 1, 0, 0, 0);
  engine->CastRayObject(1, 0, 0, 0, 5, 0, 0, -1);
  engine->TestObjectRay(1, 0, 0, 0, 5, 0, 0, -1, 30);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = FuzzWorkFolder("MESH_FUZZ_DIR") + "/input.vmo";
  const std::string saved = FuzzWorkFolder("MESH_FUZZ_DIR") + "/saved.vmo";
  WriteFuzzInput(input, data, size);

  ReadBuildAndDraw(input, size);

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
  mesh.ComputeNormals(true, (size & 1) != 0, (size & 2) != 0);
  if (wasText && mesh.frames.count > 0 && mesh.frames.data[0].packed.count > 0) Check(mesh.normalsValid == 1);
  CheckLoaded(mesh);
  return 0;
}
