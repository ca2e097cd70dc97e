// libFuzzer target: arbitrary bytes as a 3D object file, binary or text (the
// first four bytes decide, as for the engine). A loaded mesh must keep every
// index inside its tables, decode, take normals, and come back unchanged
// through the binary form; a refused one must be empty.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine3d/MeshObject.h"
#include "engine3d/NormalTable.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = FuzzWorkFolder("MESH_FUZZ_DIR") + "/input.vmo";
  const std::string saved = FuzzWorkFolder("MESH_FUZZ_DIR") + "/saved.vmo";
  WriteFuzzInput(input, data, size);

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
