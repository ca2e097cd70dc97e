// The marker grammar of a frame's packed entries: a marker word sets how the
// vertices after it form triangles (separate, strip, fan) and starts a new
// run; every other entry is a vertex, and a vertex that completes three in a
// run makes a triangle. Drawing, counting what drawing makes, and the normal
// computation all walk it here.
#pragma once
#include <cstdint>

#include "engine3d/MeshObject.h"

// The one word read two ways: 0xFFFFFFFC is a (white) vertex when drawing,
// and for packing and normals a marker that starts a strip without flips.
constexpr uint32_t kPlainStripWord = 0xFFFFFFFCu;
enum class PlainStripWord { kVertex, kMarker };

// The colour word of packed entry k; an index past the table reads white.
inline uint32_t EntryWord(const MeshFrame& frame, const GrowArray<uint32_t>& colours, int32_t k) {
  const uint8_t index = frame.packed.data[k].colourIndex;
  return index < colours.count ? colours.data[index] : 0x00FFFFFFu;
}

// Calls triangle(a, b, c, odd) for every triangle of frame, in order: a, b, c
// are entry numbers in the order the run holds them (a fan's first vertex,
// then the previous and the latest), odd is true for every second triangle of
// a strip, whose turn runs the other way. A frame starts with separate
// triangles; vertices that complete no triangle are dropped.
template <typename Triangle>
void WalkTriangles(const MeshFrame& frame, const GrowArray<uint32_t>& colours, PlainStripWord plain,
                   Triangle&& triangle) {
  enum { kSeparate, kStrip, kFan, kPlainStrip } mode = kSeparate;
  int32_t run[3];
  int j = 0;
  bool odd = false;
  for (int32_t k = 0; k < frame.packed.count; ++k) {
    const uint32_t word = EntryWord(frame, colours, k);
    if (word == kSeparateMarker || word == kStripMarker || word == kFanMarker ||
        (word == kPlainStripWord && plain == PlainStripWord::kMarker)) {
      mode = word == kSeparateMarker ? kSeparate
             : word == kStripMarker  ? kStrip
             : word == kFanMarker    ? kFan
                                     : kPlainStrip;
      j = 0;
      odd = false;
      continue;
    }
    run[j] = k;
    if (++j < 3) continue;
    triangle(run[0], run[1], run[2], mode == kStrip && odd);
    if (mode == kSeparate) {
      j = 0;
      continue;
    }
    odd = !odd;
    if (mode != kFan) run[0] = run[1];
    run[1] = run[2];
    j = 2;
  }
}
