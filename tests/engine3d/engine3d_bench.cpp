// One 3D frame of a mesh of 2,048 triangles (a sphere of 32 strips of 64
// triangles, built through the object commands with smoothed normals):
// perspective view, back faces culled, the object turned a little each
// frame and drawn through its display list and the raster routines, then
// the depth buffer cleared for the next frame. tools/bench-instructions.sh
// reports it in instructions per frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchIterations.h"
#include "engine3d/Commands3D.h"
#include "engine3d/Rainbows3D.h"
#include "gfx2d/OpenGLRainbows.h"
#include "runtime/RuntimeGlobals.h"

namespace {

constexpr int kBands = 32, kSegments = 32;

void BuildSphere(double n) {
  const double pi = 3.14159265358979;
  BEGINOBJECT(n);
  for (int band = 0; band < kBands; ++band) {
    if (band > 0) BEGINSTRIP();
    for (int s = 0; s <= kSegments; ++s) {
      const double phi = 2 * pi * s / kSegments;
      for (int edge = 0; edge < 2; ++edge) {
        const double theta = pi * (band + 1 - edge) / kBands;
        const double colour = double(0x404040 + ((band * 8) << 16) + (s * 8));
        APPENDVERTEX(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi),
                     double(s) / kSegments, double(band) / kBands, colour);
      }
    }
  }
  FINISHOBJECT();
}

void Ready() {
  static const bool ready = [] {
    graphics = new OpenGLRainbows;
    graphics->InitGraphics("bench", 320, 240, 0, 60, 0, 0);
    engine3D = new Rainbows3D(graphics);
    BuildSphere(1);
    return true;
  }();
  (void)ready;
}

void BM_MeshFrame(benchmark::State& state) {
  Ready();
  int frame = 0;
  for (auto _ : state) {
    START3DVIEW(0.5, 50, 60);
    PLACEVIEW(0, 0, 2.6, 0, 0, 0);
    SETFACECULLING(1);
    SETTRANSLATION(0, 0, 0);
    APPENDROTATION(frame * 3.0, 0.3, 1, 0);
    RENDEROBJECT(1, 0);
    END3DVIEW();
    CLEARDEPTHBUFFER();
    ++frame;
  }
  state.counters["frames"] = 1;
  state.counters["triangles"] = COUNTFACES(1);
}
BENCHMARK(BM_MeshFrame)->Apply(FixedIterations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
