// Benchmarks run a fixed number of iterations when KORVEX_BENCH_ITERATIONS is
// set, so that instruction counts under callgrind compare from run to run
// (tools/bench-instructions.sh). Use: BENCHMARK(BM_x)->Apply(FixedIterations).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>

inline void FixedIterations(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("KORVEX_BENCH_ITERATIONS")) {
    const long count = std::strtol(n, nullptr, 10);
    if (count > 0) b->Iterations(count);
  }
}
