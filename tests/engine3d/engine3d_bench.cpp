// One 3D frame of a mesh of 2,048 triangles (a sphere of 32 strips of 64
// triangles, built through the object commands with smoothed normals):
// perspective view, back faces culled, the object turned a little each
// frame and drawn through its display list and the raster routines, then
// the depth buffer cleared for the next frame. tools/bench-instructions.sh
// reports it in instructions per frame.
//
// And reading a text object file of nothing but empty frames, 64 KB and
// 128 KB: one display list each, so the renderer's list array must grow
// without copying what it holds at every step.
//
// And reading a one-frame torus of 2,048, 10,000 and 20,000 triangles (and
// 20,000 over two frames) into an object slot, read and built, in the text
// form and in the binary form: a read in proportion to the file's bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "BenchIterations.h"
#include "engine3d/MeshObject.h"
#include "engine3d/Commands3D.h"
#include "engine3d/Rainbows3D.h"
#include "gfx2d/OpenGLRainbows.h"
#include "render/DisplayList.h"
#include "render/RenderState.h"
#include "runtime/RuntimeGlobals.h"
#include "tests/engine3d/TorusModel.h"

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

// False, with the benchmark skipped, when the file cannot be written.
bool WriteBenchFile(const std::string& path, const std::string& text, benchmark::State& state) {
  FILE* file = std::fopen(path.c_str(), "wb");
  const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file) std::fclose(file);
  if (!written) state.SkipWithError("cannot write the file");
  return written;
}

void BM_ReadEmptyFrames(benchmark::State& state) {
  Ready();
  const size_t size = size_t(state.range(0));
  const std::string frames = std::to_string((size - 32) / 2);
  std::string text = "VMOA 1 0 1 0 0 0 0 " + frames;
  text.resize(size, ' ');
  const std::string path = "bench-empty-frames.vmo";
  if (!WriteBenchFile(path, text, state)) return;
  for (auto _ : state) {
    // A fresh renderer each time: the read grows the list array from empty.
    state.PauseTiming();
    DestroyDisplayLists(&renderState.displayLists);
    delete engine3D;
    engine3D = new Rainbows3D(graphics);
    state.ResumeTiming();
    benchmark::DoNotOptimize(engine3D->LoadObject(path.c_str(), 2));
  }
  std::remove(path.c_str());
  const ObjectSlot& slot = *engine3D->Slot(2);
  state.counters["framesRead"] = slot.meshes.count > 0 ? double(slot.meshes.data[0].frames.count) : 0.0;
}
BENCHMARK(BM_ReadEmptyFrames)->Arg(65535)->Arg(131071)->Iterations(1)->Unit(benchmark::kMillisecond);

// Arguments: the torus's cells around and across (two triangles each), its
// frames, and 1 for the binary form.
void BM_ReadTorus(benchmark::State& state) {
  Ready();
  const std::string text = TorusText(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  const bool binary = state.range(3) != 0;
  const std::string textPath = "bench-torus.vmo", binaryPath = "bench-torus.bin";
  if (!WriteBenchFile(textPath, text, state)) return;
  if (binary) {
    MeshObject mesh;
    if (mesh.Load(textPath.c_str(), false) != 1 || mesh.SaveBinary(binaryPath.c_str()) != 1) {
      state.SkipWithError("cannot make the binary form");
      return;
    }
  }
  const std::string& path = binary ? binaryPath : textPath;
  int32_t loaded = 0;
  for (auto _ : state) loaded = engine3D->LoadObject(path.c_str(), 2);
  std::remove(textPath.c_str());
  std::remove(binaryPath.c_str());
  state.counters["loaded"] = loaded;
  state.counters["triangles"] = COUNTFACES(2);
}
BENCHMARK(BM_ReadTorus)
    ->ArgNames({"around", "across", "frames", "binary"})
    ->Args({32, 32, 1, 0})
    ->Args({100, 50, 1, 0})
    ->Args({100, 100, 1, 0})
    ->Args({100, 100, 2, 0})
    ->Args({110, 110, 1, 0})
    ->Args({32, 32, 1, 1})
    ->Args({100, 50, 1, 1})
    ->Args({100, 100, 1, 1})
    ->Args({100, 100, 2, 1})
    ->Args({110, 110, 1, 1})
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
