/*
 * Holds the mesh's storage work: colour words turned into red, green and blue, packed entries
 * decoded back to floats, and deep copies, clearing and byte counts of frames and tables. Every
 * list copy goes through CopyList, which reserves exactly the source's count, so copied lists hold
 * no spare room. AppendFrame and operator= build on MeshFrame::Assign. Clear(false) only zeroes
 * counts and keeps all storage, which later appends reuse, while Clear(true) releases it.
 * DecodeVertex reads the frame's offset and scale together with the mesh-wide texU, texV and
 * colours tables, which are indexed by entry number and colour index.
 */
#include "engine3d/MeshObject.h"

#include <cmath>

#include "engine3d/NormalTable.h"

// The channels are the low three bytes of 0x00BBGGRR. For example, 0x000080FF gives red 1.0, green
// 128/255 ≈ 0.502 and blue 0.
void ColourWordToRgb(uint32_t word, float* red, float* green, float* blue) {
  if (word > kLastColourWord) {
    *red = *green = *blue = 1.0f;
    return;
  }
  *red = static_cast<float>(word & 0xFF) / 255.0f;
  *green = static_cast<float>((word >> 8) & 0xFF) / 255.0f;
  *blue = static_cast<float>((word >> 16) & 0xFF) / 255.0f;
}

void MeshFrame::Release() {
  drawVertices.Clear();
  vertices.Clear();
  packed.Clear();
}

namespace {

// Room for exactly the source's entries, none for an empty source: a copied
// frame holds no spare capacity, so a file's frames cost what they hold.
template <typename T>
void CopyList(GrowArray<T>& to, const GrowArray<T>& from) {
  to.count = 0;
  if (from.count > 0) to.ReserveExact(from.count);
  for (int32_t i = 0; i < from.count; ++i) to.data[i] = from.data[i];
  to.count = from.count;
}

}  // namespace

void MeshFrame::Assign(const MeshFrame& source) {
  if (this == &source) return;
  CopyList(vertices, source.vertices);
  CopyList(packed, source.packed);
  CopyList(drawVertices, source.drawVertices);
  for (int axis = 0; axis < 3; ++axis) {
    offset[axis] = source.offset[axis];
    scale[axis] = source.scale[axis];
  }
}

bool DecodesFinite(const MeshFrame& frame) {
  // Decoding is linear in the byte: its two ends bound every coordinate.
  for (int axis = 0; axis < 3; ++axis) {
    const float low = (0.0f - frame.offset[axis]) * frame.scale[axis];
    const float high = (255.0f - frame.offset[axis]) * frame.scale[axis];
    // An infinite scale, or an offset or scale whose product overflows, fails here. For example,
    // offset 0 and scale 1e38 make high 2.55e40, which is infinite as a float.
    if (!std::isfinite(frame.scale[axis]) || !std::isfinite(low) || !std::isfinite(high)) return false;
  }
  return true;
}

MeshObject::MeshObject(const MeshObject& other) { *this = other; }

void MeshObject::AssignLoaded(const MeshObject& source) {
  if (this == &source) return;
  // Only the packed entries, offsets, scales and tables are copied. Vertices, draw vertices,
  // bounds, frame0Vertices and displayLists stay empty, which matches what LoadedBytes counts.
  Clear(true);
  frames.ReserveExact(source.frames.count);
  for (int32_t f = 0; f < source.frames.count; ++f) {
    const MeshFrame& from = source.frames.data[f];
    // ReserveExact above made room for every source frame, so the count can be raised before the
    // slot is written.
    MeshFrame& frame = frames.data[frames.count++];
    CopyList(frame.packed, from.packed);
    for (int axis = 0; axis < 3; ++axis) {
      frame.offset[axis] = from.offset[axis];
      frame.scale[axis] = from.scale[axis];
    }
  }
  CopyList(texU, source.texU);
  CopyList(texV, source.texV);
  CopyList(colours, source.colours);
  normalsValid = source.normalsValid;
}

MeshObject& MeshObject::operator=(const MeshObject& other) {
  if (this == &other) return *this;
  // Storage is kept rather than freed, so AppendFrame can reuse the lists of frames that lie
  // beyond the count.
  Clear(false);
  for (int32_t f = 0; f < other.frames.count; ++f) AppendFrame(other.frames.data[f]);
  CopyList(frame0Vertices, other.frame0Vertices);
  CopyList(texU, other.texU);
  CopyList(texV, other.texV);
  CopyList(colours, other.colours);
  CopyList(displayLists, other.displayLists);
  normalsValid = other.normalsValid;
  return *this;
}

MeshObject::~MeshObject() {
  Clear(true);
  displayLists.Clear();
  colours.Clear();
  texV.Clear();
  texU.Clear();
  frame0Vertices.Clear();
  frames.Clear();
}

void MeshObject::Clear(bool freeMemory) {
  if (freeMemory) {
    texU.Clear();
    texV.Clear();
    colours.Clear();
    frame0Vertices.Clear();
  } else {
    texU.count = texV.count = colours.count = frame0Vertices.count = 0;
  }
  // Frames beyond the count keep their storage too, so Clear(false) reaches
  // every frame the storage holds.
  if (frames.data) {
    if (freeMemory) {
      // Release runs up to the capacity, not the count, because frames past the count may still
      // own lists kept by an earlier Clear(false).
      for (int32_t f = 0; f < frames.capacity; ++f) frames.data[f].Release();
      frames.Clear();
    } else {
      for (int32_t f = 0; f < frames.count; ++f) {
        MeshFrame& frame = frames.data[f];
        frame.packed.count = frame.vertices.count = frame.drawVertices.count = 0;
      }
    }
  }
  normalsValid = 0;
  frames.count = 0;
}

namespace {

template <typename T>
uint64_t StorageBytes(const GrowArray<T>& list) {
  return uint64_t(list.capacity) * sizeof(T);
}

}  // namespace

uint64_t MeshObject::HeldBytes() const {
  uint64_t bytes = StorageBytes(frames) + StorageBytes(frame0Vertices) + StorageBytes(texU) +
                   StorageBytes(texV) + StorageBytes(colours) + StorageBytes(displayLists);
  for (int32_t f = 0; f < frames.capacity; ++f) {
    const MeshFrame& frame = frames.data[f];
    bytes += StorageBytes(frame.packed) + StorageBytes(frame.vertices) + StorageBytes(frame.drawVertices);
  }
  return bytes;
}

uint64_t MeshObject::LoadedBytes() const {
  // A list of n elements copied holds n + 1, an empty one none; the frames
  // array always one to spare.
  auto held = [](int32_t n) { return n > 0 ? uint64_t(n) + 1 : 0; };
  // Example: two frames of 10 packed entries each, texU and texV of 10 and colours of 3 give 3
  // MeshFrames, 22 floats, 4 words and 22 PackedVertex.
  uint64_t bytes = (uint64_t(frames.count) + 1) * sizeof(MeshFrame) +
                   (held(texU.count) + held(texV.count)) * sizeof(float) +
                   held(colours.count) * sizeof(uint32_t);
  for (int32_t f = 0; f < frames.count; ++f)
    bytes += held(frames.data[f].packed.count) * sizeof(PackedVertex);
  return bytes;
}

void MeshObject::AppendFrame(const MeshFrame& frame) {
  // frame may live in this mesh's storage: copy it before a growth moves it.
  if (frames.count + 1 >= frames.capacity) {
    MeshFrame copy;
    copy.Assign(frame);
    frames.Reserve(frames.count + 1);
    frames.data[frames.count].Assign(copy);
  } else {
    frames.data[frames.count].Assign(frame);
  }
  ++frames.count;
}

void MeshObject::DecodeVertex(const MeshFrame& frame, int32_t k, MeshVertex* out) const {
  const PackedVertex& p = frame.packed.data[k];
  const uint8_t bytes[3] = {p.x, p.y, p.z};
  float position[3];
  for (int axis = 0; axis < 3; ++axis)
    position[axis] = (static_cast<float>(bytes[axis]) - frame.offset[axis]) * frame.scale[axis];
  out->x = position[0];
  out->y = position[1];
  out->z = position[2];
  // A normal or tangent index at or past kNormalCount reads entry 0 of NormalTable.
  auto direction = [](uint8_t index) { return NormalTable[index < kNormalCount ? index : 0]; };
  const float* n = direction(p.normalIndex);
  out->nx = n[0];
  out->ny = n[1];
  out->nz = n[2];
  const float* ut = direction(p.uTangentIndex);
  const float* vt = direction(p.vTangentIndex);
  for (int axis = 0; axis < 3; ++axis) {
    out->uTangent[axis] = ut[axis];
    out->vTangent[axis] = vt[axis];
  }
  out->u = k < texU.count ? texU.data[k] : 0.0f;
  // v is negated as it is decoded. A missing texture pair, for an entry past the tables, reads as
  // 0.
  out->v = k < texV.count ? -texV.data[k] : 0.0f;
  out->colour = p.colourIndex < colours.count ? colours.data[p.colourIndex] : 0x00FFFFFFu;
  out->colourIndex = p.colourIndex;
  ColourWordToRgb(out->colour, &out->red, &out->green, &out->blue);
}
