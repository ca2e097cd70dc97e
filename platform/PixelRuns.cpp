#include "platform/PixelRuns.h"

#include <cstring>

namespace platform {

namespace {

typedef uint16_t Block16 __attribute__((vector_size(16)));
typedef uint16_t Block32 __attribute__((vector_size(32)));

// Eight blocks a step. The last block of a run of at least one block ends at
// the run's end and may cover pixels done already, which gives the same
// pixels again. Inlined into each target's entry (the compiler does so
// unasked), so that the block type takes that target's registers.
template <class Block>
inline void FillRun(uint16_t* d, size_t n, uint16_t v) {
  constexpr size_t k = sizeof(Block) / 2;
  const Block c = Block{} + v;
  size_t i = 0;
  for (; i + 8 * k <= n; i += 8 * k) {
    // Without the pragma a clear takes 0.32 instructions a pixel, not 0.09,
    // and a presented frame 17,000 more (0.5% of the frame budget).
#pragma GCC unroll 8
    for (size_t j = 0; j < 8 * k; j += k) memcpy(d + i + j, &c, sizeof c);
  }
  for (; i + k <= n; i += k) memcpy(d + i, &c, sizeof c);
  if (i == n) return;
  if (n >= k) {
    memcpy(d + n - k, &c, sizeof c);
    return;
  }
  for (; i < n; ++i) d[i] = v;
}

template <class Block>
inline void CopyRun(uint16_t* d, const uint16_t* s, size_t n) {
  constexpr size_t k = sizeof(Block) / 2;
  size_t i = 0;
  for (; i + 8 * k <= n; i += 8 * k) {
    Block a, b, c, e, f, g, h, j;
    memcpy(&a, s + i, sizeof a);
    memcpy(&b, s + i + k, sizeof b);
    memcpy(&c, s + i + 2 * k, sizeof c);
    memcpy(&e, s + i + 3 * k, sizeof e);
    memcpy(&f, s + i + 4 * k, sizeof f);
    memcpy(&g, s + i + 5 * k, sizeof g);
    memcpy(&h, s + i + 6 * k, sizeof h);
    memcpy(&j, s + i + 7 * k, sizeof j);
    memcpy(d + i, &a, sizeof a);
    memcpy(d + i + k, &b, sizeof b);
    memcpy(d + i + 2 * k, &c, sizeof c);
    memcpy(d + i + 3 * k, &e, sizeof e);
    memcpy(d + i + 4 * k, &f, sizeof f);
    memcpy(d + i + 5 * k, &g, sizeof g);
    memcpy(d + i + 6 * k, &h, sizeof h);
    memcpy(d + i + 7 * k, &j, sizeof j);
  }
  for (; i + k <= n; i += k) {
    Block a;
    memcpy(&a, s + i, sizeof a);
    memcpy(d + i, &a, sizeof a);
  }
  if (i == n) return;
  if (n >= k) {
    Block a;
    memcpy(&a, s + n - k, sizeof a);
    memcpy(d + n - k, &a, sizeof a);
    return;
  }
  for (; i < n; ++i) d[i] = s[i];
}

#if KORVEX_WIDE_VECTORS
KORVEX_WIDE_TARGET void FillWide(uint16_t* d, size_t n, uint16_t v) { FillRun<Block32>(d, n, v); }
KORVEX_WIDE_TARGET void CopyWide(uint16_t* d, const uint16_t* s, size_t n) { CopyRun<Block32>(d, s, n); }
#endif

bool CpuHasWideVectors() {
#if KORVEX_WIDE_VECTORS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

// Read on every run; before this file's initialisation it reads false, and
// the 8-pixel forms give the same pixels.
bool wideVectors = CpuHasWideVectors();

}  // namespace

bool HostHasWideVectors() { return wideVectors; }

void UseWideVectors(bool on) { wideVectors = on && CpuHasWideVectors(); }

void FillPixels(uint16_t* d, size_t n, uint16_t v) {
#if KORVEX_WIDE_VECTORS
  if (wideVectors) return FillWide(d, n, v);
#endif
  FillRun<Block16>(d, n, v);
}

void CopyPixels(uint16_t* d, const uint16_t* s, size_t n) {
#if KORVEX_WIDE_VECTORS
  if (wideVectors) return CopyWide(d, s, n);
#endif
  CopyRun<Block16>(d, s, n);
}

}  // namespace platform
