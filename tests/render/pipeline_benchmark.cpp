// Throughput of the geometry pipeline: one triangle per draw, as the display
// lists submit them, inside the view volume and crossing its planes.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/DisplayList.h"
#include "render/GeometryPipeline.h"
#include "render/RenderState.h"

namespace {

// Draws nothing and only counts triangles, so the timing covers the geometry pipeline alone.
class NullRasterizer : public swr::IRasterizer {
 public:
  int32_t GetVaryingCount() const override { return 5; }
  void SetClipRect(int32_t, int32_t, int32_t, int32_t) override {}
  void DrawTriangle(const swr::TransformedVertex*, const swr::TransformedVertex*,
                    const swr::TransformedVertex*) override {
    ++triangles;
  }
  void DrawLine(const swr::TransformedVertex*, const swr::TransformedVertex*) override {}
  void DrawPoint(const swr::TransformedVertex*) override {}
  int64_t triangles = 0;
};

void RunTriangles(benchmark::State& state, float extent) {
  NullRasterizer rz;
  swr::GeometryPipeline pipe(&rz);
  pipe.SetViewport(0, 0, 320, 240);
  pipe.SetCullMode(swr::kDrawBothClasses);
  // Identity mvp: entries 0, 5, 10 and 15 are 1.0.
  for (int i = 0; i < 16; ++i) renderState.mvp[i] = (i % 5 == 0) ? 0x10000 : 0;
  std::vector<FixedVertex> vs(300);
  for (size_t i = 0; i < vs.size(); ++i) {
    FixedVertex& f = vs[i];
    f = FixedVertex();
    // x and y spread over [-extent, extent) in steps of extent / 50: 0.9 keeps every triangle
    // inside the ±1 view volume, while 2.5 lets triangles cross its planes.
    f.x = fixed_from_float(extent * (((i * 37) % 100) / 50.0f - 1.0f));
    f.y = fixed_from_float(extent * (((i * 61) % 100) / 50.0f - 1.0f));
    f.z = fixed_from_float(((i * 13) % 100) / 100.0f - 0.5f);
    f.r = f.g = f.b = 0x10000;
  }
  pipe.SetAttribArray(0, sizeof(FixedVertex), vs.data());
  pipe.processVerticesFn = &swr::GeometryPipeline::ProcessVertices_TC;
  int32_t k = 0;
  for (auto _ : state) {
    int32_t idx[3] = {k, k + 1, k + 2};
    pipe.DrawTriangles(3, idx);
    // Steps three vertices at a time modulo 297, so k + 2 never exceeds 296, within the 300
    // vertices.
    k = (k + 3) % 297;
  }
  state.SetItemsProcessed(state.iterations());
  // Keeps the counter, and with it the draws, from being optimised away.
  benchmark::DoNotOptimize(rz.triangles);
}

void BM_TriangleInside(benchmark::State& state) { RunTriangles(state, 0.9f); }
void BM_TriangleClipped(benchmark::State& state) { RunTriangles(state, 2.5f); }

BENCHMARK(BM_TriangleInside);
BENCHMARK(BM_TriangleClipped);

}  // namespace

BENCHMARK_MAIN();
