// Packing of input frames (quantised positions, table indices of normals and
// colours, shared texture tables) and normals computed from the triangles.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine3d/MarkerWalk.h"
#include "engine3d/MeshObject.h"
#include "engine3d/NormalTable.h"

namespace {

constexpr int32_t kColourIndexCount = 256;

// The colour table as the packer fills it. Only its first 256 entries can be
// named by a one-byte index: room is kept there for the marker words the
// frames use, and once colours have filled the rest a further colour takes
// the index of the nearest colour already there, so no colour ever reads as
// a marker.
class ColourIndexer {
 public:
  ColourIndexer(GrowArray<uint32_t>& table, const GrowArray<MeshFrame>& frames) : table_(table) {
    for (int32_t f = 0; f < frames.count; ++f) {
      const GrowArray<MeshVertex>& list = frames.data[f].vertices;
      for (int32_t i = 0; i < list.count; ++i) {
        const uint32_t word = list.data[i].colour;
        if (IsMarkerWord(word) && !pending_[word - kLastColourWord - 1] && Find(word) < 0) {
          pending_[word - kLastColourWord - 1] = true;
          ++pendingCount_;
        }
      }
    }
  }

  uint8_t IndexOf(uint32_t word) {
    int32_t at = Find(word);
    if (at < 0) {
      if (IsMarkerWord(word)) {
        pendingCount_ -= pending_[word - kLastColourWord - 1] ? 1 : 0;
        pending_[word - kLastColourWord - 1] = false;
        at = table_.count;
        table_.Append(word);
      } else if (table_.count + pendingCount_ < kColourIndexCount) {
        at = table_.count;
        table_.Append(word);
      } else {
        at = Nearest(word);
      }
    }
    return static_cast<uint8_t>(at);
  }

 private:
  int32_t Named() const { return table_.count < kColourIndexCount ? table_.count : kColourIndexCount; }
  int32_t Find(uint32_t word) const {
    for (int32_t i = 0; i < Named(); ++i)
      if (table_.data[i] == word) return i;
    return -1;
  }
  int32_t Nearest(uint32_t word) const {
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < Named(); ++i) {
      const uint32_t other = table_.data[i];
      if (IsMarkerWord(other)) continue;
      int32_t distance = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int32_t d =
            static_cast<int32_t>((word >> shift) & 0xFF) - static_cast<int32_t>((other >> shift) & 0xFF);
        distance += d * d;
      }
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    return best;
  }

  GrowArray<uint32_t>& table_;
  bool pending_[4] = {false, false, false, false};  // marker words still to be added
  int32_t pendingCount_ = 0;
};

uint8_t QuantiseCoordinate(float coordinate, float scale, float offset) {
  const float q = coordinate / scale + offset;
  if (!(q < 255.0f)) return 255;  // also NaN
  if (!(q > 0.0f)) return 0;
  return static_cast<uint8_t>(static_cast<uint32_t>(q) & 0xFF);
}

}  // namespace

void MeshObject::PackVertices() {
  texU.Clear();
  texV.Clear();
  ColourIndexer colourIndexer(colours, frames);
  for (int32_t f = 0; f < frames.count; ++f) {
    MeshFrame& frame = frames.data[f];
    frame.packed.count = 0;
    // Room for exactly this frame's entries (and frame 0's texture pairs): a
    // frame of a few entries costs no more than it holds (a rebuild of the
    // same size reuses the storage), one of many is not copied as it grows.
    frame.packed.ReserveExact(frame.vertices.count);
    if (f == 0) {
      texU.ReserveExact(frame.vertices.count);
      texV.ReserveExact(frame.vertices.count);
    }
    for (int axis = 0; axis < 3; ++axis) {
      float low = 0.0f, high = 0.0f;
      bool any = false;
      for (int32_t i = 0; i < frame.vertices.count; ++i) {
        const MeshVertex& e = frame.vertices.data[i];
        if (IsMarkerWord(e.colour)) continue;
        const float c = axis == 0 ? e.x : axis == 1 ? e.y : e.z;
        if (!any || c < low) low = c;
        if (!any || c > high) high = c;
        any = true;
      }
      float scale = (high - low) / 255.0f;
      if (scale == 0.0f) scale = 1.0f;
      frame.scale[axis] = scale;
      frame.offset[axis] = -low / scale;
    }
    for (int32_t i = 0; i < frame.vertices.count; ++i) {
      const MeshVertex& e = frame.vertices.data[i];
      PackedVertex p;  // a marker keeps zero position and normal bytes
      p.colourIndex = colourIndexer.IndexOf(e.colour);
      if (!IsMarkerWord(e.colour)) {
        p.normalIndex = NearestNormal(e.nx, e.ny, e.nz);
        p.x = QuantiseCoordinate(e.x, frame.scale[0], frame.offset[0]);
        p.y = QuantiseCoordinate(e.y, frame.scale[1], frame.offset[1]);
        p.z = QuantiseCoordinate(e.z, frame.scale[2], frame.offset[2]);
      }
      if (f == 0) {
        texU.Append(e.u);
        texV.Append(e.v);
      }
      frame.packed.Append(p);
    }
    frame.vertices.count = 0;
  }
  normalsValid = 0;
}

namespace {

struct MergeEntry {
  float normal[3] = {0, 0, 0};
  float uTangent[3] = {0, 0, 0};
  float vTangent[3] = {0, 0, 0};
};

struct WindowSlot {
  float position[3] = {0, 0, 0};
  int32_t merge = -1;
  float u = 0, v = 0;
};

void AddTo(float* sum, const float* value) {
  for (int axis = 0; axis < 3; ++axis) sum[axis] += value[axis];
}

// The directions of growing u and growing v across triangle s0 s1 s2, false
// when its texture coordinates span no area.
bool TriangleTangents(const WindowSlot& s0, const WindowSlot& s1, const WindowSlot& s2, float* uDir,
                      float* vDir) {
  const float du1 = s1.u - s0.u, dv1 = s1.v - s0.v;
  const float du2 = s2.u - s0.u, dv2 = s2.v - s0.v;
  const float det = du1 * dv2 - du2 * dv1;
  if (!(std::fabs(det) > 1e-5f)) return false;
  for (int axis = 0; axis < 3; ++axis) {
    const float e1 = s1.position[axis] - s0.position[axis];
    const float e2 = s2.position[axis] - s0.position[axis];
    uDir[axis] = (e1 * dv2 - e2 * dv1) / det;
    vDir[axis] = (e2 * du1 - e1 * du2) / det;
  }
  return true;
}

}  // namespace

void MeshObject::ComputeNormals(uint32_t jobs) {
  if (frames.count == 0 || frames.data[0].packed.count == 0) return;
  const PackedVertex& first = frames.data[0].packed.data[0];
  const bool computeNormals = (jobs & kFaceNormals) && normalsValid == 0;
  const bool computeTangents = (jobs & kTangents) && first.uTangentIndex == 0 && first.vTangentIndex == 0;
  const bool mergeByPosition = (jobs & kMergeByPosition) != 0;
  if (!computeNormals && !computeTangents) return;
  normalsValid = 1;

  std::vector<MergeEntry> merged;
  std::vector<int32_t> mergeOf;   // merge entry of each packed entry of the frame
  std::vector<WindowSlot> slots;  // and its decoded position and texture pair
  std::unordered_map<int32_t, int32_t> byKey;
  MeshVertex decoded;
  for (int32_t f = 0; f < frames.count; ++f) {
    MeshFrame& frame = frames.data[f];
    // Each frame sums on its own.
    merged.clear();
    byKey.clear();
    mergeOf.assign(static_cast<size_t>(frame.packed.count), -1);
    slots.resize(static_cast<size_t>(frame.packed.count));
    for (int32_t k = 0; k < frame.packed.count; ++k) {
      DecodeVertex(frame, k, &decoded);
      if (IsMarkerWord(decoded.colour)) continue;
      int32_t index;
      if (mergeByPosition) {
        const PackedVertex& p = frame.packed.data[k];
        const int32_t key = p.x + 256 * p.y + 65536 * p.z;
        auto found = byKey.find(key);
        if (found != byKey.end()) {
          index = found->second;
        } else {
          index = static_cast<int32_t>(merged.size());
          byKey.emplace(key, index);
          merged.emplace_back();
        }
      } else {
        index = static_cast<int32_t>(merged.size());  // every entry its own
        merged.emplace_back();
      }
      mergeOf[static_cast<size_t>(k)] = index;
      slots[static_cast<size_t>(k)] =
          WindowSlot{{decoded.x, decoded.y, decoded.z}, index, decoded.u, decoded.v};
    }

    // The triangles in the order the entries run, every second of a strip
    // with its normal turned; 0xFFFFFFFC starts a strip without turns.
    auto sumTriangle = [&](int32_t k0, int32_t k1, int32_t k2, bool flip) {
      const WindowSlot& s0 = slots[static_cast<size_t>(k0)];
      const WindowSlot& s1 = slots[static_cast<size_t>(k1)];
      const WindowSlot& s2 = slots[static_cast<size_t>(k2)];
      const float* p0 = s0.position;
      const float* p1 = s1.position;
      const float* p2 = s2.position;
      MergeEntry* a[3] = {&merged[s0.merge], &merged[s1.merge], &merged[s2.merge]};
      if (computeNormals) {
        const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float e2[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        float n[3] = {e1[2] * e2[1] - e1[1] * e2[2], e1[0] * e2[2] - e1[2] * e2[0],
                      e1[1] * e2[0] - e1[0] * e2[1]};
        if (flip)
          for (float& c : n) c = -c;
        for (int s = 2; s >= 0; --s) AddTo(a[s]->normal, n);
      }
      float uDir[3], vDir[3];
      if (computeTangents && TriangleTangents(s0, s1, s2, uDir, vDir)) {
        for (int s = 2; s >= 0; --s) {
          AddTo(a[s]->uTangent, uDir);
          AddTo(a[s]->vTangent, vDir);
        }
      }
    };
    WalkTriangles(frame, colours, PlainStripWord::kMarker, sumTriangle);
    for (int32_t k = 0; k < frame.packed.count; ++k) {
      PackedVertex& p = frame.packed.data[k];
      const int32_t index = mergeOf[static_cast<size_t>(k)];
      const MergeEntry* sums = index >= 0 ? &merged[static_cast<size_t>(index)] : nullptr;
      // Marker entries carry no direction: their indices stay 0.
      if (computeNormals)
        p.normalIndex = sums ? NearestNormal(sums->normal[0], sums->normal[1], sums->normal[2]) : 0;
      if (computeTangents) {
        p.uTangentIndex = sums ? NearestNormal(sums->uTangent[0], sums->uTangent[1], sums->uTangent[2]) : 0;
        p.vTangentIndex = sums ? NearestNormal(sums->vTangent[0], sums->vTangent[1], sums->vTangent[2]) : 0;
      }
    }
  }
  Build();
}
