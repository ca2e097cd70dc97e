// Reading INI files of every shape, 64 KB and 1 MB each (and 10 MB of
// sections): time and heap should
// both grow in proportion to the file. The peak heap of a read (every
// operator new counted) is reported as the counter peak_bytes, and per file
// byte as peak_per_byte.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "AllocationCounter.h"
#include "files/IniStore.h"
#include "tests/ScratchFolder.h"

namespace {

// The shapes: lines of one section, a section per entry, one section name
// over and over, long keys and values, one key over and over, comments and
// blank lines between entries, empty headers (a section every five bytes).
enum Shape { kLines, kSections, kRepeatedSection, kLongEntries, kRepeatedKey, kComments, kEmptyHeaders };

// The text of entry i in the shape.
std::string Piece(int shape, int64_t i) {
  switch (shape) {
    case kSections:
      return "[s" + std::to_string(i) + "]\nk=v\n";
    case kRepeatedSection:
      return "[s]\nk=v\n";
    case kLongEntries:
      return std::string(400, 'k') + "=" + std::string(600, 'v') + "\n";
    case kRepeatedKey:
      return "key=" + std::to_string(i % 100) + "\n";
    case kComments:
      return "; note\n\n  a=b\n";
    case kEmptyHeaders:
      return "=v\n[\n";
    default:
      return "a=b\n";
  }
}

// A file of about `bytes` bytes of the shape in the temporary folder, made
// once per run; no line feed after the last piece.
std::string ShapeFile(int shape, int64_t bytes) {
  const std::string path = ScratchPath("korvex-ini-bench-" + std::to_string(getpid()) + "-" +
                                       std::to_string(shape) + "-" + std::to_string(bytes) + ".ini");
  std::string text;
  for (int64_t i = 0; static_cast<int64_t>(text.size()) < bytes; ++i) text += Piece(shape, i);
  text.pop_back();
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  return path;
}

void BM_IniRead(benchmark::State& state) {
  const std::string path = ShapeFile(static_cast<int>(state.range(0)), state.range(1));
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
  state.counters["peak_per_byte"] = static_cast<double>(peak) / static_cast<double>(state.range(1));
  state.SetBytesProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_IniRead)
    ->ArgNames({"shape", "bytes"})
    ->ArgsProduct({{kLines, kSections, kRepeatedSection, kLongEntries, kRepeatedKey, kComments,
                    kEmptyHeaders},
                   {64 << 10, 1 << 20}})
    ->Unit(benchmark::kMillisecond);
// 10 MB of sections, which once ran out of memory.
BENCHMARK(BM_IniRead)
    ->ArgNames({"shape", "bytes"})
    ->Args({kSections, 10 << 20})
    ->Args({kRepeatedSection, 10 << 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
