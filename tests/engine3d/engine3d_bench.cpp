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
//
// And reading object lists over an archive of 30,103 entries: a list of 512
// unnamed members, and lists of 256 and 4,096 members over 100 models stored
// near the archive's end, with a texture from the archive: a read in time
// linear in the members plus the archive's entries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchIterations.h"
#include "engine3d/MeshObject.h"
#include "engine3d/Commands3D.h"
#include "engine3d/Rainbows3D.h"
#include "gfx2d/OpenGLRainbows.h"
#include "render/DisplayList.h"
#include "render/RenderState.h"
#include "runtime/RuntimeGlobals.h"
#include "files/Crate.h"
#include "tests/FileProbes.h"
#include "tests/engine3d/TorusModel.h"
#include "tools/CratePack.h"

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

double BytesReadSoFar() { return double(IoSoFar("rchar:")); }

// The archive of the list benchmarks: 30,003 one-byte fillers, then 100
// small models m0.vmo to m99.vmo and a texture t.bmp (not a picture: its
// decode fails at once). Made once, kept for every run.
const char* kListArchive = "bench-list.crate";
bool MakeListArchive(benchmark::State& state) {
  static const bool made = [] {
    std::vector<CratePackEntry> entries;
    for (int i = 0; i < 30003; ++i) entries.push_back({"f" + std::to_string(i) + ".dat", {1}});
    const std::string model = TorusText(4, 4, 1);
    for (int i = 0; i < 100; ++i)
      entries.push_back({"m" + std::to_string(i) + ".vmo", std::vector<uint8_t>(model.begin(), model.end())});
    entries.push_back({"t.bmp", {'B', 'M'}});
    std::vector<uint8_t> archive;
    std::string error;
    if (!BuildCrateArchive(entries, false, archive, error)) return false;
    FILE* file = std::fopen(kListArchive, "wb");
    const bool written = file && std::fwrite(archive.data(), 1, archive.size(), file) == archive.size();
    if (file) std::fclose(file);
    return written;
  }();
  if (!made) state.SkipWithError("cannot make the archive");
  return made;
}

// Arguments: the list's members (0: a count of 512 with no member named)
// and 1 for a texture from the archive.
void BM_ReadListOverArchive(benchmark::State& state) {
  Ready();
  if (!MakeListArchive(state)) return;
  const int members = int(state.range(0));
  std::string text = ";VMW\n";
  if (state.range(1)) text += "[textures]\ncount=1\n1=t.bmp\n";
  text += "[objects]\ncount=" + std::to_string(members > 0 ? members : 512) + "\n";
  for (int k = 1; k <= members; ++k) text += std::to_string(k) + "=m" + std::to_string(k % 100) + ".vmo\n";
  const std::string path = "bench-list.lst";
  if (!WriteBenchFile(path, text, state)) return;
  Crate crate;
  crate.Assign(kListArchive);
  Crate* const saved = firstCrate;
  firstCrate = &crate;
  // The lines the lookups print are not what is measured.
  std::fflush(stdout);
  const int kept = dup(STDOUT_FILENO), quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
  const double readBefore = BytesReadSoFar();
  int32_t loaded = 0;
  for (auto _ : state) loaded = engine3D->LoadObject(path.c_str(), 2);
  const double read = BytesReadSoFar() - readBefore;
  std::fflush(stdout);
  if (kept >= 0) dup2(kept, STDOUT_FILENO);
  for (const int fd : {kept, quiet})
    if (fd >= 0) close(fd);
  firstCrate = saved;
  crate.Reset();
  std::remove(path.c_str());
  state.counters["loaded"] = loaded;
  state.counters["listBytes"] = double(text.size());
  state.counters["bytesRead"] = benchmark::Counter(read, benchmark::Counter::kAvgIterations);
  state.counters["triangles"] = COUNTFACES(2);
}
BENCHMARK(BM_ReadListOverArchive)
    ->ArgNames({"members", "texture"})
    ->Args({0, 0})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Args({1024, 1})
    ->Args({2048, 1})
    ->Args({4096, 1})
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
