// The build of a mesh object: its packed frames expanded into separate
// triangles, one display list recorded per frame, and the lists handed back
// when the mesh lets them go.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/MarkerWalk.h"
#include "engine3d/Rainbows3D.h"
#include "render/DisplayList.h"
#include "render/RenderState.h"

void MeshObjectX::HandBackLists(int32_t keep) {
  for (int32_t f = keep; f < displayLists.count; ++f) DeleteDisplayList(displayLists.data[f]);
  if (displayLists.count > keep) displayLists.count = keep;
}

namespace {

// The number of draw vertices Build makes of a frame: three for every
// triangle its markers and vertices complete.
int32_t DrawVertexCount(const MeshFrame& frame, const GrowArray<uint32_t>& colours) {
  int32_t count = 0;
  WalkTriangles(frame, colours, PlainStripWord::kVertex,
                [&](int32_t, int32_t, int32_t, bool) { count += 3; });
  return count;
}

// The frame's triangles as separate draw vertices, in room for exactly them
// (a rebuild of the same size reuses it: a frame costs what it draws). The
// second, fourth, ... triangle of a strip swaps its first two corners so
// that every triangle turns the same way.
void ExpandFrame(const MeshObject& mesh, MeshFrame& frame) {
  frame.drawVertices.count = 0;
  const int32_t drawCount = DrawVertexCount(frame, mesh.colours);
  if (drawCount > 0) frame.drawVertices.ReserveExact(drawCount);
  MeshVertex corner;
  WalkTriangles(frame, mesh.colours, PlainStripWord::kVertex, [&](int32_t a, int32_t b, int32_t c, bool odd) {
    for (const int32_t k : {odd ? b : a, odd ? a : b, c}) {
      mesh.DecodeVertex(frame, k, &corner);
      frame.drawVertices.Append(corner);
    }
  });
}

// Some colour entry is a real colour other than white.
int32_t AnyRealColour(const GrowArray<uint32_t>& colours) {
  for (int32_t i = 0; i < colours.count; ++i)
    if (colours.data[i] != 0x00FFFFFFu && colours.data[i] <= kLastColourWord) return 1;
  return 0;
}

// Every frame keeps the list it already has (one the renderer still holds);
// frames without one take a list the renderer was handed back, or a new
// one; the lists of frames the mesh no longer has go back. Rebuilding costs
// the renderer no memory.
void AssignDisplayLists(MeshObjectX& mesh) {
  mesh.HandBackLists(mesh.frames.count);
  GrowArray<int32_t>& lists = mesh.displayLists;
  if (mesh.frames.count >= lists.capacity) lists.Reserve(mesh.frames.count);
  for (int32_t f = 0; f < mesh.frames.count; ++f) {
    if (f < lists.count && lists.data[f] >= 0 && lists.data[f] < renderState.displayLists.count) continue;
    const int32_t list = GenDisplayList();
    if (f < lists.count)
      lists.data[f] = list;
    else
      lists.data[lists.count++] = list;
  }
}

// A mesh vertex in the stream: x, y, z, nx, ny, nz, u, v, r, g, b, a; its
// colours are read only when some vertex of the frame is not white.
constexpr VertexLayout kMeshLayout = VertexLayout().WithZ().WithNormals().WithTexCoords().WithColourSlot();
constexpr int32_t kMeshFloats = kMeshLayout.Floats();
static_assert(kMeshFloats == 12 && kMeshLayout.TexCoordAt() == 6, "the record below");

// Records every frame's draw vertices into its list as one submission of
// separate triangles, through a buffer of kMeshFloats per vertex sized for
// the largest frame.
void RecordDisplayLists(const MeshObject& mesh) {
  int32_t largest = 0;
  for (int32_t f = 0; f < mesh.frames.count; ++f)
    largest = std::max(largest, mesh.frames.data[f].drawVertices.count);
  std::vector<float> buffer(size_t(largest) * kMeshFloats + kMeshFloats);
  for (int32_t f = 0; f < mesh.frames.count; ++f) {
    const GrowArray<MeshVertex>& list = mesh.frames.data[f].drawVertices;
    BeginDisplayList(mesh.displayLists.data[f]);
    bool anyColour = false;
    float* out = buffer.data();
    for (int32_t i = 0; i < list.count; ++i, out += kMeshFloats) {
      const MeshVertex& e = list.data[i];
      const float record[kMeshFloats] = {e.x, e.y, e.z,   e.nx,    e.ny,   e.nz,
                                         e.u, e.v, e.red, e.green, e.blue, 1.0f};
      std::memcpy(out, record, sizeof record);
      if (e.red != 1.0f || e.green != 1.0f || e.blue != 1.0f) anyColour = true;
    }
    SubmitVertexArray(kPrimitiveTriangles, list.count, buffer.data(), kMeshLayout.WithColours(anyColour));
    EndDisplayList();
  }
}

}  // namespace

namespace {

// What the renderer keeps of a list recorded from n vertices of separate
// triangles: the vertices and their indices copied from the submission at
// their count with one to spare, an equal-vertex number per vertex and a
// corner plan entry per triangle, reserved the same way.
uint64_t RecordedListBytes(uint64_t n) {
  if (n == 0) return 0;
  return (n + 1) * (sizeof(FixedVertex) + 2 * sizeof(int32_t)) + (n / 3 + 1) * sizeof(uint16_t);
}
// One list: its record, twice over as the array grows by half, and its
// flag and entry in the lists handed back.
constexpr uint64_t kListBytes = 2 * sizeof(DisplayList) + 2 * (sizeof(int32_t) + sizeof(uint8_t));

}  // namespace

uint64_t MeshObjectX::BuildBytes() const {
  if (frames.count == 0) return 0;
  // A list of n draw vertices holds n + 1 (one to spare), an empty one none.
  auto held = [](int32_t n) { return n > 0 ? uint64_t(n) + 1 : 0; };
  uint64_t bytes = 0;
  int32_t largest = 0;
  bool alike = true;
  for (int32_t f = 0; f < frames.count; ++f) {
    const int32_t count = DrawVertexCount(frames.data[f], colours);
    // Its draw vertices (frame 0's twice: the mesh keeps a copy) and the
    // list recorded of them.
    bytes += (f == 0 ? 2 : 1) * held(count) * sizeof(MeshVertex) + RecordedListBytes(uint64_t(count));
    alike = alike && (f == 0 || count == largest);
    largest = std::max(largest, count);
  }
  // The stream buffer for the largest frame and the submission scratch
  // grown for it: once when every frame is alike, else perhaps also for a
  // smaller one first, whose blocks are held while they move.
  const uint64_t scratch = SubmitScratchGrowthBytes(largest);
  return bytes + (uint64_t(largest) + 1) * kMeshFloats * sizeof(float) + (alike ? 1 : 2) * scratch +
         (uint64_t(frames.count) + 640) * (kListBytes + sizeof(int32_t));
}

uint64_t MeshObjectX::RecordedBytes() const {
  uint64_t bytes = 0;
  for (int32_t f = 0; f < displayLists.count; ++f) {
    const int32_t index = displayLists.data[f];
    if (index < 0 || index >= renderState.displayLists.count) continue;
    const DisplayList& list = renderState.displayLists.data[index];
    bytes += kListBytes + uint64_t(list.vertices.capacity) * sizeof(FixedVertex) +
             uint64_t(list.indices.capacity + list.sameVertex.capacity) * sizeof(int32_t) +
             uint64_t(list.cornerPlan.capacity) * sizeof(uint16_t);
  }
  return bytes;
}

void MeshObjectX::Build() {
  if (frames.count == 0) return;
  for (int32_t f = 0; f < frames.count; ++f) ExpandFrame(*this, frames.data[f]);

  const GrowArray<MeshVertex>& first = frames.data[0].drawVertices;
  frame0Vertices.count = 0;
  if (first.count > 0) frame0Vertices.ReserveExact(first.count);
  for (int32_t i = 0; i < first.count; ++i) frame0Vertices.Append(first.data[i]);

  coloured = AnyRealColour(colours);
  AssignDisplayLists(*this);
  RecordDisplayLists(*this);
}

void MeshObjectX::UpdateBounds() {
  for (int32_t f = 0; f < frames.count; ++f) {
    MeshFrame& frame = frames.data[f];
    const GrowArray<MeshVertex>& list = frame.drawVertices;
    float centre[3] = {0, 0, 0};
    float radius = 0.0f;
    if (list.count > 0) {
      for (int32_t i = 0; i < list.count; ++i) {
        centre[0] += list.data[i].x;
        centre[1] += list.data[i].y;
        centre[2] += list.data[i].z;
      }
      const float inverse = 1.0f / float(list.count);
      for (float& c : centre) c *= inverse;
      for (int32_t i = 0; i < list.count; ++i) {
        const float dx = centre[0] - list.data[i].x, dy = centre[1] - list.data[i].y,
                    dz = centre[2] - list.data[i].z;
        const float squared = dx * dx + dy * dy + dz * dz;
        const float distance = double(squared) > 1e-7 ? std::sqrt(squared) : 0.0f;
        if (distance > radius) radius = distance;
      }
    }
    std::memcpy(frame.centre, centre, sizeof centre);
    frame.radius = radius;
  }
}
