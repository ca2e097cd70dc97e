// Reading an INI file of short entry lines, 64 KB and 1 MB of "a=b": time
// and heap should both grow in proportion to the file. The peak heap of a
// read (every operator new counted) is reported as the counter peak_bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "AllocationCounter.h"
#include "files/IniStore.h"
#include "tests/ScratchFolder.h"

namespace {

// A file of `bytes` bytes of "a=b" lines in the temporary folder, made once.
std::string LinesFile(int64_t bytes) {
  const std::string path =
      ScratchPath("korvex-ini-bench-" + std::to_string(getpid()) + "-" + std::to_string(bytes) + ".ini");
  if (FILE* f = fopen(path.c_str(), "wb")) {
    for (int64_t i = 0; i < bytes / 4; ++i) fputs("a=b\n", f);
    fclose(f);
  }
  return path;
}

void BM_IniRead(benchmark::State& state) {
  const std::string path = LinesFile(state.range(0));
  size_t peak = 0;
  for (auto _ : state) {
    allocation_counter::PeakScope scope;
    {
      IniFile ini;
      ini.LoadPath(path.c_str());
      benchmark::DoNotOptimize(ini.sections.data);
    }
    if (scope.Growth() > peak) peak = scope.Growth();
  }
  remove(path.c_str());
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IniRead)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
