// A rasterizer that records what the geometry pipeline hands on.
#ifndef KORVEX_TESTS_RENDER_RECORDINGRASTERIZER_H
#define KORVEX_TESTS_RENDER_RECORDINGRASTERIZER_H

#include <initializer_list>
#include <vector>

#include "render/GeometryPipeline.h"
#include "render/Rasterizer.h"

// Keeps both the vertex values as they were at the call and their addresses, so tests can check
// what was passed and where in the pipeline's store it came from.
struct RecordedPrimitive {
  std::vector<swr::TransformedVertex> vertices;  // copies, as passed
  std::vector<const swr::TransformedVertex*> pointers;
};

class RecordingRasterizer : public swr::IRasterizer {
 public:
  // Returns whatever varyingCount holds, which is 0 unless a test sets it.
  int32_t GetVaryingCount() const override { return varyingCount; }
  // Accepts clip rectangles and ignores them.
  void SetClipRect(int32_t, int32_t, int32_t, int32_t) override {}
  void DrawTriangle(const swr::TransformedVertex* a, const swr::TransformedVertex* b,
                    const swr::TransformedVertex* c) override {
    // Each call appends one record, in call order, to the list for its primitive kind.
    triangles.push_back(Record({a, b, c}));
  }
  void DrawLine(const swr::TransformedVertex* a, const swr::TransformedVertex* b) override {
    lines.push_back(Record({a, b}));
  }
  void DrawPoint(const swr::TransformedVertex* a) override { points.push_back(Record({a})); }

  int32_t varyingCount = 0;
  std::vector<RecordedPrimitive> triangles, lines, points;

 private:
  // Dereferences every pointer, so none may be null. vertices and pointers keep the argument
  // order.
  static RecordedPrimitive Record(std::initializer_list<const swr::TransformedVertex*> vs) {
    RecordedPrimitive p;
    for (const swr::TransformedVertex* v : vs) {
      p.vertices.push_back(*v);
      p.pointers.push_back(v);
    }
    return p;
  }
};

#endif
